// PNG, PPM and PGM output through the tools' image-file writers, fed from the
// rows of the decoding buffer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/imageio/strip_writer.h"
#include "tools/sidtool/strip_file_writer.h"

namespace Orvex::Sidtool {

// Turns the buffer's blue-green-red, 4-byte-aligned rows into the red-green-
// blue rows that the image-file writers take (grey rows pass unchanged).
class ImageFileStripWriter : public StripFileWriter {
 public:
  ImageFileStripWriter(const std::string& path, std::int32_t width, std::int32_t height, bool grey);

  void write_rows(std::int32_t first_row, const std::uint8_t* rows, std::int32_t count,
                  std::int32_t row_bytes) override;
  void finish() override;

 private:
  std::unique_ptr<ImageIO::StripWriter> file_;
  std::int32_t width_;
  bool grey_;
  std::int32_t next_row_ = 0;
  std::vector<std::uint8_t> rgb_rows_;
};

}  // namespace Orvex::Sidtool
