// Helpers shared by the fuzz targets and the replay driver (header only: every
// .cpp of this folder is a target of its own).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

namespace orvex_fuzz {

// What the last input came to. The replay driver reads it so that the inputs of
// the regression folders can be held to "rejected with a clear error".
enum class Outcome { kAccepted, kRejected, kSkippedByCap };

inline Outcome last_outcome = Outcome::kAccepted;

// The library opens images by path, so a whole-file target stages its input in a
// file of its own process (parallel fuzzing jobs must not share one).
class StagingFile {
 public:
  StagingFile() {
    const char* folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    path_ = std::string(folder) + "/orvex_fuzz_" + std::to_string(getpid()) + ".sid";
  }
  ~StagingFile() { std::remove(path_.c_str()); }
  StagingFile(const StagingFile&) = delete;
  StagingFile& operator=(const StagingFile&) = delete;

  // Replaces the file's content; false when it cannot be written.
  bool write(const uint8_t* data, size_t size) {
    FILE* file = std::fopen(path_.c_str(), "wb");
    if (!file) return false;
    const bool complete = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && complete;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace orvex_fuzz
