// What the user-folder helpers share on every platform: the environment and
// scoped variables.
#include "tests/support/user_folders.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdlib>
#endif

namespace Orvex::TestSupport {

// Windows' own environment is the one GetTempPathA reads.
std::optional<std::string> get_env(const char* name) {
#ifdef _WIN32
  char buffer[32768];
  DWORD length = GetEnvironmentVariableA(name, buffer, sizeof buffer);
  if (length == 0 || length >= sizeof buffer) return std::nullopt;
  return std::string(buffer, length);
#else
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
#endif
}

void set_env(const char* name, const std::optional<std::string>& value) {
#ifdef _WIN32
  SetEnvironmentVariableA(name, value ? value->c_str() : nullptr);
#else
  if (value) {
    ::setenv(name, value->c_str(), 1);
  } else {
    ::unsetenv(name);
  }
#endif
}

ScopedVariable::ScopedVariable(const char* name, const std::optional<std::string>& value)
    : name_(name), old_(get_env(name)) {
  set_env(name, value);
}

ScopedVariable::~ScopedVariable() { set_env(name_, old_); }

}  // namespace Orvex::TestSupport
