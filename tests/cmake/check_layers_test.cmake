# The include check on small trees: each case adds one include to one file of
# a four-layer tree (base; left and right on base; top on left) and expects
# the check to pass, or to fail with a message naming the file, the include
# and the layers. Run as: cmake -DCHECKER=<check_layers.cmake> -DWORK=<dir> -P
# check_layers_test.cmake.
cmake_minimum_required(VERSION 3.25)

set(manifest [=[
set(ORVEX_LAYERS base left right top)
set(orvex_below_base)
set(orvex_files_base base/base.h base/base.cpp)
set(orvex_below_left base)
set(orvex_files_left left/left.h)
set(orvex_below_right base)
set(orvex_files_right right/right.h)
set(orvex_below_top left)
set(orvex_files_top top/top.h)
]=])

set(failures)
# run_case(NAME FILE INCLUDE EXPECT): EXPECT is "pass" or a regular expression
# that the failure message must match.
function(run_case name file include expect)
  set(tree ${WORK}/${name})
  file(REMOVE_RECURSE ${tree})
  foreach(owned base/base.h base/base.cpp left/left.h right/right.h top/top.h)
    file(WRITE ${tree}/${owned} "// ${owned}\n#include <vector>\n")
  endforeach()
  file(APPEND ${tree}/${file} "#include \"${include}\"\n")
  file(WRITE ${tree}/layers.cmake "${manifest}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DMANIFEST=${tree}/layers.cmake -DROOT=${tree}
            -DSTAMP=${tree}/checked -P ${CHECKER}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(problem)
  if(expect STREQUAL "pass")
    if(NOT rc EQUAL 0 OR NOT EXISTS ${tree}/checked)
      set(problem "expected to pass, failed with: ${err}")
    endif()
  else()
    if(rc EQUAL 0)
      set(problem "expected to fail, passed")
    elseif(EXISTS ${tree}/checked)
      set(problem "failed but still marked the tree as checked")
    elseif(NOT err MATCHES "${expect}")
      set(problem "message does not match '${expect}': ${err}")
    endif()
  endif()
  if(problem)
    set(failures ${failures} "${name}: ${problem}" PARENT_SCOPE)
  endif()
endfunction()

run_case(own_layer base/base.cpp base/base.h pass)
run_case(layer_below left/left.h base/base.h pass)
run_case(two_layers_below top/top.h base/base.h pass)
run_case(outside_the_project top/top.h other/thing.h pass)
run_case(layer_above base/base.cpp left/left.h
         "base/base.cpp includes \"left/left.h\": layer base may not include layer left \\(it may include base\\)")
run_case(layer_beside left/left.h right/right.h
         "left/left.h includes \"right/right.h\": layer left may not include layer right \\(it may include left, base\\)")
run_case(top_beside top/top.h right/right.h "top/top.h includes \"right/right.h\": layer top may not include layer right")
run_case(file_of_no_layer top/top.h left/unlisted.h "top/top.h includes \"left/unlisted.h\", which belongs to no layer")

if(failures)
  string(REPLACE ";" "\n" text "${failures}")
  message(FATAL_ERROR "${text}")
endif()
