# Shared settings for every target of the project.

add_library(orvex_warnings INTERFACE)
target_compile_options(orvex_warnings INTERFACE -Wall -Wextra)
target_include_directories(orvex_warnings INTERFACE ${PROJECT_SOURCE_DIR})
# windows.h without its min and max macros, with the Windows 7 services.
if(WIN32)
  target_compile_definitions(orvex_warnings INTERFACE
    NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0601)
endif()

# Image-file libraries are optional: the 32-bit build has none, and only the
# tools read and write image files.
find_package(PNG QUIET)
find_package(ZLIB QUIET)
find_package(Threads REQUIRED)
find_package(JPEG QUIET)
if(PNG_FOUND AND JPEG_FOUND AND ZLIB_FOUND)
  set(ORVEX_HAVE_IMAGE_FILES ON)
else()
  set(ORVEX_HAVE_IMAGE_FILES OFF)
endif()

# orvex_sources(VAR DIR...) collects the .cpp files of the given folders.
function(orvex_sources out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# orvex_library(NAME DEPS... SOURCES...) makes a static library, or an
# interface library while a folder still has no sources.
function(orvex_library name)
  cmake_parse_arguments(arg "" "" "SOURCES;DEPS" ${ARGN})
  if(arg_SOURCES)
    add_library(${name} STATIC ${arg_SOURCES})
    target_link_libraries(${name} PUBLIC ${arg_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${arg_DEPS})
  endif()
endfunction()
