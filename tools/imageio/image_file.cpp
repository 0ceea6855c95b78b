/*
 * Picks the codec for a picture: reading goes by the file's first bytes, writing by the format
 * taken from the path. read_image hands the open file to one reader and closes it when that reader
 * returns or throws. write_image takes a strip writer through its whole sequence: open, one strip
 * holding all the rows, finish.
 */
#include "tools/imageio/image_file.h"

#include <cstring>

#include "decoder/foundation/exception.h"
#include "decoder/foundation/io_exception.h"
#include "tools/imageio/bmp_file.h"
#include "tools/imageio/format_codecs.h"

namespace Orvex::ImageIO {

Image read_image(const std::string& path) {
  FilePointer file(std::fopen(path.c_str(), "rb"));
  if (!file) throw IOException(path.c_str(), IOException::KIND_OPEN);
  unsigned char magic[8] = {};
  const std::size_t got = std::fread(magic, 1, sizeof magic, file.get());
  std::rewind(file.get());
  // The count read guards each test, so a file of two bytes can match only PNM or BMP, and an
  // empty one reaches fail().
  if (got >= 8 && std::memcmp(magic, "\x89PNG\r\n\x1a\n", 8) == 0)
    return read_png(file.get(), path);
  if (got >= 3 && magic[0] == 0xFF && magic[1] == 0xD8 && magic[2] == 0xFF) {
    return read_jpeg(file.get(), path);
  }
  if (got >= 2 && magic[0] == 'P' && magic[1] >= '1' && magic[1] <= '7') {
    return read_pnm(file.get(), path);
  }
  if (got >= 2 && magic[0] == 'B' && magic[1] == 'M') return read_bmp(file.get(), path);
  fail(path, "not a PNG, JPEG, PNM or BMP picture");
}

std::unique_ptr<StripWriter> open_strip_writer(const std::string& path, int width, int height,
                                               PixelModel model,
                                               const StripWriterOptions& options) {
  const ImageFormat format = format_from_name(path);
  if (format == ImageFormat::kBmp) return open_bmp_writer(path, width, height, model, options);
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
    fail(path,
         "cannot write a picture of " + std::to_string(width) + " x " + std::to_string(height));
  }
  switch (format) {
    case ImageFormat::kPng:
      return open_png_writer(path, width, height, model, options);
    case ImageFormat::kPgm:
    case ImageFormat::kPpm:
    case ImageFormat::kPnm:
    case ImageFormat::kPam:
      return open_pnm_writer(path, width, height, model, format == ImageFormat::kPam, options);
    case ImageFormat::kJpeg:
    case ImageFormat::kBmp:
      // kBmp has already returned above, so of these two only kJpeg reaches the message below.
      break;
  }
  fail(path, "JPEG files are read only; write .png, .ppm, .pgm, .pam or .bmp");
}

void write_image(const std::string& path, const Image& image) {
  auto writer = open_strip_writer(path, image.width, image.height, image.model);
  writer->write_rows(0, image.pixels.data(), image.height,
                     static_cast<std::int32_t>(image.row_bytes()));
  // A PNG gets its end chunk, and has its close checked, only here, so a full disk can still
  // surface as an exception at this point.
  writer->finish();
}

}  // namespace Orvex::ImageIO
