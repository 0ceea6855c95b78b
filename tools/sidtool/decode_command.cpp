// The decode command: opens the image, places the view, decodes it through the
// navigator into a buffer laid out as the plug-in lays out its own (rows padded
// to 4 bytes; 8-bit grey for grey; colour blue, green, red, or red, green, blue
// for a file format that stores that order) and writes the file.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <new>
#include <optional>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "decoder/color/transformer_registry.h"
#include "decoder/database/mrsid_navigator.h"
#include "decoder/database/parallel_decode.h"
#include "decoder/foundation/exception.h"
#include "decoder/foundation/file_specification.h"
#include "decoder/foundation/interrupt.h"
#include "decoder/foundation/kernel_dispatch.h"
#include "decoder/image/color_space.h"
#include "decoder/image/image_buffer.h"
#include "decoder/image/image_buffer_info.h"
#include "decoder/image/streaming_image_buffer.h"
#include "decoder/mrsid/mrsid_file.h"
#include "decoder/mrsid/mrsid_image.h"
#include "tools/imageio/image_file.h"
#include "tools/imageio/in_order_strips.h"
#include "tools/sidtool/command.h"
#include "tools/sidtool/decode_callbacks.h"
#include "tools/sidtool/decode_options.h"
#include "tools/sidtool/mapped_input.h"
#include "tools/sidtool/progress_bar.h"
#include "tools/sidtool/replaced_output.h"
#include "tools/sidtool/thread_heap.h"

