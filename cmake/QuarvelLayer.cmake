# quarvel_layer(<layer> [EXCLUDE <regex>...] [LIBRARIES <library>...] [ALONE <source>...])
# The static library qv_<layer>, built from every source under the calling directory. It links the
# layers before it in QUARVEL_LAYER_ORDER (cmake/Layers.cmake) and the outside libraries named,
# nothing else: a call from a layer into one above it does not link. The sources named ALONE
# (relative to the calling directory) never share a unity batch (cmake/BuildCost.cmake).
function(quarvel_layer layer)
  cmake_parse_arguments(ARG "" "" "EXCLUDE;LIBRARIES;ALONE" ${ARGN})
  list(FIND QUARVEL_LAYER_ORDER ${layer} rank)
  if(rank LESS 1)
    message(FATAL_ERROR "quarvel_layer: '${layer}' is no layer above the platform in cmake/Layers.cmake")
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${ex}")
  endforeach()
  if(NOT srcs)
    # Nothing built here yet: an empty unit keeps the target a real library.
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/qv_${layer}_empty.cpp)
    file(WRITE ${stub} "// no sources yet\n")
    set(srcs ${stub})
  endif()
  list(SUBLIST QUARVEL_LAYER_ORDER 0 ${rank} below)
  list(TRANSFORM below PREPEND qv_)
  add_library(qv_${layer} STATIC ${srcs})
  target_link_libraries(qv_${layer} PUBLIC ${below} ${ARG_LIBRARIES})
  quarvel_unity(qv_${layer})
  quarvel_unity_alone(${ARG_ALONE})
endfunction()

# quarvel_embed(<target> <file> <function> <namespace> <header>)
# Builds a data file into <target> as a generated source whose <namespace>::<function>(),
# declared in <header>, returns the file's bytes (cmake/EmbedResource.cmake).
function(quarvel_embed target input function namespace header)
  set(script ${PROJECT_SOURCE_DIR}/cmake/EmbedResource.cmake)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/generated/${target}_${function}.cpp)
  file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR} ${input})
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DFUNCTION=${function}
            -DNAMESPACE=${namespace} -DHEADER=${header} -P ${script}
    DEPENDS ${input} ${script}
    COMMENT "Embedding ${shown}"
    VERBATIM)
  # Each holds its bytes in an anonymous namespace of the same name: never in a unity batch.
  set_source_files_properties(${output} PROPERTIES GENERATED TRUE SKIP_AUTOGEN ON
                              SKIP_UNITY_BUILD_INCLUSION ON)
  target_sources(${target} PRIVATE ${output})
endfunction()
