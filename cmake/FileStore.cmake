# The file store: the numbered files built into the program (resources/filestore/manifest.tsv).
# A host tool packs them at build time into a source file of the ui library.

add_executable(qv_filestore_pack ${PROJECT_SOURCE_DIR}/tools/filestore/pack.cpp)
target_link_libraries(qv_filestore_pack PRIVATE ZLIB::ZLIB)
set_target_properties(qv_filestore_pack PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)

# Draws the pictures of resources/filestore. Not part of the normal build; after a change to the
# drawings run:
#   cmake --build <build> --target qv_filestore_draw
#   <build>/src/ui/qv_filestore_draw resources/filestore
add_executable(qv_filestore_draw EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/tools/filestore/drawpictures.cpp)
target_link_libraries(qv_filestore_draw PRIVATE Qt6::Gui)
set_target_properties(qv_filestore_draw PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)

set(QV_FILESTORE_MANIFEST ${PROJECT_SOURCE_DIR}/resources/filestore/manifest.tsv)
file(GLOB QV_FILESTORE_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/filestore/*)
# The default dictionary: Portuguese and English, and one file per other language.
file(GLOB QV_FILESTORE_DICTIONARY CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/lang/dictionary.tsv
     ${PROJECT_SOURCE_DIR}/resources/lang/tr/*.tsv)
set(QV_FILESTORE_OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/generated/FileStoreData.cpp)

add_custom_command(OUTPUT ${QV_FILESTORE_OUTPUT}
  COMMAND qv_filestore_pack ${QV_FILESTORE_MANIFEST} ${QV_FILESTORE_OUTPUT}
  DEPENDS qv_filestore_pack ${QV_FILESTORE_MANIFEST} ${QV_FILESTORE_SOURCES} ${QV_FILESTORE_DICTIONARY}
  COMMENT "Packing the file store"
  VERBATIM)
set_source_files_properties(${QV_FILESTORE_OUTPUT} PROPERTIES GENERATED TRUE SKIP_AUTOGEN ON
                            SKIP_UNITY_BUILD_INCLUSION ON)
target_sources(qv_ui PRIVATE ${QV_FILESTORE_OUTPUT})
