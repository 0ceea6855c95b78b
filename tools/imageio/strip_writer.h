// Writes a picture strip by strip, so that a decoder never holds the whole picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "encoder/colour_planes.h"

namespace Orvex::ImageIO {

enum class ImageFormat { kPng, kJpeg, kPnm, kBmp };

// The format that a file name asks for: .png, .jpg/.jpeg, .ppm/.pgm/.pnm/.pam, .bmp
// (any case). Throws for other names.
ImageFormat format_from_name(const std::string& path);

class StripWriter {
 public:
  virtual ~StripWriter() = default;
  // Appends `count` rows, top row first, each row_stride bytes after the last, each
  // holding width x samples bytes of interleaved samples.
  virtual void write_rows(const std::uint8_t* rows, int count, std::size_t row_stride) = 0;
  // Completes the file; an error if fewer rows than the height were written.
  virtual void finish() = 0;
};

// Opens a writer for a width x height picture at path, in the format of its name.
// PNG takes grey and RGB, BMP grey (8-bit, grey palette) and RGB (24-bit), PNM
// grey (P5), RGB (P6) and CMYK (PAM with tuple type CMYK). JPEG is read only.
std::unique_ptr<StripWriter> open_strip_writer(const std::string& path, int width, int height,
                                               PixelModel model);

}  // namespace Orvex::ImageIO
