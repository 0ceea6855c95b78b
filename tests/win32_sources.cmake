# The sources of one Windows test program (rel and sources are those of the
# folder at hand). The plug-in's Linux suites run on the Windows module too,
# with a loader of their own and a few POSIX names mapped to Windows (a
# header read before each of their files); the tests of the Linux stand-in
# desktop give way to those of plugin/win32, which drive the real one, and
# the load-cycle test, which measures a Linux host's heap, stays on Linux.
set(win32_test_options)
if(rel STREQUAL "plugin")
  list(FILTER sources EXCLUDE REGEX "/(loaded_plugin|sanitizer_options|settings_dialog_test|settings_help_test|plugin_load_cycles_test)\\.cpp$")
  list(APPEND sources ${CMAKE_CURRENT_SOURCE_DIR}/plugin/win32/loaded_plugin_win32.cpp
                      ${PROJECT_SOURCE_DIR}/tools/sidhost/win32/dialog_driver.cpp)
  set(win32_test_options -include ${CMAKE_CURRENT_SOURCE_DIR}/plugin/win32/posix_names.h)
elseif(rel STREQUAL "plugin/win32")
  list(APPEND sources ${CMAKE_CURRENT_SOURCE_DIR}/plugin/host_records.cpp
                      ${PROJECT_SOURCE_DIR}/tools/sidhost/win32/dialog_driver.cpp)
endif()
