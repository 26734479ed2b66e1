# cmake -DHEADER=<sqlite3.h> -DENGINE=<libsqlcipher.so> -DNM=<nm> -DBINARIES=<a|b|...>
#       [-DUNDECLARE=<name|...>] -P CheckEngineSymbols.cmake
# Fails, naming binary and symbol, when the program's binaries use a symbol the engine's library
# exports that its public header does not declare (the engine's internals: its crypto provider's
# table, its allocator, its codec), by a plain reference or a weak one (a function or an object
# that links whether or not it is there). UNDECLARE takes names out of the header's, for the
# check's own test: it then passes only when each of them is named as a use outside the header.
cmake_minimum_required(VERSION 3.25)

# The names the header declares: every SQLITE_API declaration's name (a function's before its
# parameters, a variable's before its end).
file(READ "${HEADER}" header)
string(REPLACE "[" " " header "${header}")
string(REPLACE "]" " " header "${header}")
string(REGEX MATCHALL "SQLITE_API[^;(]*" declarations "${header}")
set(declared "")
foreach(declaration IN LISTS declarations)
  string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*" words "${declaration}")
  list(POP_BACK words name)
  list(APPEND declared "${name}")
endforeach()
if(UNDECLARE)
  string(REPLACE "|" ";" undeclare "${UNDECLARE}")
  list(REMOVE_ITEM declared ${undeclare})
endif()
list(REMOVE_DUPLICATES declared)
list(LENGTH declared declared_count)
if(declared_count LESS 100)
  message(FATAL_ERROR "${HEADER}: only ${declared_count} declarations read")
endif()

# The names the engine's library exports.
execute_process(COMMAND ${NM} -D --defined-only "${ENGINE}" RESULT_VARIABLE rc
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${ENGINE}: ${err}")
endif()
string(REGEX MATCHALL "[A-Za-z] [A-Za-z_][A-Za-z0-9_]*" exported "${out}")
list(TRANSFORM exported REPLACE "^. " "")

set(failures "")
set(used_total 0)
string(REPLACE "|" ";" binaries "${BINARIES}")
foreach(binary IN LISTS binaries)
  # Undefined symbols, plain (U) or weak (w a function, v an object): an archive's objects' own
  # tables, a shared object's or an executable's dynamic table.
  set(undefined "")
  set(read_any FALSE)
  foreach(flags IN ITEMS "-u" "-D;-u")
    execute_process(COMMAND ${NM} ${flags} "${binary}" RESULT_VARIABLE rc
                    OUTPUT_VARIABLE out ERROR_QUIET)
    if(rc EQUAL 0)
      set(read_any TRUE)
      string(REGEX MATCHALL "(^|[ \n])[Uwv] [A-Za-z_][A-Za-z0-9_]*" names "${out}")
      list(TRANSFORM names REPLACE "^[ \n]?[Uwv] " "")
      list(APPEND undefined ${names})
    endif()
  endforeach()
  if(NOT read_any)
    message(FATAL_ERROR "${NM} cannot read ${binary}")
  endif()
  list(REMOVE_DUPLICATES undefined)
  list(FILTER undefined EXCLUDE REGEX "^_Z")  # the engine's names are C names
  foreach(name IN LISTS undefined)
    list(FIND exported "${name}" in_engine)
    if(in_engine EQUAL -1)
      continue()
    endif()
    math(EXPR used_total "${used_total} + 1")
    list(FIND declared "${name}" in_header)
    if(in_header EQUAL -1)
      get_filename_component(shown "${binary}" NAME)
      list(APPEND failures "${shown} uses ${name}, which the engine's header does not declare")
    endif()
  endforeach()
endforeach()

if(used_total EQUAL 0)
  message(FATAL_ERROR "no symbol of the engine found in ${BINARIES}: nothing was checked")
endif()
foreach(failure IN LISTS failures)
  message(NOTICE "${failure}")
endforeach()
if(UNDECLARE)
  foreach(name IN LISTS undeclare)
    if(NOT failures MATCHES " uses ${name}, ")
      message(FATAL_ERROR "${name}, taken out of the header's names, was not named")
    endif()
  endforeach()
  message(STATUS "each name taken out of the header's was named as a use outside it")
  return()
endif()
if(failures)
  list(LENGTH failures count)
  message(FATAL_ERROR "${count} use(s) of the engine outside its public header")
endif()
message(STATUS "${used_total} uses of the engine, each declared in ${HEADER}")
