// Binary PGM (P5), PPM (P6) and PAM (P7, grey, RGB, CMYK, with or without alpha).
#include <cctype>
#include <cstring>
#include <vector>

#include "tools/imageio/fixed_rows.h"
#include "tools/imageio/format_codecs.h"

namespace Orvex::ImageIO {
namespace {

// Decodes PGM, PPM and PAM files into 8-bit images and builds the matching headers for writing
// them. HeaderReader takes the file byte by byte and consumes just one byte past each normal word,
// so read_pnm can go on with fread on the same FILE for the samples. The header's numbers are
// bounded as they are read; then the pixel model is chosen, and the file's length is compared with
// the header before the image is made. Writing touches no samples here: header, size and row
// length go to open_fixed_rows_writer.
class HeaderReader {
 public:
  HeaderReader(std::FILE* file, const std::string& path) : file_(file), path_(path) {}

  // The next blank-separated word, skipping # comments.
  std::string word() {
    int c = std::fgetc(file_);
    // A comment ends at its newline, which the next turn skips as a blank, so comment lines may
    // follow one another.
    for (;;) {
      while (c != EOF && std::isspace(c)) c = std::fgetc(file_);
      if (c != '#') break;
      while (c != EOF && c != '\n') c = std::fgetc(file_);
    }
    std::string w;
    // The length limit keeps a file without blanks from growing the string without end. A # inside
    // a word does not start a comment: "12#x" is one word, which number() refuses.
    while (c != EOF && !std::isspace(c) && w.size() < 64) {
      w.push_back(static_cast<char>(c));
      c = std::fgetc(file_);
    }
    if (w.empty()) fail(path_, "PNM header ends early");
    last_ = c;
    return w;
  }

  int number(int low, int high, const char* what) {
    const std::string w = word();
    long value = 0;
    for (char ch : w) {
      // Testing the value before each further digit keeps it from overflowing. With high 65535,
      // "700000" reaches 70000 after five digits and fails at the sixth; "70000" leaves the loop
      // and fails the range test below.
      if (!std::isdigit(static_cast<unsigned char>(ch)) || value > high) {
        fail(path_, std::string("bad PNM ") + what);
      }
      value = value * 10 + (ch - '0');
    }
    if (value < low || value > high) fail(path_, std::string("bad PNM ") + what);
    return static_cast<int>(value);
  }

  // The single white-space byte after the header has been read by word().
  int last() const { return last_; }

