// One opened MrSID file, shared by a dataset and its overviews.
#pragma once

#include <memory>
#include <string>

#include "decoder/mrsid/mrsid_file.h"
#include "gdal/region_decoder.h"

namespace Orvex::Gdal {

class OpenedImage {
 public:
  // Opens the file at path; a GDAL virtual file (/vsimem/, /vsizip/, ...) is
  // first copied into a temporary file, since the library reads by path (and
  // so is a world file beside it).
  // Throws the library's exceptions, and IOException when staging fails.
  // threads: what the decoder's large reads decode on (RegionDecoder).
  explicit OpenedImage(const std::string& path, int threads = 1);
  ~OpenedImage();
  OpenedImage(const OpenedImage&) = delete;
  OpenedImage& operator=(const OpenedImage&) = delete;

  MrSIDImage& image() const { return *file_->image(); }
  const RegionDecoder& decoder() const { return *decoder_; }

 private:
  // Copies the virtual file (and its world file) into temporary files.
  void stage(const std::string& path);
  void remove_staged();

  std::string staged_;        // the temporary copy of a virtual file, removed on close
  std::string staged_world_;  // and of its world file
  std::unique_ptr<MrSIDFile> file_;
  std::unique_ptr<RegionDecoder> decoder_;
};

// Whether GDAL's virtual file system, not the operating system, holds path.
bool is_virtual_path(const std::string& path);

}  // namespace Orvex::Gdal
