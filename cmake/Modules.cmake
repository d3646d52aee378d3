# The native tree's modules see each other's headers only along the links of their targets:
# a module's folder is reachable as "<folder>/<name>.h" for the module itself and for what
# links it, through an include root of its own that holds nothing else. So a header of a
# module above (one the target does not link) cannot be included: the build refuses it.
function(texmint_module_headers target folder)
  set(root ${CMAKE_BINARY_DIR}/module-include/${folder})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  if(NOT EXISTS ${root}/${folder})
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/native/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
