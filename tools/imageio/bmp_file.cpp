// Windows bitmaps: 1/4/8-bit palettes, 24 and 32 bits in; 8-bit grey and 24-bit out.
#include <array>
#include <limits>
#include <vector>

#include "tools/imageio/format_codecs.h"

namespace Orvex::ImageIO {
namespace {

std::uint32_t le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t le16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

void put32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void put16(unsigned char* p, std::uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}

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
    const std::uint32_t count = colours ? colours : (1u << bpp);
    if (count > (1u << bpp)) fail(path, "BMP palette too large");
    const int entry = info_size == 12 ? 3 : 4;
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
  const std::uint64_t stride = ((static_cast<std::uint64_t>(width) * bpp + 31) / 32) * 4;
  if (size < 0 || data_offset > static_cast<std::uint64_t>(size) ||
      stride * static_cast<std::uint64_t>(height) >
          static_cast<std::uint64_t>(size) - data_offset) {
    fail(path, "BMP data ends early");
  }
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

namespace {

// Bottom-up rows: each strip is written at its final place.
class BmpWriter : public StripWriter {
 public:
  BmpWriter(const std::string& path, int width, int height, PixelModel model)
      : path_(path), rows_(path, height), width_(width), height_(height), model_(model) {
    if (model == PixelModel::kCmyk) fail(path, "BMP holds no CMYK; write a .pam file");
    const int bpp = model == PixelModel::kGrey ? 8 : 24;
    stride_ = ((static_cast<std::uint64_t>(width) * bpp + 31) / 32) * 4;
    const std::uint32_t palette_bytes = model == PixelModel::kGrey ? 1024 : 0;
    data_offset_ = 14 + 40 + palette_bytes;
    const std::uint64_t total = data_offset_ + stride_ * static_cast<std::uint64_t>(height);
    if (total > 0xFFFFFFFFu) fail(path, "picture too large for a BMP file");
    file_ = open_for_writing(path);
    unsigned char head[54] = {'B', 'M'};
    put32(head + 2, static_cast<std::uint32_t>(total));
    put32(head + 10, data_offset_);
    put32(head + 14, 40);
    put32(head + 18, static_cast<std::uint32_t>(width));
    put32(head + 22, static_cast<std::uint32_t>(height));
    put16(head + 26, 1);
    put16(head + 28, static_cast<std::uint16_t>(bpp));
    put32(head + 34, static_cast<std::uint32_t>(stride_ * height));
    put32(head + 38, 2835);  // 72 dpi
    put32(head + 42, 2835);
    if (model == PixelModel::kGrey) put32(head + 46, 256);
    write(head, sizeof head);
    if (model == PixelModel::kGrey) {
      for (int i = 0; i < 256; ++i) {
        const unsigned char e[4] = {static_cast<unsigned char>(i), static_cast<unsigned char>(i),
                                    static_cast<unsigned char>(i), 0};
        write(e, 4);
      }
    }
    line_.assign(static_cast<std::size_t>(stride_), 0);
  }

  void write_rows(const std::uint8_t* rows, int count, std::size_t row_stride) override {
    const int first = next_row_;
    rows_.add(count);
    for (int i = 0; i < count; ++i) {
      const std::uint8_t* in = rows + i * row_stride;
      if (model_ == PixelModel::kGrey) {
        std::copy(in, in + width_, line_.begin());
      } else {
        for (int x = 0; x < width_; ++x) {
          line_[3 * x] = in[3 * x + 2];
          line_[3 * x + 1] = in[3 * x + 1];
          line_[3 * x + 2] = in[3 * x];
        }
      }
      const std::uint64_t at =
          data_offset_ + stride_ * static_cast<std::uint64_t>(height_ - 1 - (first + i));
      if (std::fseek(file_.get(), static_cast<long>(at), SEEK_SET) != 0) fail_writing(path_);
      write(line_.data(), line_.size());
    }
    next_row_ += count;
  }

  void finish() override {
    rows_.check_complete();
    if (std::fclose(file_.release()) != 0) fail_writing(path_);
  }

 private:
  void write(const void* data, std::size_t n) {
    if (std::fwrite(data, 1, n, file_.get()) != n) fail_writing(path_);
  }

  std::string path_;
  RowCounter rows_;
  int width_, height_;
  PixelModel model_;
  std::uint64_t stride_ = 0;
  std::uint32_t data_offset_ = 0;
  int next_row_ = 0;
  FilePointer file_;
  std::vector<unsigned char> line_;
};

}  // namespace

std::unique_ptr<StripWriter> open_bmp_writer(const std::string& path, int width, int height,
                                             PixelModel model) {
  return std::make_unique<BmpWriter>(path, width, height, model);
}

}  // namespace Orvex::ImageIO
