// Scratch space for tests: a fresh folder under the system's temporary
// folder, or one file in such a folder, that goes with the object.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Orvex::TestSupport {

// A fresh, empty folder, removed with everything in it when the object goes.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return path_; }
  // The path of name inside the folder.
  std::string file(const std::string& name) const;

 private:
  std::string path_;
};

// A file holding bytes, alone in a scratch folder of its own.
class ScratchFile {
 public:
  explicit ScratchFile(const std::vector<std::uint8_t>& bytes, const std::string& name = "t.sid");
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  const std::string& path() const { return path_; }
  const std::string& folder() const { return folder_.path(); }

 private:
  ScratchFolder folder_;
  std::string path_;
};

}  // namespace Orvex::TestSupport
