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

// Copies the virtual file into a new temporary file and names it.
std::string stage(const std::string& path) {
  const std::string staged = new_temporary_file();
  VSILFILE* in = VSIFOpenL(path.c_str(), "rb");
  if (!in) {
    VSIUnlink(staged.c_str());
    throw IOException(path.c_str(), IOException::KIND_OPEN);
  }
  VSILFILE* out = VSIFOpenL(staged.c_str(), "wb");
  if (!out) {
    VSIFCloseL(in);
    VSIUnlink(staged.c_str());
    throw IOException(staged.c_str(), IOException::KIND_OPEN);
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
  if (VSIFCloseL(out) != 0) ok = false;
  if (!ok) {
    VSIUnlink(staged.c_str());
    throw IOException(staged.c_str(), IOException::KIND_WRITE);
  }
  return staged;
}

}  // namespace

bool is_virtual_path(const std::string& path) { return path.rfind("/vsi", 0) == 0; }

OpenedImage::OpenedImage(const std::string& path) {
  if (is_virtual_path(path)) staged_ = stage(path);
  try {
    const std::string& local = staged_.empty() ? path : staged_;
    file_ = std::make_unique<MrSIDFile>(FileSpecification(local.c_str()), 0);
    decoder_ = std::make_unique<RegionDecoder>(file_->image());
  } catch (...) {
    if (!staged_.empty()) VSIUnlink(staged_.c_str());
    throw;
  }
}

OpenedImage::~OpenedImage() {
  decoder_.reset();
  file_.reset();
  if (!staged_.empty()) VSIUnlink(staged_.c_str());
}

}  // namespace Orvex::Gdal
