# Fails when a file of one layer includes a file of a layer that is not below
# it. Run as: cmake -DMANIFEST=<layers file> -DROOT=<tree> [-DSTAMP=<file>] -P
# check_layers.cmake. The manifest (written by cmake/OrvexLayers.cmake) sets
# ORVEX_LAYERS bottom-up, and for each layer L orvex_below_L (the layers
# directly below it) and orvex_files_L (its files, relative to ROOT). STAMP is
# touched when every include passes.
cmake_minimum_required(VERSION 3.25)

foreach(var MANIFEST ROOT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_layers.cmake needs -D${var}=...")
  endif()
endforeach()
include(${MANIFEST})

# What each layer may include: itself and, through the layers it names, every
# layer below it. Layers come bottom-up, so the lower sets are complete.
set(layered_dirs)
foreach(layer IN LISTS ORVEX_LAYERS)
  set(reach_${layer} ${layer})
  foreach(below IN LISTS orvex_below_${layer})
    list(APPEND reach_${layer} ${reach_${below}})
  endforeach()
  list(REMOVE_DUPLICATES reach_${layer})
  foreach(file IN LISTS orvex_files_${layer})
    set("owner_${file}" ${layer})
    get_filename_component(dir ${file} DIRECTORY)
    list(APPEND layered_dirs ${dir})
  endforeach()
endforeach()
list(REMOVE_DUPLICATES layered_dirs)

set(problems)
foreach(layer IN LISTS ORVEX_LAYERS)
  foreach(file IN LISTS orvex_files_${layer})
    file(STRINGS ${ROOT}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" included "${line}")
      if(DEFINED "owner_${included}")
        set(other ${owner_${included}})
        if(NOT other IN_LIST reach_${layer})
          string(REPLACE ";" ", " allowed "${reach_${layer}}")
          string(CONCAT problem "${file} includes \"${included}\": layer ${layer} may not "
                 "include layer ${other} (it may include ${allowed})")
          list(APPEND problems "${problem}")
        endif()
      else()
        get_filename_component(dir "${included}" DIRECTORY)
        if(dir IN_LIST layered_dirs)
          list(APPEND problems
               "${file} includes \"${included}\", which belongs to no layer")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(problems)
  string(REPLACE ";" "\n  " text "${problems}")
  message(FATAL_ERROR "Include outside the layers:\n  ${text}")
endif()
if(DEFINED STAMP)
  file(TOUCH ${STAMP})
endif()
