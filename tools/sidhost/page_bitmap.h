// The plug-in's packed device-independent bitmap, checked and written as a .bmp file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct DibSummary {
  std::int32_t width;
  std::int32_t height;
  std::int32_t bit_count;
  std::size_t row_size;
  std::size_t palette_size;
  std::size_t size;  // header, palette and rows
};

// Checks the header against the block's size; throws std::runtime_error for a
// block that does not hold the bitmap its header describes.
DibSummary summarize_dib(const std::uint8_t* block, std::size_t block_size);

// The block's rows through the tools' BMP writer, whose file holds the block
// unchanged after its file header: throws std::runtime_error when the block's
// header or palette differ from those of that file, and Orvex::Exception when
// the file cannot be written.
void write_bmp_file(const std::string& path, const std::uint8_t* block, const DibSummary& dib);
