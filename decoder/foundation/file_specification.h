// A file path with the few name and extension operations the library needs.
#pragma once

#include <cstdio>
#include <fstream>
#include <ios>
#include <memory>
#include <string>

namespace Orvex {

// Both "\" and "/" separate folders in a path, so host paths and paths of
// this machine work alike.
class FileSpecification {
 public:
  // The path that marks a specification as not yet given a file.
  static constexpr const char* kUninitializedPath = "///:::\\\\\\UNITIALIZED_FILESPEC";

  // An uninitialised specification.
  FileSpecification();
  // A null path counts as an empty one.
  explicit FileSpecification(const char* path);
  explicit FileSpecification(const std::string& path);
  FileSpecification(const FileSpecification&) = default;
  FileSpecification& operator=(const FileSpecification&) = default;
  virtual ~FileSpecification();

  // Never null; empty for an empty path.
  const char* path() const { return path_.c_str(); }

  // The last component; for a folder path ending in a separator, the folder's name.
  std::string file_name() const;
  // Replaces everything after the last separator (the whole path when there is
  // none, or when this path is still the uninitialised marker).
  void set_file_name(const char* name);
  // Both work on file_name() and store the result with set_file_name(), so on
  // a folder path ("C:\\dir\\") the new name goes inside the folder.
  FileSpecification without_extension() const;
  // Replaces or adds the extension; a null ext removes it.
  void set_extension(const char* ext);
  bool is_uninitialized() const;

 private:
  std::string path_;
};

// Opens the file with std::fopen and mode ("rb", "rt"...); null on failure.
std::FILE* open_file(const FileSpecification& spec, const char* mode);

// Opens the file for input with mode added to std::ios::in (callers pass
// std::ios::binary). Throws IOException(spec, KIND_READ) when it cannot.
std::unique_ptr<std::ifstream> open_input_stream(const FileSpecification& spec,
                                                 std::ios::openmode mode);

}  // namespace Orvex
