// Windows bitmaps: 1/4/8-bit palettes, 24 and 32 bits in; 8-bit grey and 24-bit out.
#include "tools/imageio/bmp_file.h"

#include <array>
#include <cstdint>
#include <vector>

#include "decoder/foundation/exception.h"
#include "tools/imageio/fixed_rows.h"
#include "tools/imageio/format_codecs.h"

namespace Orvex::ImageIO {
namespace {

// Decodes a BMP into an Image whose first row is the top one, and builds the headers for BMP
// output. read_bmp checks the header, the palette and the size of the pixel data before it
// allocates the picture. For writing, open_bmp_writer turns the results of bmp_header and
// bmp_row_bytes into a FixedRows description, and open_fixed_rows_writer supplies the writer.
// Numbers are taken apart and put together byte by byte, so the host's byte order does not matter.
constexpr std::int64_t kFileHeaderBytes = 14;
constexpr std::int64_t kInfoHeaderBytes = 40;

std::uint32_t le32(const unsigned char* p) {
  // The top byte is widened to unsigned first: as an int, 0x80 or more shifted by 24 would reach
  // the sign bit.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t le16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

void put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}

// Leaves the stream at its start, where read_bmp begins reading. A failed ftell gives -1, which
// read_bmp rejects before it reads pixels.
long file_size(std::FILE* file) {
  std::fseek(file, 0, SEEK_END);
  const long size = std::ftell(file);
  std::rewind(file);
  return size;
}

}  // namespace

Image read_bmp(std::FILE* file, const std::string& path) {
  const long size = file_size(file);
  unsigned char head[14 + 40] = {};
  if (std::fread(head, 1, 14 + 4, file) != 18) fail(path, "BMP header ends early");
  const std::uint32_t data_offset = le32(head + 10);
  const std::uint32_t info_size = le32(head + 14);
  if (info_size != 12 && (info_size < 40 || info_size > 256)) fail(path, "unsupported BMP header");
  // The size field's 4 bytes are already in head, so 8 or 36 remain. Of a header longer than 40
  // bytes only the first 40 are read.
  const std::size_t rest = (info_size == 12 ? 12 : 40) - 4;
  if (std::fread(head + 18, 1, rest, file) != rest) fail(path, "BMP header ends early");
  std::int64_t width, height;
  int bpp, compression = 0;
  std::uint32_t colours = 0;
  if (info_size == 12) {
    width = le16(head + 18);
    height = static_cast<std::int16_t>(le16(head + 20));
    bpp = le16(head + 24);
  } else {
    width = static_cast<std::int32_t>(le32(head + 18));
    height = static_cast<std::int32_t>(le32(head + 22));
    bpp = le16(head + 28);
    compression = static_cast<int>(le32(head + 30));
    colours = le32(head + 46);
  }
  const bool top_down = height < 0;
  // height has 64 bits, so even -2^31 can be negated without overflow.
  if (top_down) height = -height;
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
    fail(path, "unsupported BMP size");
  }
  const bool bitfields = compression == 3 && bpp == 32;
  if (compression != 0 && !bitfields) fail(path, "compressed BMP files are not read");
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) {
    fail(path, "unsupported BMP depth " + std::to_string(bpp));
  }
  // Palette: after the info header, 3 bytes an entry in the old header, 4 otherwise.
  std::vector<std::array<std::uint8_t, 3>> palette;
  bool grey_palette = true;
  if (bpp <= 8) {
    // A stored count of 0 means the full palette, such as 16 entries at 4 bits. A smaller one is
    // accepted, and each pixel is checked against it later.
    const std::uint32_t count = colours ? colours : (1u << bpp);
    if (count > (1u << bpp)) fail(path, "BMP palette too large");
    const int entry = info_size == 12 ? 3 : 4;
    // Seeking by info_size skips the unread part of a longer header: with 124 bytes the palette
    // starts at 138.
    std::fseek(file, 14 + static_cast<long>(info_size), SEEK_SET);
    for (std::uint32_t i = 0; i < count; ++i) {
      unsigned char e[4];
      if (std::fread(e, 1, entry, file) != static_cast<std::size_t>(entry)) {
        fail(path, "BMP palette ends early");
      }
      palette.push_back({e[2], e[1], e[0]});
      grey_palette = grey_palette && e[0] == e[1] && e[1] == e[2];
    }
  }
  // Rows fill whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3 words, 12
  // bytes.
  const std::uint64_t stride = ((static_cast<std::uint64_t>(width) * bpp + 31) / 32) * 4;
  // Done before make_image, so a short file claiming a huge picture costs no allocation. The
  // offset is compared first, which keeps the unsigned subtraction from wrapping.
  if (size < 0 || data_offset > static_cast<std::uint64_t>(size) ||
      stride * static_cast<std::uint64_t>(height) >
          static_cast<std::uint64_t>(size) - data_offset) {
    fail(path, "BMP data ends early");
  }
  // One coloured palette entry is enough to make the whole picture RGB, even if no pixel uses it.
  const PixelModel model = bpp <= 8 && grey_palette ? PixelModel::kGrey : PixelModel::kRgb;
  Image image = make_image(static_cast<int>(width), static_cast<int>(height), model, "BMP");
  std::vector<unsigned char> row(static_cast<std::size_t>(stride));
  if (std::fseek(file, static_cast<long>(data_offset), SEEK_SET) != 0) fail(path, "cannot read");
  for (std::int64_t r = 0; r < height; ++r) {
    if (std::fread(row.data(), 1, row.size(), file) != row.size())
      fail(path, "BMP data ends early");
    std::uint8_t* out = image.row(static_cast<int>(top_down ? r : height - 1 - r));
    for (std::int64_t x = 0; x < width; ++x) {
      if (bpp <= 8) {
        const std::int64_t bit = x * bpp;
        // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 gives bit 12: byte 1,
        // shift 8 - 4 - 4 = 0, so its low half.
        const unsigned index = (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
        if (index >= palette.size()) fail(path, "BMP pixel outside its palette");
        if (model == PixelModel::kGrey) {
          *out++ = palette[index][0];
        } else {
          for (auto v : palette[index]) *out++ = v;
        }
      } else {
        const unsigned char* p = row.data() + x * (bpp / 8);
        *out++ = p[2];
        *out++ = p[1];
        *out++ = p[0];
      }
    }
  }
  return image;
}

