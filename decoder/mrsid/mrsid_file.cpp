// The handle that a caller opens on a MrSID file: it shares the opened image
// with every navigator built from it.
#include "decoder/mrsid/mrsid_file.h"

#include "decoder/foundation/null_pointer_exception.h"
#include "decoder/mrsid/mrsid_image_file.h"

namespace Orvex {

MrSIDFile::MrSIDFile(const FileSpecification& file, std::int32_t open_mode,
                     RandomAccessFile::Access access)
    : image_(new MrSIDImageFile(file, open_mode, access)) {}

MrSIDFile::~MrSIDFile() = default;

MrSIDImage& MrSIDFile::picture() const {
  MrSIDImage* image = image_.get();
  if (!image) throw NullPointerException();
  return *image;
}

}  // namespace Orvex
