# Compiles the help file: cmake -DSOURCE=plugin/help -DWORK=folder -DOUTPUT=x.chm
# -DCHMCMD=chmcmd -P compile_help.cmake
#
# chmcmd 3.2.2 writes each context id's topic as the page's absolute path on
# the build machine (the project folder, then the alias), while it stores
# the pages themselves under their paths inside the project ("/about.html").
# So every page is stored a second time under that absolute path, which is
# what the context ids then name; the table of contents keeps the short
# names.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(GLOB sources ${SOURCE}/*)
file(COPY ${sources} DESTINATION ${WORK})
file(GLOB pages RELATIVE ${SOURCE} ${SOURCE}/*.html ${SOURCE}/*.css)
string(REGEX REPLACE "^/" "" mirror ${WORK})
file(COPY ${sources} DESTINATION ${WORK}/${mirror})
set(mirrored_files "")
foreach(page IN LISTS pages)
  string(APPEND mirrored_files "${mirror}/${page}\n")
endforeach()
file(READ ${WORK}/orvex_sid.hhp project)
string(REPLACE "[ALIAS]" "${mirrored_files}\n[ALIAS]" project "${project}")
file(WRITE ${WORK}/orvex_sid.hhp "${project}")
execute_process(COMMAND ${CHMCMD} --no-html-scan orvex_sid.hhp
  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE result OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT result EQUAL 0 OR NOT EXISTS ${WORK}/orvex_sid.chm)
  message(FATAL_ERROR "chmcmd failed:\n${log}")
endif()
file(COPY_FILE ${WORK}/orvex_sid.chm ${OUTPUT})
