// PNG, PPM and PGM output through the tools' image-file writers, fed from the
// rows of the decoding buffer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tools/imageio/strip_writer.h"
#include "tools/sidtool/strip_file_writer.h"

namespace Orvex::Sidtool {

// Passes the buffer's red-green-blue (or grey), 4-byte-aligned rows to the
// image-file writers, which take that order.
class ImageFileStripWriter : public StripFileWriter {
 public:
  ImageFileStripWriter(const std::string& path, std::int32_t width, std::int32_t height, bool grey);

  bool blue_first() const override { return false; }

  void write_rows(std::int32_t first_row, const std::uint8_t* rows, std::int32_t count,
                  std::int32_t row_bytes) override;
  void finish() override;

 private:
  std::unique_ptr<ImageIO::StripWriter> file_;
  std::int32_t next_row_ = 0;
};

}  // namespace Orvex::Sidtool