 private:
  std::FILE* file_;
  // Only a reference is kept, so the path must outlive the reader.
  const std::string& path_;
  int last_ = 0;
};

}  // namespace

Image read_pnm(std::FILE* file, const std::string& path) {
  HeaderReader header(file, path);
  const std::string magic = header.word();
  int width = 0, height = 0, depth = 0, maxval = 0;
  std::string tuple;
  if (magic == "P5" || magic == "P6") {
    width = header.number(1, kMaxSide, "width");
    height = header.number(1, kMaxSide, "height");
    // word() has consumed the one blank after this number, so the samples start at the next byte.
    // Skipping more blanks here would eat samples that look like white space.
    maxval = header.number(1, 65535, "maximum value");
    depth = magic == "P5" ? 1 : 3;
  } else if (magic == "P7") {
    // Fields may come in any order, and a repeated one replaces the earlier value.
    for (std::string key = header.word(); key != "ENDHDR"; key = header.word()) {
      if (key == "WIDTH") {
        width = header.number(1, kMaxSide, "width");
      } else if (key == "HEIGHT") {
        height = header.number(1, kMaxSide, "height");
      } else if (key == "DEPTH") {
        depth = header.number(1, 5, "depth");
      } else if (key == "MAXVAL") {
        maxval = header.number(1, 65535, "maximum value");
      } else if (key == "TUPLTYPE") {
        tuple = header.word();
      } else {
        fail(path, "unknown PAM header field " + key);
      }
    }
    // The byte after ENDHDR is already consumed and must be the newline itself: with "\r\n" the
    // "\n" would be taken for the first sample.
    if (header.last() != '\n') fail(path, "PAM header does not end its line");
  } else {
    fail(path, "only binary PGM (P5), PPM (P6) and PAM (P7) files are read");
  }
  // number() accepts no zero for these four, so a zero here means that a PAM field was absent.
  if (width == 0 || height == 0 || depth == 0 || maxval == 0) fail(path, "incomplete PNM header");
  PixelModel model;
  // The rfind call is a prefix test, so GRAYSCALE_ALPHA passes as well as GRAYSCALE.
  if (depth <= 2 && (tuple.empty() || tuple.rfind("GRAYSCALE", 0) == 0)) {
    model = PixelModel::kGrey;
  } else if ((depth == 3 && (tuple.empty() || tuple == "RGB")) ||
             (depth == 4 && tuple == "RGB_ALPHA")) {
    model = PixelModel::kRgb;
  } else if ((depth == 4 && tuple == "CMYK") || (depth == 5 && tuple == "CMYK_ALPHA")) {
    model = PixelModel::kCmyk;
  } else {
    fail(path, "unsupported PAM tuple type " + (tuple.empty() ? "(none)" : tuple));
  }
  const int bytes_per_sample = maxval > 255 ? 2 : 1;
  // The samples follow the header uncompressed: a file shorter than its header
  // claims is refused before the picture's memory is taken.
  const std::optional<std::uint64_t> left = bytes_left(file);
  // Dividing step by step avoids a product that could overflow, and rounding down twice gives the
  // same answer as dividing by the product. A 10 x 10 RGB picture needs 300 bytes: 299 gives 29,
  // then 2, which is below 3 and refused. When the length is unknown, the fread check below still
  // catches a short file.
  if (left && *left / static_cast<std::uint64_t>(width) / static_cast<std::uint64_t>(height) <
                  static_cast<std::uint64_t>(depth) * bytes_per_sample) {
    fail(path, "PNM data ends early: the file holds fewer samples than its header claims");
  }
  Image image = make_image(width, height, model, "PNM");
  // Pixels are stepped over by the file's depth but only this many samples are copied, which drops
  // a trailing alpha sample.
  const int keep = image.samples();
  std::vector<unsigned char> row(static_cast<std::size_t>(width) * depth * bytes_per_sample);
  for (int y = 0; y < height; ++y) {
    if (std::fread(row.data(), 1, row.size(), file) != row.size()) {
      fail(path, "PNM data ends early");
    }
    std::uint8_t* out = image.row(y);
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < keep; ++c) {
        const std::size_t at = (static_cast<std::size_t>(x) * depth + c) * bytes_per_sample;
        unsigned value = row[at];
        // Two-byte samples have the high byte first: 0x12 0x34 is 4660.
        if (bytes_per_sample == 2) value = (value << 8) | row[at + 1];
        // Without this limit an oversized sample would wrap in the 8-bit cast: 200 with a maximum
        // of 100 would scale to 510. The scaling then rounds to the nearest value: 7 of 15 gives
        // (1785 + 7) / 15 = 119, and a maximum of 255 leaves samples unchanged.
        if (value > static_cast<unsigned>(maxval)) value = static_cast<unsigned>(maxval);
        *out++ = static_cast<std::uint8_t>((value * 255u + maxval / 2) / maxval);
      }
    }
  }
  return image;
}

std::unique_ptr<StripWriter> open_pnm_writer(const std::string& path, int width, int height,
                                             PixelModel model, bool pam,
                                             const StripWriterOptions& options) {
  const int samples = samples_per_pixel(model);
  std::string header;
  // P5 and P6 have no CMYK form, so CMYK gets the PAM header even when pam is false.
  if (pam || model == PixelModel::kCmyk) {
    const char* tuple = model == PixelModel::kGrey  ? "GRAYSCALE"
                        : model == PixelModel::kRgb ? "RGB"
                                                    : "CMYK";
    header = "P7\nWIDTH " + std::to_string(width) + "\nHEIGHT " + std::to_string(height) +
             "\nDEPTH " + std::to_string(samples) + "\nMAXVAL 255\nTUPLTYPE " + tuple +
             "\nENDHDR\n";
  } else {
    header = std::string(model == PixelModel::kGrey ? "P5" : "P6") + "\n" + std::to_string(width) +
             " " + std::to_string(height) + "\n255\n";
  }
  FixedRows file;
  file.header.assign(header.begin(), header.end());
  file.width = width;
  file.height = height;
  file.samples = samples;
  // Rows are packed without padding; the product is taken in 64 bits so that it cannot overflow
  // int.
  file.row_bytes = std::int64_t{width} * samples;
  return open_fixed_rows_writer(path, file, options);
}

}  // namespace Orvex::ImageIO
