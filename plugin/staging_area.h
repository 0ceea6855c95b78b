// The files that hold the bytes of stream sources while images read them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plugin/staging_folder.h"

// A stream source is copied into a staging file, which the library then opens
// by path. The first staging file is "sid_temp.tem" in the user's temporary
// folder. A stream with a new name goes to a staging file that no open image
// reads; when every file is in use it gets a new one ("sid_temp-2.tem", ...),
// so the bytes under an open image never change. Each file stays open, locked
// against other processes, until the module unloads and deletes them all.
// Files are made in the staging folder held since IDP_Init (StagingFolder).
class StagingArea {
 public:
  StagingArea() = default;
  StagingArea(const StagingArea&) = delete;
  StagingArea& operator=(const StagingArea&) = delete;
  ~StagingArea();

  // Checks and holds the folder for new staging files; without one, staging
  // fails. Files already staged stay in the folder they were made in.
  void open_folder();

  // The file that holds the stream of this name, if any.
  std::optional<std::size_t> find(const std::string& name) const;
  // Writes bytes to a staging file no image reads and records the name;
  // none when no file could be written.
  std::optional<std::size_t> stage(const std::string& name, const std::uint8_t* bytes,
                                   std::size_t count);

  void acquire(std::size_t file);
  void release(std::size_t file);
  const std::string& path(std::size_t file) const { return files_[file].path; }

  // Deletes every staging file of the process.
  void remove_all();

 private:
  struct File {
    std::shared_ptr<StagingFolder> folder;
    std::string file_name;  // inside the folder
    std::string path;       // by which the library reopens it
    std::string name;       // the stream it holds; empty when it holds none
    StagingFile file;       // kept open: it locks the file against other processes
    int readers = 0;
  };

  bool rewrite(File& file, const std::uint8_t* bytes, std::size_t count);
  std::optional<std::size_t> add_file(const std::uint8_t* bytes, std::size_t count);
  bool name_in_use(const std::string& file_name) const;

  std::shared_ptr<StagingFolder> folder_;
  std::vector<File> files_;
};

// One image's hold on a staging file: while it lasts the file is not rewritten.
class StagingLease {
 public:
  StagingLease() = default;
  StagingLease(StagingArea& area, std::size_t file);
  StagingLease(const StagingLease&) = delete;
  StagingLease& operator=(const StagingLease&) = delete;
  StagingLease& operator=(StagingLease&& other) noexcept;
  ~StagingLease();

 private:
  StagingArea* area_ = nullptr;
  std::size_t file_ = 0;
};