std::int64_t bmp_row_bytes(int width, PixelModel model) {
  const std::int64_t bits = model == PixelModel::kGrey ? 8 : 24;
  return (std::int64_t{width} * bits + 31) / 32 * 4;
}

std::vector<std::uint8_t> bmp_header(int width, int height, PixelModel model) {
  if (model == PixelModel::kCmyk) throw Exception("BMP holds no CMYK; write a .pam file");
  const bool grey = model == PixelModel::kGrey;
  // Grey pixels start at 54 + 1024 = 1078, colour pixels at 54.
  const std::int64_t pixels_offset = kFileHeaderBytes + kInfoHeaderBytes + (grey ? 1024 : 0);
  const std::int64_t file_size = pixels_offset + bmp_row_bytes(width, model) * height;
  if (file_size > INT32_MAX) {
    throw Exception("the picture is too large for a BMP file (" + std::to_string(file_size) +
                    " bytes)");
  }
  std::vector<std::uint8_t> header(static_cast<std::size_t>(pixels_offset), 0);
  header[0] = 'B';
  header[1] = 'M';
  put32(&header[2], static_cast<std::uint32_t>(file_size));
  put32(&header[10], static_cast<std::uint32_t>(pixels_offset));
  put32(&header[14], static_cast<std::uint32_t>(kInfoHeaderBytes));
  put32(&header[18], static_cast<std::uint32_t>(width));
  // A positive height declares the rows bottom-up, so it must agree with bottom_up in
  // open_bmp_writer.
  put32(&header[22], static_cast<std::uint32_t>(height));
  put16(&header[26], 1);
  put16(&header[28], grey ? 8 : 24);
  for (std::uint32_t i = 0; grey && i < 256; ++i) {
    // The product repeats i in the three colour bytes and leaves the fourth zero: entry 128
    // becomes 0x00808080.
    put32(&header[kFileHeaderBytes + kInfoHeaderBytes + 4 * i], i * 0x010101u);
  }
  return header;
}

std::unique_ptr<StripWriter> open_bmp_writer(const std::string& path, int width, int height,
                                             PixelModel model, const StripWriterOptions& options) {
  if (width < 1 || height < 1) {
    fail(path,
         "cannot write a picture of " + std::to_string(width) + " x " + std::to_string(height));
  }
  FixedRows file;
  try {
    // Runs before the file is opened, so a refused picture leaves an existing file untouched. The
    // message is thrown again with the path in front.
    file.header = bmp_header(width, height, model);
  } catch (const Exception& error) {
    fail(path, error.message());
  }
  file.width = width;
  file.height = height;
  file.samples = samples_per_pixel(model);
  file.row_bytes = bmp_row_bytes(width, model);
  file.bottom_up = true;
  file.blue_first = true;
  return open_fixed_rows_writer(path, file, options);
}

}  // namespace Orvex::ImageIO
