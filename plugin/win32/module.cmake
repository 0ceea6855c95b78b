# The Windows module: resources from one script, exactly the twelve exports
# of the .def file, only system DLLs imported (the C and C++ run-times are
# linked in by the preset's -static flags), and its help file beside it.
enable_language(RC)
target_sources(orvex_sid PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/orvex_sid.rc
  ${CMAKE_CURRENT_LIST_DIR}/orvex_sid.def)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/orvex_sid.rc PROPERTIES
  OBJECT_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/orvex_sid.ico;${PROJECT_SOURCE_DIR}/plugin/settings_dialog_layout.h")
set_property(TARGET orvex_sid APPEND PROPERTY INCLUDE_DIRECTORIES
  ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(orvex_sid PRIVATE user32 advapi32 oleaut32)
target_link_options(orvex_sid PRIVATE -Wl,--enable-stdcall-fixup -Wl,--subsystem,windows)
set_target_properties(orvex_sid PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/plugin)

# The help file: the module's path with .chm for its extension, compiled
# from plugin/help.
find_program(ORVEX_CHMCMD chmcmd REQUIRED)
set(help_dir ${PROJECT_SOURCE_DIR}/plugin/help)
file(GLOB help_sources CONFIGURE_DEPENDS ${help_dir}/*)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/plugin/orvex_sid.chm
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${help_dir} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/help
          -DOUTPUT=${CMAKE_BINARY_DIR}/plugin/orvex_sid.chm -DCHMCMD=${ORVEX_CHMCMD}
          -P ${CMAKE_CURRENT_LIST_DIR}/compile_help.cmake
  DEPENDS ${help_sources} ${CMAKE_CURRENT_LIST_DIR}/compile_help.cmake
  COMMENT "Compiling the help file orvex_sid.chm")
add_custom_target(orvex_sid_help ALL DEPENDS ${CMAKE_BINARY_DIR}/plugin/orvex_sid.chm)
add_dependencies(orvex_sid orvex_sid_help)