namespace Orvex::Sidtool {
namespace {

// As a shell reports a program ended by Ctrl-C.
constexpr int kExitInterrupted = 130;
constexpr std::int32_t kStripRows = 128;
// Each thread holds a strip of output rows besides the few rows of each level
// that its rolling decode keeps: short strips keep that small, and with no
// tree per strip they cost no decoding (the bytes are those of any height).
constexpr std::int32_t kParallelStripRows = 64;

// A failure of ours (not the library's) with a message for the user.
class DecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The formats that a decode writes.
std::optional<ImageIO::ImageFormat> output_format(const std::string& path) {
  using ImageIO::ImageFormat;
  const std::optional<ImageFormat> format = ImageIO::format_of_name(path);
  if (format == ImageFormat::kBmp || format == ImageFormat::kPng || format == ImageFormat::kPpm ||
      format == ImageFormat::kPgm) {
    return format;
  }
  return std::nullopt;
}

// Whether the rows for the file are grey: always for .pgm, never for .ppm,
// otherwise as the picture is.
bool output_is_grey(ImageIO::ImageFormat format, bool picture_is_grey) {
  if (format == ImageIO::ImageFormat::kPgm) return true;
  if (format == ImageIO::ImageFormat::kPpm) return false;
  return picture_is_grey;
}

ImageBufferInfo output_layout(bool grey, bool blue_first) {
  ImageBufferInfo info;
  info.set_organization(0);
  info.set_row_alignment(4);
  if (grey) {
    info.set_colorspace(COLORSPACE_GRAYSCALE);
  } else {
    info.set_colorspace(COLORSPACE_RGB);
    info.set_samples_per_pixel(3);
    const std::int32_t blue_green_red[] = {2, 1, 0};
    if (blue_first) info.set_band_map(blue_green_red);
  }
  return info;
}

_rectangle requested_view(const DecodeOptions& options, MrSIDImage& image) {
  const _dimension<std::int32_t> size = image.size_at_level(options.level);
  if (!options.region) return _rectangle(0, 0, 0, size.width - 1, size.height - 1, 0);
  const Region& r = *options.region;
  const std::int64_t x1 = std::int64_t{r.x} + r.width - 1;
  const std::int64_t y1 = std::int64_t{r.y} + r.height - 1;
  if (x1 > INT32_MAX || y1 > INT32_MAX)
    throw DecodeError("--region reaches beyond 32-bit coordinates");
  return _rectangle(r.x, r.y, 0, static_cast<std::int32_t>(x1), static_cast<std::int32_t>(y1), 0);
}

void check_level(const DecodeOptions& options, MrSIDNavigator& navigator, MrSIDImage& image) {
  if (options.level > image.nlev() || options.level < navigator.finest_level()) {
    throw DecodeError("level " + std::to_string(options.level) + " is outside " +
                      std::to_string(navigator.finest_level()) + " .. " +
                      std::to_string(image.nlev()) + " for this image");
  }
}

// A view inside the picture gets every pixel of every strip decoded; only one
// that reaches beyond it, on an image without a default pixel, leaves pixels
// that a strip must not inherit from the one before.
bool strips_need_clearing(const _rectangle& view, MrSIDImage& image, std::int32_t level) {
  if (image.has_default_pixel()) return false;
  const _dimension<std::int32_t> size = image.size_at_level(level);
  return view.x0 < 0 || view.y0 < 0 || view.x1 >= size.width || view.y1 >= size.height;
}

void decode_streaming(MrSIDNavigator& navigator, const ImageBufferInfo& layout,
                      const Pixel& background, ImageIO::StripWriter& writer, std::int32_t width,
                      std::int32_t height, bool clear_strips) {
  // A strip never holds more rows than the view: a view one row high and very
  // wide must not cost kStripRows of its rows.
  const std::int32_t strip_rows = std::clamp(height, 1, kStripRows);
  StreamingImageBuffer buffer(layout, width, strip_rows, writer, clear_strips);
  buffer.set_background(background);
  navigator.decode(buffer);
}

void decode_whole(MrSIDNavigator& navigator, const ImageBufferInfo& layout, const Pixel& background,
                  ImageIO::StripWriter& writer, std::int32_t width, std::int32_t height) {
  const std::int64_t row_bytes = StreamingImageBuffer::aligned_row_bytes(layout, width);
  std::vector<std::uint8_t> memory(static_cast<std::size_t>(row_bytes * height));
  ImageBuffer buffer(layout, memory.data());
  buffer.set_background(background);
  navigator.decode(buffer);
  writer.write_rows(0, memory.data(), height, buffer.row_bytes());
}

// Rows of each band of a decode written from the top, and how many bands beyond
// one a thread the threads may decode ahead of the oldest one unfinished: each
// band's start costs its margins again, and the strips of the bands ahead wait
// in memory (a slow writer, PNG's deflate, keeps the window full).
constexpr std::int32_t kInOrderBandRows = 2 * kParallelStripRows;
constexpr int kInOrderSpareBands = 2;

// A PNG is one zlib stream written from the top, and a pipe takes its bytes in
// order: the threads take short bands in turn from the top, and the strips that
// finish before their turn wait until the strips above them are written.
void decode_parallel_in_order(const CountedPointer<MrSIDImage>& image,
                              const ParallelDecodeRequest& whole, ImageIO::StripWriter& writer) {
  const std::int64_t height = whole.region.height();
  if (height <= 0) return;
  const int threads = worker_threads(whole.threads);
  ParallelDecodeRequest request = whole;
  request.threads = threads;
  const std::int64_t bands = (height + kInOrderBandRows - 1) / kInOrderBandRows;
  request.bands_per_thread =
      static_cast<int>(std::max<std::int64_t>((bands + threads - 1) / threads, 1));
  request.bands_ahead = threads + kInOrderSpareBands;
  // A split band would start again in the middle of the rows the others wait for.
  request.least_pixels_to_split = 0;
  ImageIO::InOrderStrips in_order(writer);
  decode_parallel(image, request, in_order);
}

void decode_in_parallel(const DecodeOptions& options, const CountedPointer<MrSIDImage>& image,
                        const _rectangle& view, const ImageBufferInfo& layout,
                        const CountedPointer<Orvex_ProcessCallbacks>& callbacks,
                        ImageIO::StripWriter& writer, bool any_order) {
  ParallelDecodeRequest request;
  request.level = options.level;
  request.region = view;
  request.layout = layout;
  request.background = image->default_pixel();
  request.threads = options.threads;
  request.strip_rows = kParallelStripRows;
  request.callbacks = callbacks;
  request.on_worker_start = prefer_huge_pages_for_thread_heap;
  const auto height = static_cast<std::int32_t>(view.height());
  if (options.whole_buffer) {
    const std::int64_t row_bytes = parallel_decode_row_bytes(request);
    std::vector<std::uint8_t> memory(static_cast<std::size_t>(row_bytes * height));
    decode_parallel(image, request, memory.data());
    writer.write_rows(0, memory.data(), height, static_cast<std::int32_t>(row_bytes));
  } else if (any_order) {
    decode_parallel(image, request, writer);
  } else {
    decode_parallel_in_order(image, request, writer);
  }
}

void decode_to_file(const DecodeOptions& options, ProgressBar* bar, ReplacedOutput& output) {
  register_standard_factories();
  // Mapped, the file is read without a system call per record or code block
  // (some 8,000 for 64 MP); a file cut short under it fails the decode cleanly
  // (fail_cleanly_if_the_input_is_cut).
  MrSIDFile file(FileSpecification(options.input.c_str()), 0,
                 RandomAccessFile::Access::kMapWherePossible);
  CountedPointer<MrSIDImage> image = file.image();
  MrSIDNavigator navigator(image);
  check_level(options, navigator, *image);

  const _rectangle view = requested_view(options, *image);
  navigator.set_level(options.level);
  navigator.set_region(view);
  CountedPointer<Orvex_ProcessCallbacks> callbacks(new DecodeCallbacks(bar));
  navigator.set_callbacks(callbacks);
  navigator.set_rolling_decode(true);

  const bool picture_is_grey = image->color_scheme().code() == COLORSPACE_GRAYSCALE;
  const ImageIO::ImageFormat format = *output_format(options.output);
  const bool grey = output_is_grey(format, picture_is_grey);
  const auto width = static_cast<std::int32_t>(view.width());
  const auto height = static_cast<std::int32_t>(view.height());
  // Ctrl-C and SIGTERM end the decode through the library, and the temporary
  // file goes with `output`; SIGHUP removes it and ends the process.
  install_stop_handler();
  const bool parallel = options.threads != 1;
  // The decode converts straight into the file's own order of colour.
  ImageIO::StripWriterOptions writer_options;
  writer_options.blue_first = ImageIO::stores_blue_first(format);
  const int threads = worker_threads(options.threads);
  writer_options.from_several_threads = parallel && !options.whole_buffer && threads > 1;
  // A PNG's one zlib stream would take most of the time on one thread (zlib is several times
  // slower than the decode), so its pieces are deflated on the decode's threads too.
  writer_options.compression_threads = parallel ? threads : 1;
  const std::unique_ptr<ImageIO::StripWriter> writer =
      ImageIO::open_strip_writer(output.writing_path(), width, height,
                                 grey ? PixelModel::kGrey : PixelModel::kRgb, writer_options);
  // Threads streaming into a file write each strip in place where the file allows it.
  const bool any_order = parallel && !options.whole_buffer && writer->any_order();
  const ImageBufferInfo layout = output_layout(grey, writer_options.blue_first);
  if (parallel) {
    decode_in_parallel(options, image, view, layout, callbacks, *writer, any_order);
  } else if (options.whole_buffer) {
    decode_whole(navigator, layout, image->default_pixel(), *writer, width, height);
  } else {
    decode_streaming(navigator, layout, image->default_pixel(), *writer, width, height,
                     strips_need_clearing(view, *image, options.level));
  }
  writer->finish();
  output.commit();
}

// The output strips, and the planes of the strip-by-strip decode, are large
// blocks that are freed and had again. By default glibc gives large blocks back
// to the system at once and faults them in zeroed again for the next use,
// which cost about a third of a strip-by-strip decode; keeping freed memory in
// the process avoids that.
// Where the system offers transparent huge pages on request, the heap that the
// planes come from is marked for them first: a strip's planes then fault in
// 2 MiB at a time instead of 4 KiB (some 6,000 faults fewer for 64 MP).
void keep_freed_memory() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, sizeof(void*) == 8 ? 32 << 20 : 512 << 10);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  prefer_huge_pages_for_thread_heap();
#endif
}

