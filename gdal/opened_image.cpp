#include "gdal/opened_image.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include <cpl_conv.h>
#include <cpl_vsi.h>

#include "decoder/foundation/file_specification.h"
#include "decoder/foundation/io_exception.h"

namespace Orvex::Gdal {
namespace {

// A new empty file in the system's temporary folder (TMPDIR), named uniquely.
std::string new_temporary_file() {
  std::string name = (std::filesystem::temp_directory_path() / "orvex_sid_XXXXXX").string();
  const int descriptor = mkstemp(name.data());
  if (descriptor < 0) throw IOException(name.c_str(), IOException::KIND_OPEN);
  close(descriptor);
  return name;
}

// Copies the virtual file from into the local file to; false when that fails.
bool copy_file(const std::string& from, const std::string& to) {
  VSILFILE* in = VSIFOpenL(from.c_str(), "rb");
  if (!in) return false;
  VSILFILE* out = VSIFOpenL(to.c_str(), "wb");
  if (!out) {
    VSIFCloseL(in);
    return false;
  }
  bool ok = true;
  char chunk[1 << 16];
  for (;;) {
    const size_t n = VSIFReadL(chunk, 1, sizeof chunk, in);
    if (n == 0) break;
    if (VSIFWriteL(chunk, 1, n, out) != n) {
      ok = false;
      break;
    }
  }
  VSIFCloseL(in);
  return VSIFCloseL(out) == 0 && ok;
}

// The world file that the library looks for beside a file.
std::string world_file_of(const std::string& path) {
  return CPLResetExtension(path.c_str(), "SDW");
}

}  // namespace

void OpenedImage::stage(const std::string& path) {
  staged_ = new_temporary_file();
  if (!copy_file(path, staged_)) {
    remove_staged();
    throw IOException(path.c_str(), IOException::KIND_READ);
  }
  // A world file beside the virtual file goes beside the copy.
  const std::string world = world_file_of(path);
  VSIStatBufL stat;
  if (VSIStatL(world.c_str(), &stat) == 0) {
    staged_world_ = world_file_of(staged_);
    if (!copy_file(world, staged_world_)) {
      remove_staged();
      throw IOException(world.c_str(), IOException::KIND_READ);
    }
  }
}

void OpenedImage::remove_staged() {
  for (std::string* staged : {&staged_, &staged_world_}) {
    if (!staged->empty()) VSIUnlink(staged->c_str());
    staged->clear();
  }
}

bool is_virtual_path(const std::string& path) { return path.rfind("/vsi", 0) == 0; }

OpenedImage::OpenedImage(const std::string& path, int threads) {
  if (is_virtual_path(path)) stage(path);
  try {
    const std::string& local = staged_.empty() ? path : staged_;
    file_ = std::make_unique<MrSIDFile>(FileSpecification(local.c_str()), 0);
    decoder_ = std::make_unique<RegionDecoder>(file_->image(), threads);
  } catch (...) {
    remove_staged();
    throw;
  }
}

OpenedImage::~OpenedImage() {
  decoder_.reset();
  file_.reset();
  remove_staged();
}

}  // namespace Orvex::Gdal
