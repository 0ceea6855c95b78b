// The POSIX names that the plug-in's suites use, in their Windows form, read
// before each of their files in the Windows build.
#pragma once

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdlib>
#include <string>

// The suites' tests of the Linux stand-ins (a FIFO as the settings store,
// the staging folder's links, owners and fall-backs) compile with these and
// are left out of the Windows run by name (scripts/test-win32): Windows has
// no FIFOs, no user ids in folder names, and its own temporary folder.
#define O_NONBLOCK 0
inline int mkfifo(const char*, int) { return -1; }
inline int symlink(const char*, const char*) { return -1; }
inline unsigned geteuid() { return 0; }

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
