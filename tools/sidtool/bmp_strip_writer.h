// A BMP file written strip by strip: the file header followed by the packed
// device-independent bitmap that the plug-in hands its host.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "tools/sidtool/strip_file_writer.h"

namespace Orvex::Sidtool {

// Bottom-up rows, each padded to 4 bytes with zeros; 24-bit for colour,
// 8-bit with a 256-entry grey palette for grey. Each strip's rows go straight
// to their place in the file.
class BmpStripWriter : public StripFileWriter {
 public:
  BmpStripWriter(const std::string& path, std::int32_t width, std::int32_t height, bool grey);
  ~BmpStripWriter() override;

  bool blue_first() const override { return true; }

  void write_rows(std::int32_t first_row, const std::uint8_t* rows, std::int32_t count,
                  std::int32_t row_bytes) override;
  void finish() override;

  // ((width * bit count + 31) / 32) * 4.
  static std::int64_t row_size(std::int32_t width, bool grey);

 private:
  void fail(const char* what);

  std::string path_;
  std::FILE* file_ = nullptr;
  std::int32_t height_;
  std::int64_t row_size_;
  std::int64_t pixels_offset_;
};

}  // namespace Orvex::Sidtool
