// Staging files of stream sources: one per stream that an open image still reads.
#include "plugin/staging_area.h"

#include <utility>

#include "platform/win32_files.h"
#include "plugin/module_state.h"
#include "plugin/staging_file.h"

namespace {

// Enough for every image a viewer keeps open at once, and a bound on the
// names tried when other processes hold the first ones.
constexpr int kMaxStagingFiles = 1000;

std::string staging_file_name(int number) {
  if (number == 0) return kStagingFileName;
  return "sid_temp-" + std::to_string(number + 1) + ".tem";
}

bool write_whole(HANDLE handle, const std::uint8_t* bytes, std::size_t count) {
  if (count > UINT32_MAX) return false;
  DWORD written = 0;
  return WriteFile(handle, bytes, static_cast<DWORD>(count), &written, nullptr) && written == count;
}

}  // namespace

StagingArea::~StagingArea() { remove_all(); }

void StagingArea::set_folder(std::string folder) { folder_ = std::move(folder); }

std::optional<std::size_t> StagingArea::find(const std::string& name) const {
  for (std::size_t i = 0; i < files_.size(); ++i) {
    if (files_[i].handle != INVALID_HANDLE_VALUE && !files_[i].name.empty() &&
        files_[i].name == name) {
      return i;
    }
  }
  return std::nullopt;
}

std::optional<std::size_t> StagingArea::stage(const std::string& name, const std::uint8_t* bytes,
                                              std::size_t count) {
  if (name.empty()) return std::nullopt;
  for (std::size_t i = 0; i < files_.size(); ++i) {
    File& file = files_[i];
    if (file.handle == INVALID_HANDLE_VALUE || file.readers > 0) continue;
    if (rewrite(file, bytes, count)) {
      file.name = name;
      return i;
    }
  }
  std::optional<std::size_t> added = add_file(bytes, count);
  if (added) files_[*added].name = name;
  return added;
}

bool StagingArea::rewrite(File& file, const std::uint8_t* bytes, std::size_t count) {
  file.name.clear();
  // Reopening truncates; the file is ours again only if no other process took
  // it while it was closed.
  CloseHandle(file.handle);
  file.handle = create_staging_file(file.path);
  if (file.handle == INVALID_HANDLE_VALUE) return false;
  return write_whole(file.handle, bytes, count);
}

bool StagingArea::path_in_use(const std::string& path) const {
  for (const File& file : files_) {
    if (file.path == path) return true;
  }
  return false;
}

std::optional<std::size_t> StagingArea::add_file(const std::uint8_t* bytes, std::size_t count) {
  if (folder_.empty()) return std::nullopt;
  for (int number = 0; number < kMaxStagingFiles; ++number) {
    std::string path = folder_ + staging_file_name(number);
    if (path.size() >= MAX_PATH || path_in_use(path)) continue;
    HANDLE handle = create_staging_file(path);
    if (handle == INVALID_HANDLE_VALUE) continue;
    files_.push_back(File{path, std::string(), handle, 0});
    if (!write_whole(handle, bytes, count)) return std::nullopt;
    return files_.size() - 1;
  }
  return std::nullopt;
}

void StagingArea::acquire(std::size_t file) {
  if (file < files_.size()) ++files_[file].readers;
}

// An image the host never closed may outlive the files removed at unload.
void StagingArea::release(std::size_t file) {
  if (file < files_.size() && files_[file].readers > 0) --files_[file].readers;
}

void StagingArea::remove_all() {
  for (File& file : files_) {
    if (file.handle == INVALID_HANDLE_VALUE) continue;
    // Deleted before its handle closes, so no other process can have taken
    // the name in between.
    DeleteFileA(file.path.c_str());
    CloseHandle(file.handle);
    file.handle = INVALID_HANDLE_VALUE;
  }
  files_.clear();
}

StagingLease::StagingLease(StagingArea& area, std::size_t file) : area_(&area), file_(file) {
  area_->acquire(file_);
}

StagingLease& StagingLease::operator=(StagingLease&& other) noexcept {
  if (this != &other) {
    if (area_) area_->release(file_);
    area_ = std::exchange(other.area_, nullptr);
    file_ = other.file_;
  }
  return *this;
}

StagingLease::~StagingLease() {
  if (area_) area_->release(file_);
}
