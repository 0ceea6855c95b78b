// The per-format readers and writers behind read_image and open_strip_writer,
// and what they share (internal).
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "tools/imageio/image.h"
#include "tools/imageio/strip_writer.h"

namespace Orvex::ImageIO {

// Each reader gets the open file positioned at its start and the path for messages.
Image read_png(std::FILE* file, const std::string& path);
Image read_jpeg(std::FILE* file, const std::string& path);
Image read_pnm(std::FILE* file, const std::string& path);
Image read_bmp(std::FILE* file, const std::string& path);

std::unique_ptr<StripWriter> open_png_writer(const std::string& path, int width, int height,
                                             PixelModel model, const StripWriterOptions& options);
// Binary PGM (grey) or PPM (colour), or PAM when `pam` is set or the picture is CMYK.
std::unique_ptr<StripWriter> open_pnm_writer(const std::string& path, int width, int height,
                                             PixelModel model, bool pam,
                                             const StripWriterOptions& options);

// Closes a FILE on scope exit.
struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using FilePointer = std::unique_ptr<std::FILE, FileCloser>;

FilePointer open_for_writing(const std::string& path);
[[noreturn]] void fail(const std::string& path, const std::string& what);
// fail() for a write that the system refused, with its reason ("No space left
// on device").
[[noreturn]] void fail_writing(const std::string& path);

// Bytes from the file's position to its end; none when the file is not a
// regular file (a pipe), whose length is not known before it is read.
std::optional<std::uint64_t> bytes_left(std::FILE* file);

// Counts the rows of a writer that takes them in order from the top, and
// checks that contract.
class RowCounter {
 public:
  RowCounter(std::string path, int height) : path_(std::move(path)), height_(height) {}
  void add(int first_row, int count);
  void check_complete() const;

 private:
  std::string path_;
  int height_;
  int written_ = 0;
};

}  // namespace Orvex::ImageIO
