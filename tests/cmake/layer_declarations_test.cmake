# The configure-time rules of cmake/OrvexLayers.cmake on small projects: each
# case declares layers over a tree of two folders and expects the configure
# step to pass (and to write the manifest that the include check reads) or to
# fail with a message naming the fault. Run as: cmake -DLAYERS=<OrvexLayers.cmake>
# -DWORK=<dir> -P layer_declarations_test.cmake.
cmake_minimum_required(VERSION 3.25)

set(failures)
# run_case(NAME DECLARATIONS EXPECT): EXPECT is "pass" or a regular expression
# that the configure step's error must match.
function(run_case name declarations expect)
  set(tree ${WORK}/${name})
  file(REMOVE_RECURSE ${tree})
  foreach(file low/a.h low/a.cpp low/b.h high/c.h)
    file(WRITE ${tree}/${file} "// ${file}\n")
  endforeach()
  file(WRITE ${tree}/CMakeLists.txt
       "cmake_minimum_required(VERSION 3.25)\nproject(layers NONE)\n"
       "include(${LAYERS})\n${declarations}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${tree} -B ${tree}/build
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(problem)
  if(expect STREQUAL "pass")
    if(NOT rc EQUAL 0)
      set(problem "expected to pass, failed with: ${err}")
    else()
      include(${tree}/build/orvex_layers.cmake)
      if(NOT ORVEX_LAYERS STREQUAL "low;high" OR NOT orvex_below_high STREQUAL "low"
         OR NOT orvex_files_low STREQUAL "low/a.h;low/a.cpp;low/b.h")
        set(problem "unexpected manifest: layers '${ORVEX_LAYERS}', below high "
                    "'${orvex_below_high}', files of low '${orvex_files_low}'")
      endif()
    endif()
  elseif(rc EQUAL 0)
    set(problem "expected to fail, passed")
  elseif(NOT err MATCHES "${expect}")
    set(problem "message does not match '${expect}': ${err}")
  endif()
  if(problem)
    set(failures ${failures} "${name}: ${problem}" PARENT_SCOPE)
  endif()
endfunction()

run_case(named_and_globbed
  "orvex_layer(low IN low STEMS a b)\norvex_layer(high BELOW low DIRS high)" pass)
run_case(below_a_later_layer
  "orvex_layer(high BELOW low DIRS high)\norvex_layer(low DIRS low)"
  "Layer high builds on layer low, which is not declared before it")
run_case(file_of_no_layer
  "orvex_layer(low IN low STEMS a)\norvex_layer(high BELOW low DIRS high)"
  "low/b.h belongs to no layer")
run_case(file_of_two_layers
  "orvex_layer(low DIRS low)\norvex_layer(high BELOW low DIRS high IN low STEMS b)"
  "low/b.h belongs to two layers, low and high")
run_case(stem_without_files
  "orvex_layer(low IN low STEMS a b missing)"
  "Layer low names low/missing, which has no .h or .cpp file")

if(failures)
  string(REPLACE ";" "\n" text "${failures}")
  message(FATAL_ERROR "${text}")
endif()
