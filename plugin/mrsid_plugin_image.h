// The image object behind a host's image handle: source, level choice, information, decode.
#pragma once

#include <cstdint>
#include <memory>

#include "decoder/foundation/dimension.h"
#include "plugin/host_abi.h"
#include "plugin/staging_area.h"

namespace Orvex {
class MrSIDFile;
class MrSIDNavigator;
}  // namespace Orvex

class MrSIDPlugInImage : public PlugInImage {
 public:
  // Registers the colour transformers the decode needs.
  explicit MrSIDPlugInImage(const ImageSource& source);
  ~MrSIDPlugInImage() override;

  // Computes the information on the first call: stages a stream source, opens
  // the file and chooses the level. 0, -6 for a source that is no MrSID
  // image, -1 for an exhausted resource; library failures are thrown.
  std::int32_t GetImageInfo(ImageInfo* out) override;
  std::int32_t GetPageInfo(std::int32_t page, PageInfo* out) override;
  // Every page number decodes the one picture. Failures store a null handle;
  // library failures are thrown after that.
  std::int32_t PageDecode(std::int32_t page, PageBitmap* out) override;
  std::int32_t PageDecodeStep(std::int32_t step) override;
  std::int32_t PageDecodeStop() override;

  std::int32_t level() const { return level_; }

 private:
  std::int32_t compute_information();
  // The path the library opens, or a result code when the source is refused.
  std::int32_t locate_file(std::string* path);
  std::int32_t stage_stream(std::string* path);
  std::int32_t decode_into(PageBitmap* out);

  bool info_ready_ = false;
  PageInfo page_{};
  std::unique_ptr<Orvex::MrSIDFile> file_;
  // Exists only during a decode.
  std::unique_ptr<Orvex::MrSIDNavigator> navigator_;
  Orvex::_dimension<std::int32_t> level_size_;
  std::int32_t level_ = 0;
  StagingLease staging_lease_;
};

// Opens the image under PlugInLock. On failure returns null and stores the
// result code (-6, or -1 for an exhausted resource) in *result.
std::unique_ptr<MrSIDPlugInImage> open_mrsid_image(const ImageSource& source, std::int32_t* result);
