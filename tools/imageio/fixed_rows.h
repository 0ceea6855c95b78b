// Files whose rows have fixed places (BMP, PNM): a header, then rows of one
// size, top down or bottom up (internal).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/imageio/strip_writer.h"

namespace Orvex::ImageIO {

struct FixedRows {
  std::vector<std::uint8_t> header;
  int width = 0;
  int height = 0;
  int samples = 1;
  // Bytes of a row in the file, its padding included.
  std::int64_t row_bytes = 0;
  // Rows stored from the bottom of the picture up (BMP).
  bool bottom_up = false;
  // Colour stored blue, green, red (BMP).
  bool blue_first = false;
};

// Creates the file and writes its header. A regular file is sized whole and
// takes each strip with positioned writes, in any order and from several
// threads at once; a pipe or a device (and every file on Windows) takes the
// strips in order through the C library's stream.
std::unique_ptr<StripWriter> open_fixed_rows_writer(const std::string& path, const FixedRows& file,
                                                    const StripWriterOptions& options);

}  // namespace Orvex::ImageIO
