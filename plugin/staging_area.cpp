// Staging files of stream sources: one per stream that an open image still reads.
#include "plugin/staging_area.h"

#include <utility>

#include "platform/win32_files.h"
#include "plugin/module_state.h"

namespace {

// Enough for every image a viewer keeps open at once, and a bound on the
// names tried when other processes hold the first ones.
constexpr int kMaxStagingFiles = 1000;

std::string staging_file_name(int number) {
  if (number == 0) return kStagingFileName;
  return "sid_temp-" + std::to_string(number + 1) + ".tem";
}

}  // namespace

StagingArea::~StagingArea() { remove_all(); }

void StagingArea::open_folder() {
  std::shared_ptr<StagingFolder> folder = StagingFolder::open_private();
  // The folder already held stays when it is the one found again, so that
  // the numbering of its files goes on.
  if (folder && folder_ && folder->same_folder_as(*folder_)) return;
  folder_ = std::move(folder);
}

std::optional<std::size_t> StagingArea::find(const std::string& name) const {
  for (std::size_t i = 0; i < files_.size(); ++i) {
    if (files_[i].file.is_open() && !files_[i].name.empty() && files_[i].name == name) {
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
    if (!file.file.is_open() || file.readers > 0) continue;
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
  file.file.close();
  file.file = file.folder->create(file.file_name);
  if (!file.file.is_open()) return false;
  return file.file.write_all(bytes, count);
}

bool StagingArea::name_in_use(const std::string& file_name) const {
  for (const File& file : files_) {
    if (file.folder == folder_ && file.file_name == file_name) return true;
  }
  return false;
}

std::optional<std::size_t> StagingArea::add_file(const std::uint8_t* bytes, std::size_t count) {
  if (!folder_) return std::nullopt;
  for (int number = 0; number < kMaxStagingFiles; ++number) {
    std::string file_name = staging_file_name(number);
    // The staging path is held in MAX_PATH bytes.
    if (folder_->path().size() + file_name.size() >= MAX_PATH || name_in_use(file_name)) continue;
    StagingFile file = folder_->create(file_name);
    if (!file.is_open()) continue;
    files_.push_back(
        File{folder_, file_name, folder_->reopen_path(file_name), std::string(), std::move(file)});
    if (!files_.back().file.write_all(bytes, count)) return std::nullopt;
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
    if (!file.file.is_open()) continue;
    // Deleted before its file closes, so no other process can have taken
    // the name in between.
    file.folder->remove(file.file_name);
    file.file.close();
  }
  files_.clear();
  folder_.reset();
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
