// A file path with the few name and extension operations the library needs.
#include "decoder/foundation/file_specification.h"

#include "decoder/foundation/io_exception.h"

namespace Orvex {
namespace {

// Keeps the path as one string and splits it afresh in each operation, at the last separator of
// either kind. The extension operations take the name from file_name(), cut it at its last full
// stop and store it through set_file_name(), so the folder part stays untouched. The two openers
// at the end differ on failure: one returns null, the other throws.
constexpr const char* kSeparators = "\\/";

// name without its last full stop and what follows it.
std::string cut_extension(const std::string& name) {
  // Only the last extension goes: "a.tar.gz" becomes "a.tar", and ".cfg" becomes empty.
  const std::size_t stop = name.rfind('.');
  return stop == std::string::npos ? name : name.substr(0, stop);
}

}  // namespace

FileSpecification::FileSpecification() : path_(kUninitializedPath) {}

FileSpecification::FileSpecification(const char* path) : path_(path ? path : "") {}

FileSpecification::FileSpecification(const std::string& path) : path_(path) {}

FileSpecification::~FileSpecification() = default;

std::string FileSpecification::file_name() const {
  const std::size_t last = path_.find_last_of(kSeparators);
  if (last == std::string::npos) return path_;
  if (last + 1 < path_.size()) return path_.substr(last + 1);
  // A folder path: the name lies between the separator before and the last one.
  if (last == 0) return std::string();
  // For "C:\dir\" last is 6 and before is 2, so the three characters from 3 on give "dir".
  const std::size_t before = path_.find_last_of(kSeparators, last - 1);
  const std::size_t start = before == std::string::npos ? 0 : before + 1;
  return path_.substr(start, last - start);
}

void FileSpecification::set_file_name(const char* name) {
  const std::string new_name = name ? name : "";
  const std::size_t last = path_.find_last_of(kSeparators);
  // The marker contains separators itself; without the second test the new name would be appended
  // to part of the marker.
  if (last == std::string::npos || is_uninitialized()) {
    path_ = new_name;
    return;
  }
  path_.replace(last + 1, std::string::npos, new_name);
}

FileSpecification FileSpecification::without_extension() const {
  const std::string name = file_name();
  // Returning early also protects folder paths: storing the unchanged name would turn "C:\dir\"
  // into "C:\dir\dir".
  if (name.find('.') == std::string::npos) return *this;
  FileSpecification result(*this);
  result.set_file_name(cut_extension(name).c_str());
  return result;
}

void FileSpecification::set_extension(const char* ext) {
  if (!ext) {
    *this = without_extension();
    return;
  }
  // The full stop is added here, so ext comes without one; an empty ext leaves "a." from "a.b".
  set_file_name((cut_extension(file_name()) + "." + ext).c_str());
}

bool FileSpecification::is_uninitialized() const { return path_ == kUninitializedPath; }

std::FILE* open_file(const FileSpecification& spec, const char* mode) {
  if (!mode) return nullptr;
  return std::fopen(spec.path(), mode);
}

std::unique_ptr<std::ifstream> open_input_stream(const FileSpecification& spec,
                                                 std::ios::openmode mode) {
  auto stream = std::make_unique<std::ifstream>(spec.path(), mode | std::ios::in);
  if (!stream->is_open()) throw IOException(spec, IOException::KIND_READ);
  return stream;
}

}  // namespace Orvex
