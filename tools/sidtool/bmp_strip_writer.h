// A BMP file written strip by strip: the file header followed by the packed
// device-independent bitmap that the plug-in hands its host.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/sidtool/strip_file_writer.h"

namespace Orvex::Sidtool {

// Bottom-up rows, each padded to 4 bytes with zeros; 24-bit for colour,
// 8-bit with a 256-entry grey palette for grey. Each strip's rows go straight
// to their place in the file, from any thread (PositionedStripWriter).
// Throws std::runtime_error when the picture is too large for a BMP file or
// the file cannot be created.
std::unique_ptr<StripFileWriter> open_bmp_strip_writer(const std::string& path, std::int32_t width,
                                                       std::int32_t height, bool grey);

// ((width * bit count + 31) / 32) * 4.
std::int64_t bmp_row_size(std::int32_t width, bool grey);

// The 14-byte file header, the 40-byte BITMAPINFOHEADER and, for grey, the palette.
std::vector<std::uint8_t> bmp_header(std::int32_t width, std::int32_t height, bool grey);

}  // namespace Orvex::Sidtool
