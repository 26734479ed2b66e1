# The layers of the program, lowest first. Code of a layer includes headers of its own layer and of
# the layers before it, never of a layer after it; each layer is a static library that links only
# the layers before it (src/CMakeLists.txt), and a test checks the includes (cmake/CheckLayers.cmake).
#   platform   what the program stands on; knows nothing of hotels
#   ui         translation, the translated dialogs, option lists, formats, settings, the file store,
#              and the doors the layers below the shell use to reach it
#   data       the data module's parts: database, schema, register rules, notices, the board's data,
#              the error handler
#   utilities  backup, pictures, and the other services the windows use
#   windows    the lookup, record and register windows
#   reports, finance, frontdesk   the desk subsystems, each above the ones it uses
#   shell      start-up, the main window and its board, users and rights, and the two hubs
set(QUARVEL_LAYER_ORDER platform ui data utilities windows reports finance frontdesk shell)

# For the checks run as cmake -P scripts: fails unless SOURCE_DIR is the sources' folder; sets
# <root> to the checkout, which the checks name files from.
function(quarvel_check_sources check root)
  if(NOT SOURCE_DIR OR NOT IS_DIRECTORY "${SOURCE_DIR}/shell")
    message(FATAL_ERROR "${check}: SOURCE_DIR is not the sources' folder: '${SOURCE_DIR}'")
  endif()
  get_filename_component(checkout "${SOURCE_DIR}/.." ABSOLUTE)
  set(${root} "${checkout}" PARENT_SCOPE)
endfunction()
