// Drives the plug-in's exports as a host does, on fuzzed bytes: a file source or a
// stream source fed in chunks, the information, the page decode at the chosen level
// and the close. Every answer must be one of the result codes, a failed decode hands
// over no bitmap, and a bitmap handed over holds exactly what its header describes.
//
// The last input byte chooses the source: bit 0 a stream, bits 1-3 the chunk size.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/plugin_host.h"
#include "platform/win32_bitmap.h"
#include "platform/win32_memory.h"

namespace {

// Decodes of more pixels than this are not asked for: they only cost time.
constexpr std::int64_t kMaxDecodedPixels = std::int64_t{4} << 20;
constexpr std::size_t kMaxInputBytes = std::size_t{4} << 20;

using orvex_fuzz::check;
using orvex_fuzz::is_result_code;

struct Stream {
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> buffer;
  std::uint32_t chunk;
  std::uint32_t delivered = 0;

  static std::int32_t IDP_CDECL read(std::uintptr_t value, std::uint32_t needed,
                                     std::uint32_t* available) {
    auto* self = reinterpret_cast<Stream*>(value);
    if (needed > self->bytes.size()) return 0;
    while (self->delivered < needed) {
      std::uint32_t step = std::min<std::uint32_t>(
          self->chunk, static_cast<std::uint32_t>(self->bytes.size()) - self->delivered);
      std::memcpy(self->buffer.data() + self->delivered, self->bytes.data() + self->delivered,
                  step);
      self->delivered += step;
    }
    *available = self->delivered;
    return 1;
  }
};

void decode_and_check(PlugInImage* image) {
  ImageInfo info{};
  std::int32_t result = IDP_GetImageInfo(image, &info);
  check(result == 0);
  check(info.format_tag == 0x00444953 && info.page_count == 1 && info.bits_per_sample == 8);
  check(info.width > 0 && info.height > 0);
  PageInfo page{};
  check(IDP_GetPageInfo(image, 1, &page) == -9);
  check(IDP_GetPageInfo(image, 0, &page) == 0);
  check(page.width == info.width && page.height == info.height);
  if (static_cast<std::int64_t>(info.width) * info.height > kMaxDecodedPixels) {
    orvex_fuzz::last_outcome = orvex_fuzz::Outcome::kSkippedByCap;
    return;
  }

  PageBitmap bitmap{};
  result = IDP_PageDecode(image, 0, &bitmap);
  check(is_result_code(result) && result != -3 && result != -4 && result != -9);
  check(bitmap.reserved_8 == 0);
  if (result != 0) {
    check(bitmap.bitmap == nullptr);
    orvex_fuzz::last_outcome = orvex_fuzz::Outcome::kRejected;
    return;
  }
  check(bitmap.bitmap != nullptr);
  const auto* block = static_cast<const std::uint8_t*>(GlobalLock(bitmap.bitmap));
  BITMAPINFOHEADER header{};
  std::memcpy(&header, block, sizeof header);
  check(header.biWidth == info.width && header.biHeight == info.height);
  // A grey picture is known as such once decoded.
  ImageInfo after{};
  check(IDP_GetImageInfo(image, &after) == 0);
  check(header.biBitCount == (after.samples_per_pixel == 1 ? 8 : 24));
  std::size_t row_size =
      (static_cast<std::size_t>(header.biWidth) * header.biBitCount + 31) / 32 * 4;
  std::size_t palette = header.biBitCount == 8 ? 1024 : 0;
  check(GlobalSize(bitmap.bitmap) == 40 + palette + row_size * header.biHeight);
  GlobalUnlock(bitmap.bitmap);
  check(GlobalFree(bitmap.bitmap) == nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  orvex_fuzz::initialise_plugin_once();
  orvex_fuzz::last_outcome = orvex_fuzz::Outcome::kAccepted;
  if (size < 1 || size > kMaxInputBytes) {
    orvex_fuzz::last_outcome = orvex_fuzz::Outcome::kSkippedByCap;
    return 0;
  }
  const std::uint8_t options = data[size - 1];
  const std::size_t image_size = size - 1;
  const bool as_stream = options & 1;
  static const std::uint32_t kChunks[8] = {1, 7, 64, 500, 4096, 65536, 1u << 20, 1u << 30};

  static orvex_fuzz::StagingFile file;
  static unsigned serial = 0;
  std::string stream_name = "fuzz stream " + std::to_string(serial++);
  std::vector<std::uint8_t> head(std::max<std::size_t>(image_size, 4), 0);
  std::memcpy(head.data(), data, image_size);
  Stream stream{std::vector<std::uint8_t>(data, data + image_size),
                std::vector<std::uint8_t>(image_size), kChunks[(options >> 1) & 7]};

  ImageSource source{};
  if (as_stream) {
    source.kind = 1;
    source.name = stream_name.c_str();
    source.buffer = stream.buffer.data();
    source.size = static_cast<std::uint32_t>(image_size);
    source.read = &Stream::read;
    source.read_value = reinterpret_cast<std::uintptr_t>(&stream);
  } else {
    if (!file.write(data, image_size)) return 0;
    source.kind = 0;
    source.name = file.path().c_str();
    source.buffer = head.data();
  }

  PlugInImage* image = nullptr;
  std::int32_t result = IDP_OpenImage(&source, &image);
  check(result == 0 || result == -1 || result == -6);
  check((result == 0) == (image != nullptr));
  if (result != 0) {
    orvex_fuzz::last_outcome = orvex_fuzz::Outcome::kRejected;
    return 0;
  }
  decode_and_check(image);
  check(IDP_CloseImage(image) == 0);
  return 0;
}
