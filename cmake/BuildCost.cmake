# What a cold build costs, and what keeps it short: CI starts on a new two-core machine with no
# compiler cache. Measured (.ninja_log, -ftime-report, builds with CCACHE_DISABLE=1): a source's
# compile is mostly the Qt headers it parses and the inline code and debug entries they bring,
# the same in every file; every test program links the whole program with its debug information;
# and a layer's sources waited for the whole layer below to be built.
#
# - QUARVEL_UNITY_BUILD (ON): each layer's library compiles its sources in batches of
#   QUARVEL_UNITY_BATCH (CMake's unity build), the headers parsed once a batch. A file that cannot
#   share a batch is named with quarvel_unity_alone. Off, every file compiles alone (the same
#   program).
# - The program keeps -O2 with full debug information, written beside each object (-gsplit-dwarf:
#   the .dwo files of the build folder, which gdb reads there); the linker no longer copies it into
#   every program. The tests' own sources compile lighter (quarvel_test_sources).
# - The gold linker, from binutils, where the compiler takes it.
# - A target's sources wait only for what they include, not for the libraries below to be linked
#   (AUTOGEN_ORIGIN_DEPENDS off: no layer generates a header at build time).

option(QUARVEL_UNITY_BUILD "Compile each layer's library in batches of sources" ON)
set(QUARVEL_UNITY_BATCH 8 CACHE STRING "Sources per batch of the unity build")

set(CMAKE_AUTOGEN_ORIGIN_DEPENDS OFF)

# A unity batch takes up to about 1 GB to compile: no more compiles at once than the memory holds
# at 1.5 GB each (a two-core machine with 4 GB runs two).
cmake_host_system_information(RESULT qv_memory_mb QUERY TOTAL_PHYSICAL_MEMORY)
math(EXPR qv_compile_jobs "${qv_memory_mb} / 1536")
if(qv_compile_jobs LESS 1)
  set(qv_compile_jobs 1)
endif()
set_property(GLOBAL APPEND PROPERTY JOB_POOLS quarvel_compile=${qv_compile_jobs})
set(CMAKE_JOB_POOL_COMPILE quarvel_compile)

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options($<$<CONFIG:RelWithDebInfo,Debug>:-gsplit-dwarf>)
endif()

include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=gold QUARVEL_HAS_GOLD)
if(QUARVEL_HAS_GOLD)
  add_link_options(-fuse-ld=gold)
endif()

# quarvel_unity(<target>...): the targets' sources compile in batches (QUARVEL_UNITY_BUILD).
function(quarvel_unity)
  if(QUARVEL_UNITY_BUILD)
    set_target_properties(${ARGN} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QUARVEL_UNITY_BATCH})
  endif()
endfunction()

# quarvel_unity_alone(<source>...): sources that never share a batch: each defines, in its anonymous
# namespace, a name that another file of its batch defines too (a redefinition error in
# Unity/unity_<n>_cxx.cxx names both), or an overload of one.
function(quarvel_unity_alone)
  if(ARGN)
    set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endfunction()

# quarvel_test_sources(<target>...): the tests' own sources (test programs and their support); the
# program's libraries keep their flags. -O1 with line tables only (-g1: a failure's backtrace still
# names file and line). No unity batches here: test files often give their helpers the same names.
function(quarvel_test_sources)
  foreach(target IN LISTS ARGN)
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-O1 -g1>)
  endforeach()
endfunction()
