// BMP files in the form of the plug-in's bitmaps: the 14-byte file header, a
// 40-byte BITMAPINFOHEADER with only its size, the picture's size, the planes
// and the bit count set, for grey the 256-entry grey palette, then the rows
// from the bottom of the picture up, each padded to 4 bytes with zeros:
// 24-bit blue, green, red for colour, 8-bit for grey.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/imageio/strip_writer.h"

namespace Orvex::ImageIO {

// ((width * bit count + 31) / 32) * 4.
std::int64_t bmp_row_bytes(int width, PixelModel model);

// The file header, the info header and, for grey, the palette. Throws
// Orvex::Exception for CMYK and for a file larger than 2^31 - 1 bytes.
std::vector<std::uint8_t> bmp_header(int width, int height, PixelModel model);

// Writes a grey or colour picture at path (see StripWriter); rows given blue
// first are written without reordering.
std::unique_ptr<StripWriter> open_bmp_writer(const std::string& path, int width, int height,
                                             PixelModel model, const StripWriterOptions& options);

}  // namespace Orvex::ImageIO
