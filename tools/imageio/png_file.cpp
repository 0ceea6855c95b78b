// PNG through libpng: every colour type in, grey and RGB out, row by row.
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "decoder/foundation/exception.h"
#include "tools/imageio/format_codecs.h"
#include "tools/imageio/parallel_deflate.h"

namespace Orvex::ImageIO {
namespace {

// libpng reports errors by longjmp; the message is kept for the exception
// thrown once control is back in C++ code.
struct PngErrors {
  std::string message;
  int system_error = 0;  // errno when the error was raised: the reason of a failed write
  // The message of a failed write, with the system's reason when there is one.
  std::string of_write() const {
    return "cannot write PNG: " + message +
           (system_error ? std::string(" (") + std::strerror(system_error) + ")" : "");
  }
};

void on_error(png_structp png, png_const_charp text) {
  auto* errors = static_cast<PngErrors*>(png_get_error_ptr(png));
  errors->system_error = errno;
  errors->message = text;
  png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

// Deflate codes at most 258 bytes in 2 bits, so the compressed rows (each with
// its filter byte) take at least 1/1032 of their size; a margin covers what
// libpng buffered of the file already. A flat picture stays legitimately tiny,
// but never below this.
bool could_hold(std::optional<std::uint64_t> file_bytes, std::size_t row_bytes, int height) {
  if (!file_bytes) return true;
  constexpr std::uint64_t kDeflateRatio = 1032;
  constexpr std::uint64_t kBufferedMargin = 1 << 16;
  const std::uint64_t rows = (std::uint64_t{row_bytes} + 1) * static_cast<std::uint64_t>(height);
  return rows / kDeflateRatio <= *file_bytes + kBufferedMargin;
}

}  // namespace

Image read_png(std::FILE* file, const std::string& path) {
  PngErrors errors;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors, on_error, on_warning);
  if (!png) fail(path, "out of memory");
  png_infop info = png_create_info_struct(png);
  Image image;
  std::vector<png_bytep> rows;
  // Objects with destructors live outside the setjmp frame.
  volatile bool failed = false;
  if (setjmp(png_jmpbuf(png))) {
    failed = true;
  } else {
    png_init_io(png, file);
    png_set_user_limits(png, kMaxSide, kMaxSide);
    png_read_info(png, info);
    png_set_scale_16(png);
    png_set_strip_alpha(png);
    png_set_packing(png);
    png_set_palette_to_rgb(png);
    png_set_expand_gray_1_2_4_to_8(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const int channels = png_get_channels(png, info);
    const PixelModel model = channels == 1 ? PixelModel::kGrey : PixelModel::kRgb;
    const auto width = static_cast<int>(png_get_image_width(png, info));
    const auto height = static_cast<int>(png_get_image_height(png, info));
    if (channels != 1 && channels != 3) {
      errors.message = "unexpected channel count";
      failed = true;
    } else if (!could_hold(bytes_left(file), png_get_rowbytes(png, info), height)) {
      errors.message = "the file is too short for the picture its header claims";
      failed = true;
    } else {
      try {
        image = make_image(width, height, model, "PNG");
      } catch (...) {
        png_destroy_read_struct(&png, &info, nullptr);
        throw;
      }
      rows.resize(static_cast<std::size_t>(height));
      for (int y = 0; y < height; ++y) rows[y] = image.row(y);
      png_read_image(png, rows.data());
      png_read_end(png, nullptr);
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  if (failed) fail(path, "bad PNG file: " + errors.message);
  return image;
}

namespace {

class PngWriter : public StripWriter {
 public:
  PngWriter(const std::string& path, int width, int height, PixelModel model,
            const StripWriterOptions& options)
      : path_(path), rows_(path, height) {
    if (model == PixelModel::kCmyk) fail(path, "PNG holds no CMYK; write a .pam file");
    file_ = open_for_writing(path);
    png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, &errors_, on_error, on_warning);
    if (!png_) fail(path, "out of memory");
    info_ = png_create_info_struct(png_);
    if (setjmp(png_jmpbuf(png_))) {
      destroy();
      fail(path_, errors_.of_write());
    }
    png_init_io(png_, file_.get());
    png_set_IHDR(png_, info_, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 model == PixelModel::kGrey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png_, kLevel);
    png_set_filter(png_, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_write_info(png_, info_);
    if (options.blue_first && model == PixelModel::kRgb) png_set_bgr(png_);
    if (options.compression_threads > 1) {
      pieced_.emplace(options, model, width);
      pieced_->deflate.emplace(
          kLevel, options.compression_threads,
          [this](std::span<const std::uint8_t> bytes) { write_chunk("IDAT", bytes); });
    }
  }

  ~PngWriter() override { destroy(); }

  void write_rows(std::int32_t first_row, const std::uint8_t* rows, std::int32_t count,
                  std::int32_t row_bytes) override {
    rows_.add(first_row, count);
    if (pieced_) {
      for (int y = 0; y < count; ++y) {
        pieced_->filter(rows + std::int64_t{y} * row_bytes);
        with_file_errors([&] { pieced_->deflate->add(pieced_->row); });
      }
      return;
    }
    if (setjmp(png_jmpbuf(png_))) {
      destroy();
      fail(path_, errors_.of_write());
    }
    for (int y = 0; y < count; ++y) {
      png_write_row(png_, const_cast<png_bytep>(rows + std::int64_t{y} * row_bytes));
    }
  }

  void finish() override {
    rows_.check_complete();
    if (pieced_) {
      with_file_errors([&] {
        pieced_->deflate->finish();
        write_chunk("IEND", {});
      });
    } else {
      if (setjmp(png_jmpbuf(png_))) {
        destroy();
        fail(path_, errors_.of_write());
      }
      png_write_end(png_, info_);
    }
    destroy();
    if (std::fclose(file_.release()) != 0) fail_writing(path_);
  }

 private:
  void destroy() {
    if (png_) png_destroy_write_struct(&png_, &info_);
    png_ = nullptr;
    info_ = nullptr;
  }

  // zlib's default level spends half a minute on 64 megapixels for a file a few per cent
  // smaller; level 2 with the Sub filter alone keeps a large conversion to seconds.
  static constexpr int kLevel = 2;

  // The rows filtered here, as libpng would with the Sub filter alone, and deflated on the
  // workers; libpng writes the chunks around them.
  struct Pieced {
    Pieced(const StripWriterOptions& options, PixelModel model, int width)
        : samples(model == PixelModel::kGrey ? 1 : 3),
          swap_red_and_blue(options.blue_first && model == PixelModel::kRgb),
          row(1 + static_cast<std::size_t>(width) * static_cast<std::size_t>(samples)) {
      row[0] = PNG_FILTER_VALUE_SUB;
      if (swap_red_and_blue) red_first.resize(row.size() - 1);
    }
    // Each byte less the same sample of the pixel on its left (none for the first pixel).
    void filter(const std::uint8_t* samples_of_row) {
      const std::size_t n = row.size() - 1, s = static_cast<std::size_t>(samples);
      const std::uint8_t* in = samples_of_row;
      if (swap_red_and_blue) {
        for (std::size_t i = 0; i < n; i += 3) {
          red_first[i] = in[i + 2];
          red_first[i + 1] = in[i + 1];
          red_first[i + 2] = in[i];
        }
        in = red_first.data();
      }
      std::uint8_t* out = row.data() + 1;
      std::copy_n(in, std::min(s, n), out);
      for (std::size_t i = s; i < n; ++i) out[i] = static_cast<std::uint8_t>(in[i] - in[i - s]);
    }
    int samples;
    bool swap_red_and_blue;
    std::vector<std::uint8_t> row;        // the filter type, then the filtered samples
    std::vector<std::uint8_t> red_first;  // a blue-first row, reordered
    std::optional<ParallelDeflate> deflate;
  };

  // Runs a step of the pieced deflate or the chunks around it, its failures as this file's.
  template <class Step>
  void with_file_errors(const Step& step) {
    try {
      step();
    } catch (const Exception& e) {
      destroy();
      fail(path_, e.message());
    }
  }

  void write_chunk(const char* name, std::span<const std::uint8_t> bytes) {
    if (setjmp(png_jmpbuf(png_))) throw Exception(errors_.of_write());
    png_write_chunk(png_, reinterpret_cast<png_const_bytep>(name), bytes.data(), bytes.size());
  }

  std::string path_;
  RowCounter rows_;
  FilePointer file_;
  PngErrors errors_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  std::optional<Pieced> pieced_;
};

}  // namespace

std::unique_ptr<StripWriter> open_png_writer(const std::string& path, int width, int height,
                                             PixelModel model, const StripWriterOptions& options) {
  return std::make_unique<PngWriter>(path, width, height, model, options);
}

}  // namespace Orvex::ImageIO
