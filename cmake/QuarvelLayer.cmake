# quarvel_layer(<name> [EXCLUDE <regex>...])
# One object library per subsystem, built from every source under the calling directory. The
# two hubs (the data module and the operations form) gather members from every subsystem, so the
# subsystems are linked together as one library, qv_app (see src/CMakeLists.txt).
function(quarvel_layer name)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${ex}")
  endforeach()
  if(NOT srcs)
    # Nothing built here yet: an empty unit keeps the target a real object library.
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${stub} "// no sources yet\n")
    set(srcs ${stub})
  endif()
  add_library(${name} OBJECT ${srcs})
  target_link_libraries(${name} PUBLIC qv_platform Qt6::Charts Qt6::Multimedia Qt6::MultimediaWidgets)
  target_link_libraries(${name} PRIVATE PkgConfig::SQLCIPHER PkgConfig::LIBZIP PkgConfig::CURL
    PkgConfig::FREEXL PkgConfig::GSF OpenSSL::SSL OpenSSL::Crypto ZLIB::ZLIB)
  set_property(GLOBAL APPEND PROPERTY QUARVEL_LAYERS ${name})
endfunction()
