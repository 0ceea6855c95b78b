// The packed bottom-up device-independent bitmap: layout, header, palette, rows.
#include "plugin/device_independent_bitmap.h"

#include <algorithm>
#include <cstring>

#include "platform/win32_bitmap.h"

// Works out the layout of a packed bitmap, writes its header and palette, and reverses its rows.
// bitmap_layout must succeed first: the other two functions take its sizes and offsets without
// checking them against the block. Rows are decoded at pixel_offset before turn_rows_bottom_up
// swaps them; a second call would undo the first.
std::optional<BitmapLayout> bitmap_layout(std::int32_t width, std::int32_t height, bool grey) {
  if (width < 0 || height < 0) return std::nullopt;
  BitmapLayout layout;
  layout.width = width;
  layout.height = height;
  layout.bit_count = grey ? 8 : 24;
  // Rounds the bits up to whole 32-bit words: 5 colour pixels are 120 bits, (120 + 31) / 32 = 4
  // words, so 16 bytes. The 64-bit arithmetic cannot overflow before the limit is tested.
  std::uint64_t row_size =
      (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(layout.bit_count) + 31) / 32 *
      4;
  std::uint64_t pixel_bytes = row_size * static_cast<std::uint64_t>(height);
  if (pixel_bytes > INT32_MAX) return std::nullopt;
  layout.row_size = static_cast<std::size_t>(row_size);
  layout.pixel_bytes = static_cast<std::size_t>(pixel_bytes);
  layout.palette_size = grey ? kGreyPaletteSize : 0;
  layout.pixel_offset = kBitmapHeaderSize + layout.palette_size;
  if (layout.pixel_bytes > SIZE_MAX - layout.pixel_offset) return std::nullopt;
  layout.block_size = layout.pixel_offset + layout.pixel_bytes;
  return layout;
}

void write_bitmap_header(std::uint8_t* block, const BitmapLayout& layout) {
  BITMAPINFOHEADER header{};
  header.biSize = kBitmapHeaderSize;
  header.biWidth = layout.width;
  header.biHeight = layout.height;
  header.biPlanes = 1;
  header.biBitCount = static_cast<WORD>(layout.bit_count);
  header.biCompression = BI_RGB;
  std::memcpy(block, &header, sizeof header);
  // Grey gives 1024 / 4 = 256 entries, entry i being grey level i; colour has none and skips the
  // loop.
  for (std::size_t i = 0; i < layout.palette_size / 4; ++i) {
    RGBQUAD entry{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    std::memcpy(block + kBitmapHeaderSize + i * 4, &entry, sizeof entry);
  }
}

void turn_rows_bottom_up(std::uint8_t* block, const BitmapLayout& layout) {
  std::uint8_t* pixels = block + layout.pixel_offset;
  // With height 5, rows 0 and 4, then 1 and 3 are swapped and row 2 stays. Height 0 starts with
  // bottom at -1, so nothing is touched.
  for (std::int32_t top = 0, bottom = layout.height - 1; top < bottom; ++top, --bottom) {
    std::uint8_t* upper = pixels + static_cast<std::size_t>(top) * layout.row_size;
    std::swap_ranges(upper, upper + layout.row_size,
                     pixels + static_cast<std::size_t>(bottom) * layout.row_size);
  }
}
