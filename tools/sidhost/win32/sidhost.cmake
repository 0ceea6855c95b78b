# sidhost.exe: the portable parts of sidhost with the Windows module loader
# and the settings and help commands played on the real window system.
orvex_sources(sidhost_sources ${CMAKE_CURRENT_LIST_DIR}/.. ${CMAKE_CURRENT_LIST_DIR})
list(FILTER sidhost_sources EXCLUDE REGEX "/(plugin_module|dialog_commands)\\.cpp$")
add_executable(sidhost ${sidhost_sources})
target_link_libraries(sidhost PRIVATE orvex_warnings orvex_imageio_core user32)
set_target_properties(sidhost PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
