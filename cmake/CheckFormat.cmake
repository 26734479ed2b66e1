# cmake -DCLANG_FORMAT=<clang-format> -DROOT=<checkout> -P CheckFormat.cmake
# Fails, naming each place, when a source of src/ or tests/ is not as clang-format
# (.clang-format) would write it.
cmake_minimum_required(VERSION 3.25)
file(GLOB_RECURSE files LIST_DIRECTORIES false
     "${ROOT}/src/*.h" "${ROOT}/src/*.cpp" "${ROOT}/tests/*.h" "${ROOT}/tests/*.cpp")
list(SORT files)
execute_process(COMMAND "${CLANG_FORMAT}" --dry-run -Werror ${files}
                WORKING_DIRECTORY "${ROOT}"
                RESULT_VARIABLE rc
                ERROR_VARIABLE out)
list(LENGTH files checked)
if(NOT rc EQUAL 0)
  message(NOTICE "${out}")
  message(FATAL_ERROR "clang-format would change files (${checked} files checked); run it over src/ and tests/")
endif()
message(STATUS "clang-format leaves the ${checked} files as they are")
