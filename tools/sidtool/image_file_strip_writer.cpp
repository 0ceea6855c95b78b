// The adapter from the decoding buffer's rows to the image-file writers.
#include "tools/sidtool/image_file_strip_writer.h"

#include <stdexcept>

namespace Orvex::Sidtool {

ImageFileStripWriter::ImageFileStripWriter(const std::string& path, std::int32_t width,
                                           std::int32_t height, bool grey)
    : file_(ImageIO::open_strip_writer(path, width, height,
                                       grey ? PixelModel::kGrey : PixelModel::kRgb)),
      width_(width),
      grey_(grey) {}

void ImageFileStripWriter::write_rows(std::int32_t first_row, const std::uint8_t* rows,
                                      std::int32_t count, std::int32_t row_bytes) {
  if (first_row != next_row_) throw std::logic_error("strips must arrive from the top, in order");
  next_row_ += count;
  if (grey_) {
    file_->write_rows(rows, count, static_cast<std::size_t>(row_bytes));
    return;
  }
  const std::size_t rgb_row_bytes = static_cast<std::size_t>(width_) * 3;
  rgb_rows_.resize(rgb_row_bytes * static_cast<std::size_t>(count));
  for (std::int32_t y = 0; y < count; ++y) {
    const std::uint8_t* in = rows + std::int64_t{y} * row_bytes;
    std::uint8_t* out = rgb_rows_.data() + rgb_row_bytes * static_cast<std::size_t>(y);
    for (std::int32_t x = 0; x < width_; ++x, in += 3, out += 3) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
    }
  }
  file_->write_rows(rgb_rows_.data(), count, rgb_row_bytes);
}

void ImageFileStripWriter::finish() { file_->finish(); }

}  // namespace Orvex::Sidtool
