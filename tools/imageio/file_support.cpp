// What the readers and writers of every format share: messages, names, row counts.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "decoder/foundation/exception.h"
#include "decoder/foundation/io_exception.h"
#include "tools/imageio/format_codecs.h"

namespace Orvex::ImageIO {

// Gives the picture readers and writers their error reports, output streams, row counting and
// choice of format by file name. fail and fail_writing always throw, so code after them can rely
// on the condition they guard. A RowCounter is told of each strip through add, and check_complete
// then confirms that the picture is full.
void fail(const std::string& path, const std::string& what) { throw Exception(path + ": " + what); }

// Reads errno, so it must be called before another library call can change it.
void fail_writing(const std::string& path) {
  fail(path, std::string("cannot write: ") + (errno ? std::strerror(errno) : "unknown error"));
}

// An empty result means the length is unknown, as for a pipe; at the end of a regular file the
// result is 0.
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

void RowCounter::add(int first_row, int count) {
  if (first_row != written_) fail(path_, "strips must arrive from the top, in order");
  // Comparing with the rows still missing avoids overflow in written_ + count. With 96 of 100 rows
  // written, 4 more pass and 5 fail.
  if (count < 0 || count > height_ - written_)
    fail(path_, "more rows written than the picture has");
  written_ += count;
}

void RowCounter::check_complete() const {
  if (written_ != height_) fail(path_, "fewer rows written than the picture has");
}

std::optional<ImageFormat> format_of_name(const std::string& path) {
  const std::size_t folder = path.find_last_of("/\\");
  const std::size_t dot = path.find_last_of('.');
  // A dot before the last separator belongs to a folder, so "out.d/picture" has no extension.
  if (dot == std::string::npos || (folder != std::string::npos && dot < folder)) return {};
  std::string ext = path.substr(dot + 1);
  // The lambda takes unsigned char because tolower is undefined for negative values other than
  // EOF.
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == "png") return ImageFormat::kPng;
  if (ext == "jpg" || ext == "jpeg") return ImageFormat::kJpeg;
  if (ext == "pgm") return ImageFormat::kPgm;
  if (ext == "ppm") return ImageFormat::kPpm;
  if (ext == "pnm") return ImageFormat::kPnm;
  if (ext == "pam") return ImageFormat::kPam;
  if (ext == "bmp") return ImageFormat::kBmp;
  return {};
}

ImageFormat format_from_name(const std::string& path) {
  if (const std::optional<ImageFormat> format = format_of_name(path)) return *format;
  fail(path, "unknown picture format (use .png, .ppm, .pgm, .pam or .bmp)");
}

bool stores_blue_first(ImageFormat format) { return format == ImageFormat::kBmp; }

}  // namespace Orvex::ImageIO
