// Fuzzes a whole MrSID file: open it from bytes, describe it, decode its
// coarsest level and a small region at full resolution.
//
// Besides "no crash", the region decoded in 16-row strips must equal the same
// region decoded as one strip: the strips' reuse of coefficients must never
// change a result, whatever the file holds. That check opens the file with
// the plain block iterator, which visits every block: the grid index finds
// the blocks under a region only when they tile their subband as a product
// grid, so on a damaged layout its answer rightly depends on the region. The
// rolling decode, also of the file read through a mapping, must give those bytes too.
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <streambuf>
#include <vector>

#include "decoder/color/transformer_registry.h"
#include "decoder/database/mrsid_navigator.h"
#include "decoder/foundation/exception.h"
#include "decoder/foundation/file_specification.h"
#include "decoder/foundation/random_access_file.h"
#include "decoder/image/color_space.h"
#include "decoder/image/image_buffer.h"
#include "decoder/image/image_buffer_info.h"
#include "decoder/mrsid/mrsid_file.h"
#include "decoder/mrsid/mrsid_image.h"
#include "fuzz/fuzz_support.h"

namespace {

using Orvex::_rectangle;

// What a viewer would never need and a fuzzer must not spend its time on.
constexpr std::int64_t kMaxDecodedPixels = 1 << 18;
constexpr std::int32_t kRegionSide = 64;

// Discards what it is given.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
};

Orvex::ImageBufferInfo layout_for(bool grey) {
  Orvex::ImageBufferInfo info;
  info.set_row_alignment(4);
  if (grey) {
    info.set_colorspace(Orvex::COLORSPACE_GRAYSCALE);
  } else {
    const std::int32_t blue_green_red[] = {2, 1, 0};
    info.set_band_map(blue_green_red);
  }
  return info;
}

std::vector<std::uint8_t> decode(Orvex::MrSIDNavigator& navigator, bool grey,
                                 std::int32_t strip_rows) {
  const _rectangle& view = navigator.region();
  const std::int64_t row_bytes = (view.width() * (grey ? 1 : 3) + 3) / 4 * 4;
  std::vector<std::uint8_t> memory(static_cast<std::size_t>(row_bytes * view.height()));
  Orvex::ImageBuffer buffer(layout_for(grey), memory.data());
  buffer.strip_step.y = strip_rows;
  navigator.decode(buffer);
  return memory;
}

// Open mode 1: the plain iterator; 0: the grid index, as the plug-in opens files.
constexpr std::int32_t kPlainBlocks = 1;
constexpr std::int32_t kGridIndex = 0;

void set_small_region(Orvex::MrSIDNavigator& navigator, const Orvex::MrSIDImage& image) {
  navigator.set_level(0);
  navigator.set_region(_rectangle(0, 0, 0, std::min(image.width(), kRegionSide) - 1,
                                  std::min(image.height(), kRegionSide) - 1, 0));
}

void check_strips_against_one_strip(const std::string& path, bool grey) {
  Orvex::MrSIDFile file(Orvex::FileSpecification(path.c_str()), kPlainBlocks);
  Orvex::MrSIDNavigator navigator(file.image());
  set_small_region(navigator, *file.image());
  const std::vector<std::uint8_t> in_strips = decode(navigator, grey, 16);
  const std::vector<std::uint8_t> in_one = decode(navigator, grey, 0);
  if (in_strips != in_one) std::abort();
  // The rolling decode reads the same code blocks: it must give the same bytes, and a file
  // that decodes in strips must decode rolling too.
  navigator.set_rolling_decode(true);
  try {
    if (decode(navigator, grey, 16) != in_one) std::abort();
    // So must the file read through a mapping, as sidtool reads it: the code blocks that a
    // strip leaves unfinished are then carried as views into the mapping, not as copies.
    Orvex::MrSIDFile mapped(Orvex::FileSpecification(path.c_str()), kPlainBlocks,
                            Orvex::RandomAccessFile::Access::kMapWherePossible);
    Orvex::MrSIDNavigator rolling(mapped.image());
    set_small_region(rolling, *mapped.image());
    rolling.set_rolling_decode(true);
    if (decode(rolling, grey, 16) != in_one) std::abort();
  } catch (const Orvex::Exception&) {
    std::abort();
  }
}

void fuzz_file(const std::string& path) {
  Orvex::MrSIDFile file(Orvex::FileSpecification(path.c_str()), kGridIndex);
  const Orvex::CountedPointer<Orvex::MrSIDImage>& image = file.image();
  NullBuffer discard;
  std::ostream nowhere(&discard);
  image->dump(nowhere);

  const bool grey = image->color_scheme().code() == Orvex::COLORSPACE_GRAYSCALE;
  Orvex::MrSIDNavigator navigator(image);
  if (navigator.region().width() * navigator.region().height() > kMaxDecodedPixels) {
    orvex_fuzz::last_outcome = orvex_fuzz::Outcome::kSkippedByCap;
    return;
  }
  decode(navigator, grey, 128);
  set_small_region(navigator, *image);
  decode(navigator, grey, 16);
  check_strips_against_one_strip(path, grey);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static orvex_fuzz::StagingFile* staging = [] {
    Orvex::register_standard_factories();
    return new orvex_fuzz::StagingFile;
  }();
  orvex_fuzz::last_outcome = orvex_fuzz::Outcome::kAccepted;
  if (!staging->write(data, size)) std::abort();
  try {
    fuzz_file(staging->path());
  } catch (const Orvex::Exception&) {
    orvex_fuzz::last_outcome = orvex_fuzz::Outcome::kRejected;
  }
  return 0;
}
