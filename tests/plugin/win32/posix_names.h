// The POSIX names that the plug-in's suites use, in their Windows form, read
// before each of their files in the Windows build.
#pragma once

#include <windows.h>

#include <cstdlib>
#include <string>

// TMPDIR names the user's temporary folder on Linux; GetTempPathA reads TMP
// (then TEMP) on Windows, so setting one sets both.
inline int setenv(const char* name, const char* value, int) {
  std::string variable = name;
  if (variable == "TMPDIR") {
    std::string folder = value;
    for (char& c : folder) {
      if (c == '/') c = '\\';
    }
    SetEnvironmentVariableA("TMP", folder.c_str());
    SetEnvironmentVariableA("TEMP", folder.c_str());
    return 0;
  }
  return SetEnvironmentVariableA(name, value) ? 0 : -1;
}
