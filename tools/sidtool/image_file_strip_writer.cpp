// The adapter from the decoding buffer's rows to the image-file writers.
#include "tools/sidtool/image_file_strip_writer.h"

#include <stdexcept>

namespace Orvex::Sidtool {

// Hands decoded rows on to an image-file writer opened as grey or RGB, after checking that each
// strip starts where the previous one ended.
ImageFileStripWriter::ImageFileStripWriter(const std::string& path, std::int32_t width,
                                           std::int32_t height, bool grey)
    : file_(ImageIO::open_strip_writer(path, width, height,
                                       grey ? PixelModel::kGrey : PixelModel::kRgb)) {}

void ImageFileStripWriter::write_rows(std::int32_t first_row, const std::uint8_t* rows,
                                      std::int32_t count, std::int32_t row_bytes) {
  // next_row_ starts at 0, so after a first strip of 64 rows only first_row 64 is accepted; a gap
  // or a repeat throws before any row is passed on.
  if (first_row != next_row_) throw std::logic_error("strips must arrive from the top, in order");
  next_row_ += count;
  file_->write_rows(rows, count, static_cast<std::size_t>(row_bytes));
}

void ImageFileStripWriter::finish() { file_->finish(); }

}  // namespace Orvex::Sidtool
