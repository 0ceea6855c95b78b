# The layers of the project and the check that keeps their includes downward.
#
# A layer owns files (paths relative to the project root) and names the layers
# directly below it. Its files may include its own files and those of every
# layer below it, directly or through other layers, and nothing else of the
# project. Layers are declared bottom-up: a layer may only name layers that
# already exist, so the layer graph has no cycle by construction.
#
# Every file in a folder that a layer draws on must belong to exactly one
# layer; the configure step fails otherwise. The build runs
# cmake/check_layers.cmake over every owned file before it compiles any
# layer's code, so a wrong include fails the build with the file, the include
# and the two layers named; orvex_layer_link_check does the same for calls.

set(ORVEX_LAYER_CHECKER ${CMAKE_CURRENT_LIST_DIR}/check_layers.cmake)

# orvex_layer(NAME [BELOW layer...] [DIRS dir...] [IN dir STEMS stem...]
#             [TARGETS target...])
#   DIRS: every .h and .cpp of each folder belongs to the layer (new files are
#         picked up without an edit).
#   IN/STEMS: the layer owns dir/stem.h and dir/stem.cpp of each stem (at least
#         one of them must exist); for folders that hold two layers.
#   TARGETS: the targets built from the layer's files; each waits for the check.
# Sets <NAME>_layer_sources in the caller's scope to the layer's .cpp files.
function(orvex_layer name)
  cmake_parse_arguments(arg "" "IN" "BELOW;DIRS;STEMS;TARGETS" ${ARGN})
  get_property(layers GLOBAL PROPERTY ORVEX_LAYERS)
  if(name IN_LIST layers)
    message(FATAL_ERROR "Layer ${name} is declared twice")
  endif()
  foreach(below IN LISTS arg_BELOW)
    if(NOT below IN_LIST layers)
      message(FATAL_ERROR "Layer ${name} builds on layer ${below}, which is not declared "
                          "before it: layers are declared from the bottom up")
    endif()
  endforeach()

  set(files)
  foreach(dir IN LISTS arg_DIRS)
    file(GLOB found CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
         ${PROJECT_SOURCE_DIR}/${dir}/*.h ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND files ${found})
    set_property(GLOBAL APPEND PROPERTY ORVEX_LAYER_DIRS ${dir})
  endforeach()
  if(arg_STEMS)
    set_property(GLOBAL APPEND PROPERTY ORVEX_LAYER_DIRS ${arg_IN})
  endif()
  foreach(stem IN LISTS arg_STEMS)
    set(found OFF)
    foreach(ext h cpp)
      if(EXISTS ${PROJECT_SOURCE_DIR}/${arg_IN}/${stem}.${ext})
        list(APPEND files ${arg_IN}/${stem}.${ext})
        set(found ON)
      endif()
    endforeach()
    if(NOT found)
      message(FATAL_ERROR "Layer ${name} names ${arg_IN}/${stem}, which has no .h or .cpp file")
    endif()
  endforeach()

  set_property(GLOBAL APPEND PROPERTY ORVEX_LAYERS ${name})
  set_property(GLOBAL PROPERTY ORVEX_LAYER_BELOW_${name} ${arg_BELOW})
  set_property(GLOBAL PROPERTY ORVEX_LAYER_FILES_${name} ${files})
  set_property(GLOBAL APPEND PROPERTY ORVEX_LAYER_TARGETS ${arg_TARGETS})

  set(sources)
  foreach(file IN LISTS files)
    if(file MATCHES "\\.cpp$")
      list(APPEND sources ${PROJECT_SOURCE_DIR}/${file})
    endif()
  endforeach()
  set(${name}_layer_sources ${sources} PARENT_SCOPE)
endfunction()

# orvex_layer_library(NAME [BELOW layer...] [DIRS...|IN dir STEMS...] [DEPS...])
#   A layer built as the static library orvex_<NAME>, which links exactly the
#   libraries of the layers below it (and DEPS, targets outside the layers).
function(orvex_layer_library name)
  cmake_parse_arguments(arg "" "IN" "BELOW;DIRS;STEMS;DEPS" ${ARGN})
  set(where)
  if(arg_DIRS)
    list(APPEND where DIRS ${arg_DIRS})
  endif()
  if(arg_STEMS)
    list(APPEND where IN ${arg_IN} STEMS ${arg_STEMS})
  endif()
  orvex_layer(${name} BELOW ${arg_BELOW} ${where} TARGETS orvex_${name})
  set(below_targets)
  foreach(below IN LISTS arg_BELOW)
    list(APPEND below_targets orvex_${below})
  endforeach()
  orvex_library(orvex_${name} SOURCES ${${name}_layer_sources}
                DEPS orvex_warnings ${below_targets} ${arg_DEPS})
  orvex_layer_link_check(orvex_${name})
endfunction()

# A static library is never linked on its own: its calls are resolved only in
# the final program, where every layer is present. So each layer's whole
# library is also linked into a shared object with only the layers below it
# and no undefined symbol allowed; a call up into a higher layer then fails
# the build at that link. (Windows links differently, and clang's
# sanitizer runtime lives in the executable, so those builds skip it; the
# sanitizer builds link the same objects as the plain ones, which check them.)
function(orvex_layer_link_check target)
  if(WIN32 OR ORVEX_BUILD_FUZZ OR CMAKE_CXX_FLAGS MATCHES "sanitize" OR NOT TARGET ${target})
    return()
  endif()
  get_target_property(type ${target} TYPE)
  if(NOT type STREQUAL "STATIC_LIBRARY")
    return()
  endif()
  set(empty ${CMAKE_BINARY_DIR}/orvex_layer_link_check.cpp)
  if(NOT EXISTS ${empty})
    file(WRITE ${empty} "// The layers' link checks need one source of their own.\n")
  endif()
  add_library(${target}_link_check SHARED ${empty})
  get_target_property(below_targets ${target} INTERFACE_LINK_LIBRARIES)
  target_link_libraries(${target}_link_check PRIVATE
    -Wl,--whole-archive $<TARGET_FILE:${target}> -Wl,--no-whole-archive ${below_targets})
  add_dependencies(${target}_link_check ${target})
  target_link_options(${target}_link_check PRIVATE -Wl,--no-undefined)
endfunction()

# Writes the layer manifest that the check reads, checks that every file of a
# layered folder has one layer, and adds the check to the build.
function(orvex_finish_layers)
  get_property(layers GLOBAL PROPERTY ORVEX_LAYERS)
  get_property(dirs GLOBAL PROPERTY ORVEX_LAYER_DIRS)
  get_property(targets GLOBAL PROPERTY ORVEX_LAYER_TARGETS)
  set(manifest "# Written by cmake/OrvexLayers.cmake: the layers, bottom-up.\n")
  string(APPEND manifest "set(ORVEX_LAYERS ${layers})\n")
  set(checked)
  foreach(layer IN LISTS layers)
    get_property(below GLOBAL PROPERTY ORVEX_LAYER_BELOW_${layer})
    get_property(files GLOBAL PROPERTY ORVEX_LAYER_FILES_${layer})
    string(APPEND manifest "set(orvex_below_${layer} ${below})\n")
    string(APPEND manifest "set(orvex_files_${layer}\n")
    foreach(file IN LISTS files)
      if(DEFINED owner_${file})
        message(FATAL_ERROR "${file} belongs to two layers, ${owner_${file}} and ${layer}")
      endif()
      set(owner_${file} ${layer})
      string(APPEND manifest "  ${file}\n")
      list(APPEND checked ${PROJECT_SOURCE_DIR}/${file})
    endforeach()
    string(APPEND manifest ")\n")
  endforeach()

  list(REMOVE_DUPLICATES dirs)
  foreach(dir IN LISTS dirs)
    file(GLOB present CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
         ${PROJECT_SOURCE_DIR}/${dir}/*.h ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
    foreach(file IN LISTS present)
      if(NOT DEFINED owner_${file})
        message(FATAL_ERROR "${file} belongs to no layer: name it in the layer of its "
                            "folder (${dir}/CMakeLists.txt or the one above it)")
      endif()
    endforeach()
  endforeach()

  set(manifest_file ${CMAKE_BINARY_DIR}/orvex_layers.cmake)
  # Rewritten only when it changes, so that an unchanged tree is not checked again.
  file(WRITE ${manifest_file}.new "${manifest}")
  configure_file(${manifest_file}.new ${manifest_file} COPYONLY)
  set(stamp ${CMAKE_BINARY_DIR}/orvex_layers.checked)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DMANIFEST=${manifest_file} -DROOT=${PROJECT_SOURCE_DIR}
            -DSTAMP=${stamp} -P ${ORVEX_LAYER_CHECKER}
    DEPENDS ${checked} ${manifest_file} ${ORVEX_LAYER_CHECKER}
    COMMENT "Checking that every include stays within its layer and the layers below"
    VERBATIM)
  add_custom_target(orvex_layer_check ALL DEPENDS ${stamp})
  foreach(target IN LISTS targets)
    if(TARGET ${target})
      add_dependencies(${target} orvex_layer_check)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL orvex_finish_layers)
