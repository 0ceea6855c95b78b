// The handle that a caller opens on a MrSID file: it shares the opened image
// with every navigator built from it.
#pragma once

#include <cstdint>

#include "decoder/foundation/counted_pointer.h"
#include "decoder/foundation/dimension.h"
#include "decoder/foundation/file_specification.h"
#include "decoder/foundation/random_access_file.h"
#include "decoder/image/color_space.h"
#include "decoder/image/pixel.h"
#include "decoder/mrsid/mrsid_image.h"

namespace Orvex {

class MrSIDFile {
 public:
  // Opens a MrSIDImageFile in open_mode (the plug-in passes 0), reading the
  // file as `access` says. A failing open throws and leaves nothing allocated.
  explicit MrSIDFile(const FileSpecification& file, std::int32_t open_mode = 0,
                     RandomAccessFile::Access access = RandomAccessFile::Access::kPositionedReads);
  virtual ~MrSIDFile();
  MrSIDFile(const MrSIDFile&) = delete;
  MrSIDFile& operator=(const MrSIDFile&) = delete;

  std::int32_t level_count() const { return picture().level_count(); }
  _dimension<int> size_at_level(std::int32_t level) const { return picture().size_at_level(level); }
  ColorSpace color_scheme() const { return picture().color_scheme(); }
  Pixel default_pixel() const { return picture().default_pixel(); }

  // The shared handle from which navigators are built.
  const CountedPointer<MrSIDImage>& image() const { return image_; }

 private:
  // Throws NullPointerException when the handle is empty.
  MrSIDImage& picture() const;

  CountedPointer<MrSIDImage> image_;
};

}  // namespace Orvex
