// Replays files through a fuzz target when libFuzzer is not linked, so that the
// corpus and the regression inputs run as ordinary tests.
//
// Usage: <target> PATH... (files, or folders whose files are replayed in name order).
// Inputs found under a folder named "regressions" once broke a target. Each has
// a pinned outcome: refused (a library exception or the target's size cap),
// or, when its name begins with "accepted-", decoded (inputs that were valid
// but once crashed or broke one of the target's checks).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> inputs_under(const fs::path& path) {
  std::vector<fs::path> files;
  if (fs::is_directory(path)) {
    for (const auto& entry : fs::recursive_directory_iterator(path)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
  } else {
    files.push_back(path);
  }
  return files;
}

bool must_be_accepted(const fs::path& path) {
  return path.filename().string().rfind("accepted-", 0) == 0;
}

bool is_regression_input(const fs::path& path) {
  for (const auto& part : path) {
    if (part == "regressions") return true;
  }
  return false;
}

bool read_whole_file(const fs::path& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PATH...\n", argv[0]);
    return 2;
  }
  int replayed = 0, refused = 0, failures = 0;
  for (int i = 1; i < argc; ++i) {
    if (!fs::exists(argv[i])) {
      std::fprintf(stderr, "%s: no such file or folder\n", argv[i]);
      ++failures;
      continue;
    }
    for (const fs::path& input : inputs_under(argv[i])) {
      std::vector<uint8_t> bytes;
      if (!read_whole_file(input, bytes)) {
        std::fprintf(stderr, "%s: cannot read\n", input.c_str());
        ++failures;
        continue;
      }
      orvex_fuzz::last_outcome = orvex_fuzz::Outcome::kAccepted;
      LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
      ++replayed;
      const bool accepted = orvex_fuzz::last_outcome == orvex_fuzz::Outcome::kAccepted;
      if (!accepted) ++refused;
      if (is_regression_input(input) && accepted != must_be_accepted(input)) {
        std::fprintf(stderr, "%s: %s\n", input.c_str(),
                     accepted ? "a must-fail input was accepted" : "a valid input was refused");
        ++failures;
      }
    }
  }
  std::printf("%d inputs replayed, %d refused by the library or the caps, %d failures\n", replayed,
              refused, failures);
  return failures == 0 ? 0 : 1;
}
