// Writes a picture strip by strip, so that neither a decode nor a conversion
// holds the whole picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "decoder/image/strip_sink.h"
#include "encoder/colour_planes.h"

namespace Orvex::ImageIO {

// The formats as far as a file name tells how they are written: .pgm and .ppm
// name grey and colour, .pam the PAM header, .pnm either binary header.
enum class ImageFormat { kPng, kJpeg, kPgm, kPpm, kPnm, kPam, kBmp };

// The format that a file name asks for by its extension (any case): .png,
// .jpg/.jpeg, .pgm, .ppm, .pnm, .pam, .bmp; none for other names.
std::optional<ImageFormat> format_of_name(const std::string& path);
// format_of_name, throwing Orvex::Exception for other names.
ImageFormat format_from_name(const std::string& path);

// Whether the format stores colour blue, green, red (BMP): rows given in that
// order are written without reordering.
bool stores_blue_first(ImageFormat format);

struct StripWriterOptions {
  // Colour rows come blue, green, red rather than red, green, blue.
  bool blue_first = false;
  // Strips will come from several threads at once: a regular file (BMP, PNM)
  // is then written through a mapping, which threads fill side by side, where
  // the system allows; one thread writes faster without it.
  bool from_several_threads = false;
  // PNG: above 1, the image data is deflated on this many threads, in pieces
  // of one zlib stream (ParallelDeflate). The pixels are those of one thread;
  // the file's bytes are the same for every count above 1, and differ from
  // those of one thread's single deflate.
  int compression_threads = 1;
};

// write_rows(first_row, rows, count, row_bytes) takes `count` rows, top row
// first, row_bytes apart, each holding width x samples bytes of interleaved
// samples (grey; colour in the options' order; C, M, Y, K). A row that
// already has the file's layout is written as it is, with the bytes after its
// samples up to the file's row size (a BMP row's padding to 4 bytes) taken
// from the caller; a shorter or reordered row is copied out, zero-padded.
// Every writer throws Orvex::Exception with the path and the reason.
class StripWriter : public StripSink {
 public:
  // Whether strips may come in any order and from several threads at once
  // (rows at fixed places in a regular file: BMP, PNM); otherwise they come in
  // order from the top.
  virtual bool any_order() const { return false; }
  // Completes the file; an error if not every row was written.
  virtual void finish() = 0;
};

}  // namespace Orvex::ImageIO
