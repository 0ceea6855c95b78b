// Fuzzes whole files without the other targets' size caps: the pictures whose
// headers claim far more than their bytes hold are where memory and time went
// unbounded. Each input is decoded through the plug-in's exports (the level it
// chooses, into the bitmap) and through sidtool's streamed decode (full
// resolution and the coarsest level, strip by strip into a writer that
// discards the rows), and the memory that each takes is held to its bound:
// what it hands over (the bitmap, one strip of rows) plus kWorkingSet, plus
// the strip's float planes (the rolling decode's rows for sidtool's) only when
// the picture has coded data to decode.
//
// The one cap is on time, not memory: a decode that would hand over more than
// kMaxOutputBytes, or more than kMaxOutputRows rows, is not asked for, since
// writing its output alone would take longer than a fuzzing run may (a picture
// a few pixels wide and a hundred million rows high is a million strips, some
// 20 s under the sanitizers). That is a thousand times the other targets'
// pictures, and far above what the faults' shapes need to show.
//
// Run with -malloc_limit_mb and -rss_limit_mb (scripts/fuzz-smoke sets them):
// no single block above the largest bitmap the plug-in makes, and no process
// above that with the sanitizers' own memory.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "decoder/color/transformer_registry.h"
#include "decoder/database/db_info.h"
#include "decoder/database/mrsid_navigator.h"
#include "decoder/foundation/exception.h"
#include "decoder/foundation/file_specification.h"
#include "decoder/image/color_space.h"
#include "decoder/image/streaming_image_buffer.h"
#include "decoder/image/strip_sink.h"
#include "decoder/mrsid/mrsid_file.h"
#include "decoder/mrsid/mrsid_image.h"
#include "decoder/wavelet/leaf_decoder.h"
#include "decoder/wavelet/subband.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/plugin_host.h"
#include "platform/win32_memory.h"
#include "plugin/page_decode.h"

// The allocator's hooks, present when a sanitizer is linked (the fuzz build,
// and the replay under AddressSanitizer); without them no bound is checked.
extern "C" {
__attribute__((weak)) int __sanitizer_install_malloc_and_free_hooks(
    void (*malloc_hook)(const volatile void*, std::size_t),
    void (*free_hook)(const volatile void*));
__attribute__((weak)) std::size_t __sanitizer_get_allocated_size(const volatile void* p);
}

namespace {

using Orvex::_rectangle;
using orvex_fuzz::check;

// Beyond what a decode hands over: trees' bookkeeping, code-block states,
// line scratch and the transformer.
constexpr std::int64_t kWorkingSet = std::int64_t{64} << 20;
constexpr std::int32_t kStripRows = 128;
constexpr std::int64_t kMaxOutputBytes = std::int64_t{128} << 20;
constexpr std::int64_t kMaxOutputRows = std::int64_t{1} << 20;
// A strip's tree needs rows beyond its own for the synthesis margins, and the
// merge of a level holds its children's planes and its own.
constexpr std::int64_t kMarginRows = 64;
constexpr std::int64_t kPlanesPerStrip = 3;
// The rolling decode holds, per band, two chunks of sixteen rows of each leaf, eight rows
// of each level and the rows that the extension repeats: some 130 rows of the picture's
// width in all, fewer for a picture of few rows.
constexpr std::int64_t kRollingRows = 160;
constexpr std::int64_t kRollingRowsPerRow = 12;

std::atomic<std::int64_t> live_bytes{0};
std::atomic<std::int64_t> peak_bytes{0};

void on_malloc(const volatile void*, std::size_t size) {
  const std::int64_t now = live_bytes += static_cast<std::int64_t>(size);
  std::int64_t peak = peak_bytes.load();
  while (now > peak && !peak_bytes.compare_exchange_weak(peak, now)) {
  }
}

void on_free(const volatile void* p) {
  if (p) live_bytes -= static_cast<std::int64_t>(__sanitizer_get_allocated_size(p));
}

bool counting() {
  static const bool installed = __sanitizer_install_malloc_and_free_hooks &&
                                __sanitizer_get_allocated_size &&
                                __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free) != 0;
  return installed;
}

// Runs work and traps when the memory it took at its peak passes bound.
template <typename Work>
void within(std::int64_t bound, Work&& work) {
  const bool checked = counting();
  const std::int64_t before = live_bytes.load();
  peak_bytes = before;
  work();
  if (checked) check(peak_bytes.load() - before <= bound);
}

// Discards the rows of a streamed decode.
class DiscardingWriter : public Orvex::StripSink {
 public:
  void write_rows(std::int32_t, const std::uint8_t*, std::int32_t, std::int32_t) override {}
};

// Whether any block of the picture holds code blocks: only then may a strip's
// decode take float planes of the strip's size.
bool has_coded_data(Orvex::MrSIDImage& image) {
  Orvex::DBInfo& database = image.block_database();
  database.lock();
  bool found = false;
  try {
    const auto tree = Orvex::build_subband_tree(
        image, _rectangle(0, 0, 0, image.width() - 1, image.height() - 1, 0), 0);
    found = Orvex::tree_has_coded_data(*tree, Orvex::LeafSource::of(image));
  } catch (...) {
    database.unlock();
    throw;
  }
  database.unlock();
  return found;
}

