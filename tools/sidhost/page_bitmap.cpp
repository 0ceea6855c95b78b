// .bmp files from packed device-independent bitmaps.
#include "tools/sidhost/page_bitmap.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "platform/win32_bitmap.h"
#include "tools/imageio/bmp_file.h"

// Checks a packed bitmap block and writes it out as a .bmp file. summarize_dib turns the header
// into sizes and proves that the block is long enough for them. write_bmp_file receives no block
// length, so it relies on a summary made from the same block. It compares the header and palette
// with those of the file before opening the writer, then feeds the rows in reverse order.
DibSummary summarize_dib(const std::uint8_t* block, std::size_t block_size) {
  BITMAPINFOHEADER header{};
  if (block == nullptr || block_size < sizeof header) {
    throw std::runtime_error("the bitmap block is smaller than its header");
  }
  // Copying the header out means the block need not be aligned for BITMAPINFOHEADER.
  std::memcpy(&header, block, sizeof header);
  // A negative height would mean top-down rows, and the casts to unsigned below need values of
  // zero or more.
  if (header.biSize != sizeof header || header.biPlanes != 1 || header.biCompression != BI_RGB ||
      (header.biBitCount != 8 && header.biBitCount != 24) || header.biWidth < 0 ||
      header.biHeight < 0) {
    throw std::runtime_error("the bitmap header is not a 24-bit or 8-bit bottom-up BI_RGB one");
  }
  DibSummary dib{};
  dib.width = header.biWidth;
  dib.height = header.biHeight;
  dib.bit_count = header.biBitCount;
  // Rows are padded to whole 32-bit words: 5 pixels at 24 bits are 120 bits, and (120 + 31) / 32 *
  // 4 gives 16 bytes.
  std::uint64_t row_size =
      (static_cast<std::uint64_t>(dib.width) * static_cast<std::uint64_t>(dib.bit_count) + 31) /
      32 * 4;
  dib.row_size = static_cast<std::size_t>(row_size);
  dib.palette_size = dib.bit_count == 8 ? 256 * 4 : 0;
  // Summed in 64 bits, which even the largest 32-bit width and height cannot overflow, so the
  // comparison with block_size holds.
  std::uint64_t size =
      sizeof header + dib.palette_size + row_size * static_cast<std::uint64_t>(dib.height);
  if (size > block_size) {
    throw std::runtime_error("the bitmap block is smaller than the bitmap its header describes");
  }
  dib.size = static_cast<std::size_t>(size);
  return dib;
}

void write_bmp_file(const std::string& path, const std::uint8_t* block, const DibSummary& dib) {
  const Orvex::PixelModel model =
      dib.bit_count == 8 ? Orvex::PixelModel::kGrey : Orvex::PixelModel::kRgb;
  const std::vector<std::uint8_t> headers =
      Orvex::ImageIO::bmp_header(dib.width, dib.height, model);
  const std::size_t file_header_bytes = sizeof(BITMAPFILEHEADER);
  // The block starts at the info header, so the 14 bytes of the file header are skipped in the
  // comparison.
  if (!std::equal(headers.begin() + file_header_bytes, headers.end(), block)) {
    throw std::runtime_error(
        "the bitmap's header or palette differs from those of a .bmp file of its size");
  }
  Orvex::ImageIO::StripWriterOptions options;
  options.blue_first = true;
  const auto writer = Orvex::ImageIO::open_bmp_writer(path, dib.width, dib.height, model, options);
  // The block holds the rows bottom-up; the writer takes them from the top.
  const std::uint8_t* bottom_row = block + headers.size() - file_header_bytes;
  for (std::int32_t y = 0; y < dib.height; ++y) {
    // With a height of 3, y = 0 takes the block's row 2 and y = 2 its row 0.
    const std::uint8_t* row =
        bottom_row + static_cast<std::size_t>(dib.height - 1 - y) * dib.row_size;
    writer->write_rows(y, row, 1, static_cast<std::int32_t>(dib.row_size));
  }
  writer->finish();
}
