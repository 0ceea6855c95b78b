// BMP output: the 14-byte file header, the 40-byte BITMAPINFOHEADER, the grey
// palette, then rows from the bottom of the picture up.
#include "tools/sidtool/bmp_strip_writer.h"

#include <stdexcept>

#include "tools/sidtool/positioned_strip_writer.h"

namespace Orvex::Sidtool {
namespace {

constexpr std::int64_t kFileHeaderBytes = 14;
constexpr std::int64_t kInfoHeaderBytes = 40;
constexpr std::int64_t kGreyPaletteBytes = 256 * 4;

// Low byte first, as BMP stores its numbers: 0x1234 becomes 34 12.
void put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

}  // namespace

std::int64_t bmp_row_size(std::int32_t width, bool grey) {
  const std::int64_t bits = grey ? 8 : 24;
  // A grey row of 5 pixels has 40 bits and takes 8 bytes; a colour row of 3 has 72 bits and takes
  // 12.
  return (std::int64_t{width} * bits + 31) / 32 * 4;
}

std::vector<std::uint8_t> bmp_header(std::int32_t width, std::int32_t height, bool grey) {
  // This comes to 54 for colour and 1078 for grey.
  const std::int64_t pixels_offset =
      kFileHeaderBytes + kInfoHeaderBytes + (grey ? kGreyPaletteBytes : 0);
  const std::int64_t file_size = pixels_offset + bmp_row_size(width, grey) * height;
  // Checked in 64 bits before the size is narrowed for the header: a 30000 by 30000 colour picture
  // needs 2,700,000,054 bytes and is refused.
  if (file_size > INT32_MAX) {
    throw std::runtime_error("the picture is too large for a BMP file (" +
                             std::to_string(file_size) + " bytes)");
  }
  std::vector<std::uint8_t> header;
  header.push_back('B');
  header.push_back('M');
  put32(header, static_cast<std::uint32_t>(file_size));
  // The two reserved 16-bit fields, written as one zero.
  put32(header, 0);
  put32(header, static_cast<std::uint32_t>(pixels_offset));
  // The device-independent bitmap exactly as the plug-in builds it.
  put32(header, kInfoHeaderBytes);
  put32(header, static_cast<std::uint32_t>(width));
  // A positive height tells readers that the rows run from the bottom up.
  put32(header, static_cast<std::uint32_t>(height));
  put16(header, 1);
  put16(header, grey ? 8 : 24);
  // The fields so far fill 16 bytes of the info header, and these six bring it to 40. Zero means
  // BI_RGB for the compression and, for the colours used, the full palette of the bit depth.
  for (int field = 0; field < 6; ++field) put32(header, 0);
  if (grey) {
    // Each entry is blue, green, red and a zero byte: 128 is stored as 80 80 80 00.
    for (std::uint32_t i = 0; i < 256; ++i) put32(header, i | i << 8 | i << 16);
  }
  return header;
}

std::unique_ptr<StripFileWriter> open_bmp_strip_writer(const std::string& path, std::int32_t width,
                                                       std::int32_t height, bool grey) {
  const RowPlacement placement{height, bmp_row_size(width, grey), true};
  // bmp_header runs before the writer is constructed, so a picture that is too large throws before
  // the writer gets the path.
  return std::make_unique<PositionedStripWriter>(path, bmp_header(width, height, grey), placement,
                                                 true);
}

}  // namespace Orvex::Sidtool