std::int64_t strip_planes(std::int64_t width, std::int64_t height, std::int32_t bands, bool coded) {
  if (!coded) return 0;
  return kPlanesPerStrip * width * (std::min<std::int64_t>(height, kStripRows) + kMarginRows) *
         bands * 4;
}

std::int64_t rolling_rows(std::int64_t width, std::int64_t height, std::int32_t bands,
                          bool coded) {
  if (!coded) return 0;
  return std::min(kRollingRows, kRollingRowsPerRow * height) * width * bands * 4;
}

void decode_streamed(const Orvex::CountedPointer<Orvex::MrSIDImage>& image, std::int32_t level,
                     bool coded) {
  const Orvex::_dimension<std::int32_t> size = image->size_at_level(level);
  Orvex::MrSIDNavigator navigator(image);
  navigator.set_level(level);
  navigator.set_region(_rectangle(0, 0, 0, size.width - 1, size.height - 1, 0));
  navigator.set_rolling_decode(true);  // as sidtool decodes
  const bool grey = image->color_scheme().code() == Orvex::COLORSPACE_GRAYSCALE;
  const Orvex::ImageBufferInfo layout = page_buffer_layout(grey);
  const std::int32_t rows = std::clamp(size.height, 1, kStripRows);
  const std::int64_t row_bytes = Orvex::StreamingImageBuffer::aligned_row_bytes(layout, size.width);
  if (row_bytes * size.height > kMaxOutputBytes || size.height > kMaxOutputRows) {
    orvex_fuzz::last_outcome = orvex_fuzz::Outcome::kSkippedByCap;
    return;
  }
  const std::int64_t strip = row_bytes * rows;
  within(strip + kWorkingSet + rolling_rows(size.width, size.height, image->num_bands(), coded),
         [&] {
           DiscardingWriter writer;
           Orvex::StreamingImageBuffer buffer(layout, size.width, rows, writer, true);
           buffer.set_background(image->default_pixel());
           navigator.decode(buffer);
         });
}

void decode_with_plugin(const std::string& path, const std::vector<std::uint8_t>& head, bool coded,
                        std::int32_t bands) {
  ImageSource source{};
  source.kind = 0;
  source.name = path.c_str();
  source.buffer = const_cast<std::uint8_t*>(head.data());
  PlugInImage* image = nullptr;
  const std::int32_t opened = IDP_OpenImage(&source, &image);
  check(opened == 0 || opened == -1 || opened == -6);
  if (opened != 0) return;
  ImageInfo info{};
  check(IDP_GetImageInfo(image, &info) == 0);
  check(info.width > 0 && info.height > 0);
  // The bitmap's layout follows the band count (grey: 8 bits and a palette).
  const bool grey = bands < 3;
  const std::int64_t row = (std::int64_t{info.width} * (grey ? 8 : 24) + 31) / 32 * 4;
  const std::int64_t bitmap = row * info.height + (grey ? 1064 : 40);
  if (bitmap > kMaxOutputBytes || info.height > kMaxOutputRows) {
    orvex_fuzz::last_outcome = orvex_fuzz::Outcome::kSkippedByCap;
    check(IDP_CloseImage(image) == 0);
    return;
  }
  within(bitmap + kWorkingSet + strip_planes(info.width, info.height, bands, coded), [&] {
    PageBitmap out{};
    const std::int32_t result = IDP_PageDecode(image, 0, &out);
    check(orvex_fuzz::is_result_code(result));
    check((result == 0) == (out.bitmap != nullptr));
    if (out.bitmap) check(GlobalFree(out.bitmap) == nullptr);
  });
  check(IDP_CloseImage(image) == 0);
}

void fuzz_file(const std::string& path, const std::vector<std::uint8_t>& head) {
  bool coded = false;
  std::int32_t bands = 0;
  {
    Orvex::MrSIDFile file(Orvex::FileSpecification(path.c_str()), 0);
    const Orvex::CountedPointer<Orvex::MrSIDImage>& image = file.image();
    coded = has_coded_data(*image);
    bands = image->num_bands();
    decode_streamed(image, image->nlev(), coded);
    decode_streamed(image, 0, coded);
  }
  decode_with_plugin(path, head, coded, bands);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static orvex_fuzz::StagingFile* staging = [] {
    Orvex::register_standard_factories();
    orvex_fuzz::initialise_plugin_once();
    return new orvex_fuzz::StagingFile;
  }();
  orvex_fuzz::last_outcome = orvex_fuzz::Outcome::kAccepted;
  if (!staging->write(data, size)) std::abort();
  std::vector<std::uint8_t> head(data, data + std::min<std::size_t>(size, 64));
  head.resize(std::max<std::size_t>(head.size(), 4), 0);
  try {
    fuzz_file(staging->path(), head);
  } catch (const Orvex::Exception&) {
    orvex_fuzz::last_outcome = orvex_fuzz::Outcome::kRejected;
  }
  return 0;
}
