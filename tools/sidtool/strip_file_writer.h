// Writes a decoded picture to an image file strip by strip, as the decode
// finishes each strip, so that the picture never has to be whole in memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "decoder/image/strip_sink.h"

namespace Orvex::Sidtool {

// Rows arrive in the layout of the decoding buffer: three bytes per pixel for
// colour, in the order that blue_first() asks for (one grey byte for grey),
// rows padded to a multiple of 4 bytes.
class StripFileWriter : public StripSink {
 public:
  // Whether colour pixels come blue, green, red (as a bitmap stores them)
  // rather than red, green, blue; the decode converts straight into that order.
  virtual bool blue_first() const = 0;
  // write_rows(): strips arrive in order from the top, unless the writer
  // says otherwise.
  // Completes the file; throws std::runtime_error when it could not be written.
  virtual void finish() = 0;
};

// Picks the format by the path's extension: .bmp, .png, .ppm or .pgm (any
// case); grey tells the layout of the rows (see output_is_grey). Throws
// std::runtime_error with a message for the user.
std::unique_ptr<StripFileWriter> create_strip_file_writer(const std::string& path,
                                                          std::int32_t width, std::int32_t height,
                                                          bool grey);

// A writer that takes strips in any order and from several threads at once
// (BMP, PPM, PGM: rows at fixed places); null for a format written as one
// stream (PNG). The bytes equal those of create_strip_file_writer's.
std::unique_ptr<StripFileWriter> create_any_order_strip_file_writer(const std::string& path,
                                                                    std::int32_t width,
                                                                    std::int32_t height, bool grey);

// Whether the rows for this file are grey: always for .pgm, never for .ppm,
// otherwise as the picture is.
bool output_is_grey(const std::string& path, bool picture_is_grey);

// True when the path names one of the formats above.
bool is_supported_output(const std::string& path);

}  // namespace Orvex::Sidtool
