// The folder of the staging files, held open from the check that accepts it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

// One staging file, open for writing and locked against other processes
// until it is closed (or destroyed). Its native handle is a descriptor here
// and a HANDLE on Windows; -1 is none on both.
class StagingFile {
 public:
  StagingFile() = default;
  explicit StagingFile(std::intptr_t native) : native_(native) {}
  StagingFile(StagingFile&& other) noexcept : native_(std::exchange(other.native_, -1)) {}
  StagingFile& operator=(StagingFile&& other) noexcept {
    if (this != &other) {
      close();
      native_ = std::exchange(other.native_, -1);
    }
    return *this;
  }
  StagingFile(const StagingFile&) = delete;
  StagingFile& operator=(const StagingFile&) = delete;
  ~StagingFile() { close(); }

  bool is_open() const { return native_ != -1; }
  // All bytes at the file position, or false.
  bool write_all(const std::uint8_t* bytes, std::size_t count);
  void close();

 private:
  std::intptr_t native_ = -1;
};

// The temporary folder is shared by all users here. The user's own folder
// inside it is checked once and then held by a descriptor: files are made,
// reopened and removed relative to it, so whoever owns the folders above
// cannot redirect them by swapping the folder for a link after the check.
// When the user's folder cannot be used (another user made one of that name,
// say), $XDG_RUNTIME_DIR/orvex or a fresh private folder beside it stands in.
// On Windows the temporary folder is the user's own, and files are named by
// path inside it.
class StagingFolder {
 public:
  // The folder, or null when no private folder can be had.
  static std::shared_ptr<StagingFolder> open_private();
  ~StagingFolder();
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;

  // The folder's own path, with a trailing "/".
  const std::string& path() const { return path_; }
  // Creates the file or truncates it, once locked; never through a link,
  // only a regular file, mode 0600. Not open on failure.
  StagingFile create(const std::string& name) const;
  void remove(const std::string& name) const;
  // The path by which the library reopens a file of the folder: it names
  // the held descriptor, not the folder's path.
  std::string reopen_path(const std::string& name) const;
  bool same_folder_as(const StagingFolder& other) const;

 private:
  StagingFolder(int fd, std::string path);
  static std::shared_ptr<StagingFolder> open_fresh(const std::string& parent);

  int fd_ = -1;
  std::string path_;
  std::string reopen_folder_;
  // A fresh folder is removed again with its last user: the descriptor of
  // the folder it was made in, and its name there.
  int parent_fd_ = -1;
  std::string leaf_;
};
