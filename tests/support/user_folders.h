// Private per-test user folders: the configuration folder (registry store) and
// the temporary folder (staging files) point into a fresh folder for a test.
#pragma once

#include <optional>
#include <string>

namespace Orvex::TestSupport {

// Sets XDG_CONFIG_HOME and TMPDIR to new folders inside one fresh folder and
// restores both, and removes the folder, when it goes.
class ScopedUserFolders {
 public:
  ScopedUserFolders();
  ~ScopedUserFolders();
  ScopedUserFolders(const ScopedUserFolders&) = delete;
  ScopedUserFolders& operator=(const ScopedUserFolders&) = delete;

  const std::string& root() const { return root_; }
  const std::string& config_home() const { return config_home_; }
  const std::string& tmpdir() const { return tmpdir_; }

 private:
  std::string root_;
  std::string config_home_;
  std::string tmpdir_;
  std::optional<std::string> old_config_home_;
  std::optional<std::string> old_tmpdir_;
};

// Sets an environment variable (or unsets it, for none) and restores it when
// it goes.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::optional<std::string>& value);
  ~ScopedVariable();
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// An environment variable, or none; setting none unsets it.
std::optional<std::string> get_env(const char* name);
void set_env(const char* name, const std::optional<std::string>& value);

bool file_exists(const std::string& path);

}  // namespace Orvex::TestSupport
