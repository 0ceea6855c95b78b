// A picture file whose rows have fixed places (BMP, PPM, PGM): each strip's
// rows are written at their offsets with one positioned write, so strips may
// arrive from several threads at once and in any order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/sidtool/strip_file_writer.h"

namespace Orvex::Sidtool {

struct RowPlacement {
  std::int32_t height = 0;
  // Bytes of a row in the file (the first file_row_bytes of each buffer row).
  std::int64_t file_row_bytes = 0;
  // Rows stored from the bottom of the picture up (BMP) rather than top down.
  bool bottom_up = false;
};

class PositionedStripWriter : public StripFileWriter {
 public:
  // Creates the file, writes the header and sizes the file whole, so that it
  // keeps its length whatever order the strips come in. Throws
  // std::runtime_error with a message for the user.
  PositionedStripWriter(const std::string& path, const std::vector<std::uint8_t>& header,
                        const RowPlacement& placement, bool blue_first);
  ~PositionedStripWriter() override;

  bool blue_first() const override { return blue_first_; }
  // Safe to call from several threads at once.
  void write_rows(std::int32_t first_row, const std::uint8_t* rows, std::int32_t count,
                  std::int32_t row_bytes) override;
  void finish() override;

 private:
  [[noreturn]] void fail(const char* what) const;
  std::int64_t row_offset(std::int64_t row) const;

  std::string path_;
  int descriptor_ = -1;
  std::int64_t pixels_offset_;
  RowPlacement placement_;
  bool blue_first_;
};

}  // namespace Orvex::Sidtool
