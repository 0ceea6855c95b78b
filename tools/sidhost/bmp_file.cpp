// .bmp files from packed device-independent bitmaps.
#include "tools/sidhost/bmp_file.h"

#include <cstring>
#include <fstream>
#include <stdexcept>

#include "platform/win32_bitmap.h"

// Checks a packed bitmap in memory and writes it to disk behind a file header. summarize_dib comes
// first: it throws unless the block holds the whole bitmap, and write_bmp_file then relies on its
// sizes without checking the block again. Header, colour table and rows already lie in file order,
// so the block goes out in one piece.
DibSummary summarize_dib(const std::uint8_t* block, std::size_t block_size) {
  BITMAPINFOHEADER header{};
  if (block == nullptr || block_size < sizeof header) {
    throw std::runtime_error("the bitmap block is smaller than its header");
  }
  std::memcpy(&header, block, sizeof header);
  if (header.biSize != sizeof header || header.biPlanes != 1 || header.biCompression != BI_RGB ||
      (header.biBitCount != 8 && header.biBitCount != 24) || header.biWidth < 0 ||
      header.biHeight < 0) {
    throw std::runtime_error("the bitmap header is not a 24-bit or 8-bit bottom-up BI_RGB one");
  }
  DibSummary dib{};
  dib.width = header.biWidth;
  dib.height = header.biHeight;
  dib.bit_count = header.biBitCount;
  // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, and (120 + 31) / 32 * 4 gives 16
  // bytes.
  std::uint64_t row_size =
      (static_cast<std::uint64_t>(dib.width) * static_cast<std::uint64_t>(dib.bit_count) + 31) /
      32 * 4;
  dib.row_size = static_cast<std::size_t>(row_size);
  dib.palette_size = dib.bit_count == 8 ? 256 * 4 : 0;
  std::uint64_t size =
      sizeof header + dib.palette_size + row_size * static_cast<std::uint64_t>(dib.height);
  if (size > block_size) {
    throw std::runtime_error("the bitmap block is smaller than the bitmap its header describes");
  }
  dib.size = static_cast<std::size_t>(size);
  return dib;
}

void write_bmp_file(const std::string& path, const std::uint8_t* block, const DibSummary& dib) {
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;  // "BM"
  // Subtracting on the limit's side keeps the test itself from wrapping.
  if (dib.size > UINT32_MAX - sizeof file)
    throw std::runtime_error("the bitmap is too large for a .bmp file");
  file.bfSize = static_cast<DWORD>(sizeof file + dib.size);
  // The pixels start at byte 54 for 24 bits and 1078 for 8 bits.
  file.bfOffBits = static_cast<DWORD>(sizeof file + sizeof(BITMAPINFOHEADER) + dib.palette_size);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(&file), sizeof file);
  out.write(reinterpret_cast<const char*>(block), static_cast<std::streamsize>(dib.size));
  // Closing flushes the buffer, so the test below also sees a late write error.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}
