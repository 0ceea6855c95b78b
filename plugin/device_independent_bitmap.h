// The packed bottom-up device-independent bitmap that a page decode hands the host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// Header, a 256-entry grey palette for 8-bit bitmaps, then the rows from the
// bottom of the picture up, each padded to a multiple of 4 bytes.
struct BitmapLayout {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t bit_count = 0;  // 24 for colour, 8 for grey
  std::size_t row_size = 0;
  std::size_t palette_size = 0;
  std::size_t pixel_offset = 0;  // header and palette
  std::size_t pixel_bytes = 0;   // row_size * height
  std::size_t block_size = 0;
};

inline constexpr std::size_t kBitmapHeaderSize = 40;
inline constexpr std::size_t kGreyPaletteSize = 256 * 4;

// None when the picture's memory cannot be described: a negative side, or
// pixel bytes beyond what a 32-bit signed count (the library's image buffer)
// or this process's address space can hold.
std::optional<BitmapLayout> bitmap_layout(std::int32_t width, std::int32_t height, bool grey);

// Writes the header and, for 8-bit bitmaps, the palette at the block's start.
void write_bitmap_header(std::uint8_t* block, const BitmapLayout& layout);

// The pixel rows of the block, decoded there top row first, put in the
// bitmap's order (top row last) in place: the picture is never held twice.
void turn_rows_bottom_up(std::uint8_t* block, const BitmapLayout& layout);