void decode_help(std::ostream& out) { out << kDecodeUsage; }

int run_decode(const std::vector<std::string>& args) {
  DecodeOptions options;
  try {
    options = parse_decode_options(args);
  } catch (const UsageError& error) {
    std::fprintf(stderr, "sidtool decode: %s\n(sidtool decode --help shows the options)\n",
                 error.message.c_str());
    return kExitUsage;
  }
  if (options.help) {
    decode_help(std::cout);
    return kExitOk;
  }
  if (!output_format(options.output)) {
    std::fprintf(stderr,
                 "sidtool decode: cannot tell the format of '%s': use .bmp, .png, .ppm or .pgm\n",
                 options.output.c_str());
    return kExitUsage;
  }

  install_stop_handler();
  fail_cleanly_if_the_input_is_cut(options.input);
  keep_freed_memory();
  set_plain_kernels(options.plain_kernels);
  ProgressBar bar;
  int status = kExitFailure;
  // The output is written to a temporary file that goes on failure: a file
  // that was at the path before stays as it was.
  std::optional<ReplacedOutput> output;
  const auto explain = [&](const char* message) {
    return output ? output->explain(message) : std::string(message);
  };
  try {
    output.emplace(options.output, ReplacedOutput::OnSignal::kRemove);
    decode_to_file(options, options.progress ? &bar : nullptr, *output);
    if (options.progress) bar.show(1.0f);
    bar.finish();
    return kExitOk;
  } catch (const Interrupt&) {
    bar.finish();
    std::fprintf(stderr, "sidtool decode: interrupted; '%s' was not written\n",
                 options.output.c_str());
    status = kExitInterrupted;
  } catch (const Exception& error) {
    bar.finish();
    std::fprintf(stderr, "sidtool decode: %s: %s\n", options.input.c_str(),
                 error.message() ? explain(error.message()).c_str() : "unknown library error");
  } catch (const std::bad_alloc&) {
    bar.finish();
    std::fprintf(stderr, "sidtool decode: %s: out of memory\n", options.input.c_str());
  } catch (const std::exception& error) {
    bar.finish();
    std::fprintf(stderr, "sidtool decode: %s\n", explain(error.what()).c_str());
  }
  return status;
}

}  // namespace

const Command kDecodeCommand = {
    "decode", "a level or region of a MrSID file as BMP, PNG, PPM or PGM", decode_help, run_decode};

}  // namespace Orvex::Sidtool
