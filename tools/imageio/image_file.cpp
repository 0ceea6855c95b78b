#include "tools/imageio/image_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "decoder/foundation/exception.h"
#include "decoder/foundation/io_exception.h"
#include "tools/imageio/format_codecs.h"

namespace Orvex::ImageIO {

void fail(const std::string& path, const std::string& what) { throw Exception(path + ": " + what); }

void fail_writing(const std::string& path) {
  fail(path, std::string("cannot write: ") + (errno ? std::strerror(errno) : "unknown error"));
}

std::optional<std::uint64_t> bytes_left(std::FILE* file) {
  struct stat status {};
  if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  const off_t position = ftello(file);
  if (position < 0 || position > status.st_size) return std::nullopt;
  return static_cast<std::uint64_t>(status.st_size - position);
}

FilePointer open_for_writing(const std::string& path) {
  FilePointer file(std::fopen(path.c_str(), "wb"));
  if (!file) throw IOException(path.c_str(), IOException::KIND_OPEN);
  return file;
}

void RowCounter::add(int count) {
  if (count < 0 || count > height_ - written_)
    fail(path_, "more rows written than the picture has");
  written_ += count;
}

void RowCounter::check_complete() const {
  if (written_ != height_) fail(path_, "fewer rows written than the picture has");
}

ImageFormat format_from_name(const std::string& path) {
  const std::size_t dot = path.find_last_of('.');
  std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == "png") return ImageFormat::kPng;
  if (ext == "jpg" || ext == "jpeg") return ImageFormat::kJpeg;
  if (ext == "ppm" || ext == "pgm" || ext == "pnm" || ext == "pam") return ImageFormat::kPnm;
  if (ext == "bmp") return ImageFormat::kBmp;
  throw Exception(path + ": unknown picture format (use .png, .ppm, .pgm, .pam or .bmp)");
}

Image read_image(const std::string& path) {
  FilePointer file(std::fopen(path.c_str(), "rb"));
  if (!file) throw IOException(path.c_str(), IOException::KIND_OPEN);
  unsigned char magic[8] = {};
  const std::size_t got = std::fread(magic, 1, sizeof magic, file.get());
  std::rewind(file.get());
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
                                               PixelModel model) {
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
    fail(path,
         "cannot write a picture of " + std::to_string(width) + " x " + std::to_string(height));
  }
  switch (format_from_name(path)) {
    case ImageFormat::kPng:
      return open_png_writer(path, width, height, model);
    case ImageFormat::kPnm:
      return open_pnm_writer(path, width, height, model);
    case ImageFormat::kBmp:
      return open_bmp_writer(path, width, height, model);
    case ImageFormat::kJpeg:
      break;
  }
  fail(path, "JPEG files are read only; write .png, .ppm, .pgm, .pam or .bmp");
}

void write_image(const std::string& path, const Image& image) {
  auto writer = open_strip_writer(path, image.width, image.height, image.model);
  writer->write_rows(image.pixels.data(), image.height, image.row_bytes());
  writer->finish();
}

}  // namespace Orvex::ImageIO
