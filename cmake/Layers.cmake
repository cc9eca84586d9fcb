# A layer library made of every .cpp in its folder (and, for the platform
# layer, in its POSIX backend folder), linked to the layers in DEPS.
#
# The layer is compiled against a view of the source tree, not the tree
# itself: a folder build/layer-views/<name>/ holding links to the layer's own
# folder and to the folders of the layers it links, theirs included. An
# include of a layer that is not in DEPS then does not compile; which DEPS a
# layer may have at all is scripts/check-layers.py's table, run as a test.
# Programs, tools and tests keep the whole tree as their include root.
function(zv_add_layer name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXTRA_GLOBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(pattern IN LISTS ARG_EXTRA_GLOBS)
    file(GLOB extra CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${pattern})
    list(APPEND sources ${extra})
  endforeach()
  add_library(${name} STATIC ${sources})
  zv_warnings(${name})

  file(RELATIVE_PATH own_folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(folders ${own_folder})
  foreach(dep IN LISTS ARG_DEPS)
    if(TARGET ${dep})
      get_target_property(dep_folders ${dep} ZV_LAYER_FOLDERS)
      if(dep_folders)
        list(APPEND folders ${dep_folders})
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES folders)
  set_target_properties(${name} PROPERTIES ZV_LAYER_FOLDERS "${folders}")

  set(view ${CMAKE_BINARY_DIR}/layer-views/${name})
  zv_make_layer_view(${view} ${folders})
  target_include_directories(${name} PUBLIC ${view})
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
  if(ZV_SFX_MUSL AND name IN_LIST ZV_SFX_LAYERS)
    zv_add_musl_twin(${name} "${sources}" ${view} "${ARG_DEPS}")
  endif()
endfunction()

# The layer once more, compiled against musl for the self-extracting module
# (cmake/Musl.cmake): <name>_musl, linked to the twins of its layer DEPS
# (musl's C library holds the threads). The lowest layer brings the runtimes.
function(zv_add_musl_twin name sources view deps)
  add_library(${name}_musl STATIC ${sources})
  zv_warnings(${name}_musl)
  zv_use_musl(${name}_musl)
  target_include_directories(${name}_musl PUBLIC ${view})
  foreach(dep IN LISTS deps)
    if(dep IN_LIST ZV_SFX_LAYERS)
      target_link_libraries(${name}_musl PUBLIC ${dep}_musl)
    endif()
  endforeach()
  if(name STREQUAL "platform")
    target_link_libraries(${name}_musl PUBLIC zv_musl_runtime)
  endif()
endfunction()

# Makes `view` hold a link to each source folder named in ARGN and nothing
# else. Only links are ever removed (never a folder's content: a link leads
# into the source tree).
function(zv_make_layer_view view)
  set(folders ${ARGN})
  list(SORT folders)  # a folder before the folders inside it
  file(MAKE_DIRECTORY ${view})
  file(GLOB entries LIST_DIRECTORIES true ${view}/*)
  foreach(entry IN LISTS entries)
    file(RELATIVE_PATH entry_folder ${view} ${entry})
    if(IS_SYMLINK ${entry} AND NOT entry_folder IN_LIST folders)
      file(REMOVE ${entry})
    endif()
  endforeach()
  set(linked)
  foreach(folder IN LISTS folders)
    set(covered FALSE)
    foreach(outer IN LISTS linked)
      string(FIND "${folder}/" "${outer}/" at)
      if(at EQUAL 0)
        set(covered TRUE)  # inside a folder that is linked already
      endif()
    endforeach()
    if(NOT covered)
      set(link ${view}/${folder})
      if(IS_SYMLINK ${link})
        file(READ_SYMLINK ${link} target)
        if(NOT target STREQUAL "${PROJECT_SOURCE_DIR}/${folder}")
          file(REMOVE ${link})  # the source tree has moved
        endif()
      endif()
      if(NOT IS_SYMLINK ${link})
        get_filename_component(parent ${link} DIRECTORY)
        file(MAKE_DIRECTORY ${parent})
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${link} SYMBOLIC)
      endif()
      list(APPEND linked ${folder})
    endif()
  endforeach()
endfunction()
