// The page decode: the whole picture at the chosen level as a bottom-up bitmap.
#include <memory>

#include "decoder/database/mrsid_navigator.h"
#include "decoder/foundation/rectangle.h"
#include "decoder/image/image_buffer.h"
#include "decoder/mrsid/mrsid_file.h"
#include "plugin/device_independent_bitmap.h"
#include "plugin/module_state.h"
#include "plugin/mrsid_plugin_image.h"
#include "plugin/page_decode.h"

namespace {

// Owns a global memory block until it is handed to the host.
class GlobalBlock {
 public:
  // Zeroed, so that padding bytes and pixels no strip covers reach the host as
  // 0 rather than as old heap contents.
  explicit GlobalBlock(SIZE_T bytes) : handle_(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, bytes)) {}
  GlobalBlock(const GlobalBlock&) = delete;
  GlobalBlock& operator=(const GlobalBlock&) = delete;
  ~GlobalBlock() {
    if (handle_) GlobalFree(handle_);
  }
  HGLOBAL get() const { return handle_; }
  HGLOBAL release() {
    HGLOBAL handle = handle_;
    handle_ = nullptr;
    return handle;
  }

 private:
  HGLOBAL handle_;
};

}  // namespace

std::int32_t MrSIDPlugInImage::PageDecode(std::int32_t, PageBitmap* out) {
  PlugInLockGuard lock;
  out->bitmap = nullptr;
  out->reserved_8 = 0;
  try {
    std::int32_t result = decode_into(out);
    navigator_.reset();
    return result;
  } catch (...) {
    navigator_.reset();
    throw;
  }
}

std::int32_t MrSIDPlugInImage::decode_into(PageBitmap* out) {
  navigator_.reset();
  navigator_ = std::make_unique<Orvex::MrSIDNavigator>(file_->image());
  navigator_->set_level(level_);
  // Exactly the whole picture at this level: placing a size around the centre
  // carried down from the coarsest level would shift the view.
  navigator_->set_region(Orvex::_rectangle(level_size_));

  bool grey = file_->image()->num_bands() < 3;
  if (grey) page_.samples_per_pixel = 1;
  std::optional<BitmapLayout> layout = bitmap_layout(level_size_.width, level_size_.height, grey);
  if (!layout) return IDP_ERROR_NOT_INITIALIZED_OR_NO_MEMORY;

  GlobalBlock block(layout->block_size);
  if (!block.get()) return IDP_ERROR_NOT_INITIALIZED_OR_NO_MEMORY;
  auto* bits = static_cast<std::uint8_t*>(GlobalLock(block.get()));
  write_bitmap_header(bits, *layout);

  // The decode writes straight into the bitmap's rows, top row first, strip
  // by strip; they are then turned in place.
  Orvex::ImageBuffer buffer(page_buffer_layout(grey), bits + layout->pixel_offset);
  buffer.set_background(file_->default_pixel());
  navigator_->decode(buffer);
  turn_rows_bottom_up(bits, *layout);
  GlobalUnlock(block.get());
  out->bitmap = block.release();
  return IDP_OK;
}
