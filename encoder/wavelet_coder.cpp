/*
 * Turns transformed planes into coded subbands, coarsest first. Each subband is cut into a grid of
 * big blocks; for each block and plane, BandCoder quantises the coefficients into an index buffer
 * and then codes that buffer, so the two calls must follow each other for the same rectangle.
 * Symbol counts are gathered over the whole block before its Huffman table is built and the code
 * blocks are written. Finished subbands go to a sink. Planes may also be coded in separate calls
 * and merged, in which case the caller fills the blocks left without data.
 */
#include "encoder/wavelet_coder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "encoder/code_block_coder.h"
#include "encoder/encoder_error.h"
#include "encoder/quantiser.h"
#include "encoder/subband_layout.h"

namespace Orvex {
namespace {

constexpr int kPatternSize = 128;

struct BlockRect {
  int x0, y0, width, height;  // in the subband's grid
};

// The buffers are members so that their storage is reused from block to block; each call clears or
// overwrites what the last block left. The parameters are held by reference and must outlive the
// coder.
class BandCoder {
 public:
  BandCoder(const CodingParameters& parameters) : parameters_(parameters) {}

  // Quantises one band of one big block into indices_ and reports the error.
  void quantise(const SamplePlane& plane, const SubbandPlace& place, const BlockRect& block,
                float step, const float* pattern, int subband, double* squared_error,
                std::uint64_t* clamped, SamplePlane* reconstruction) {
    indices_.resize(static_cast<std::size_t>(block.width) * block.height);
    const float inverse = 1.0f / step;
    const int ox = dither_offset_x(subband);
    const int oy = dither_offset_y(subband);
    double error = 0.0;
    const float dead_zone = pattern ? kUniformDeadZone : kDeadZone;
    for (int y = 0; y < block.height; ++y) {
      const int sy = block.y0 + y;
      const float* source = plane.row(place.y0 + sy) + place.x0 + block.x0;
      float* back_row =
          reconstruction ? reconstruction->row(place.y0 + sy) + place.x0 + block.x0 : nullptr;
      std::int32_t* out = indices_.data() + static_cast<std::size_t>(y) * block.width;
      // The pattern is anchored to the subband's grid, not to the block, so it runs on unbroken
      // across big blocks. In subband 0, where oy is 23, row 110 takes pattern row 133 % 128 = 5.
      const float* pattern_row =
          pattern ? pattern + static_cast<std::size_t>((sy + oy) % kPatternSize) * kPatternSize
                  : nullptr;
      for (int x = 0; x < block.width; ++x) {
        const float c = source[x];
        const float dither =
            pattern_row ? step * pattern_row[(block.x0 + x + ox) % kPatternSize] : 0.0f;
        const float shifted = c + dither;
        // With step 1, c = 1.0 and dither 0.25, the shifted value 1.25 gives index 1, which comes
        // back as 1.06 - 0.25 = 0.81. An index of 0 comes back as minus the dither.
        out[x] = Orvex::quantise(shifted, inverse, clamped, dead_zone);
        if (back_row) back_row[x] = dequantise(out[x], step) - dither;
        if (squared_error) {
          const double back = static_cast<double>(dequantise(out[x], step)) - dither;
          error += (back - c) * (back - c);
        }
      }
    }
    // Added rather than assigned, because the caller passes the same total for every block of a
    // subband.
    if (squared_error) *squared_error += error;
  }

  // Codes the indices of the block into band; none when every index is zero.
  std::optional<BandRecordPart> code(const BlockRect& block) {
    const int cbw = parameters_.code_block_width;
    const int cbh = parameters_.code_block_height;
    events_.clear();
    starts_.clear();
    counts_.fill(0);
    bool any = false;
    for (int y = 0; y < block.height; y += cbh) {
      for (int x = 0; x < block.width; x += cbw) {
        starts_.push_back(events_.size());
        const int w = std::min(cbw, block.width - x);
        const int h = std::min(cbh, block.height - y);
        const std::int32_t* first = indices_.data() + static_cast<std::size_t>(y) * block.width + x;
        // The call stands left of the || so that it runs for every code block; the other way
        // round, the first block with data would keep the later ones from adding events.
        any = append_code_block_events(first, w, h, block.width, events_, counts_) || any;
      }
    }
    // A closing offset, so that code block i owns the events from starts_[i] up to starts_[i + 1],
    // the last block included.
    starts_.push_back(events_.size());
    if (!any) return std::nullopt;
    BandRecordPart band = new_band();
    // One table serves all code blocks of this band, hence the second pass over the stored events.
    const HuffmanSpec spec = build_huffman_spec(counts_);
    band.bits = spec.bits;
    band.huffval = spec.values;
    const HuffmanEncodingTable table = make_encoding_table(spec);
    band.code_blocks.assign(starts_.size() - 1, {});
    for (std::size_t i = 0; i + 1 < starts_.size(); ++i) {
      std::vector<std::uint8_t>& bytes = band.code_blocks[i];
      // Each grid position keeps its entry even without events, so code_blocks stays in row order
      // with no holes.
      if (starts_[i] == starts_[i + 1]) {
        write_empty_code_block(bytes);
      } else {
        write_code_block(table, events_.data() + starts_[i], starts_[i + 1] - starts_[i], bytes);
      }
    }
    return band;
  }

 private:
  BandRecordPart new_band() const {
    BandRecordPart band;
    // The record stores the base step, not the weighted step used for quantising; decoder_step
    // derives that one from it.
    band.quant_step = parameters_.base_step;
    band.code_block_width = parameters_.code_block_width;
    band.code_block_height = parameters_.code_block_height;
    return band;
  }

  const CodingParameters& parameters_;
  std::vector<std::int32_t> indices_;
  std::vector<SymbolEvent> events_;
  std::vector<std::size_t> starts_;
  std::array<std::uint32_t, 256> counts_{};
};

void check_parameters(const WaveletPlanes& planes, const CodingParameters& parameters) {
  if (planes.planes.empty()) throw_encoder_error("no planes to code");
  for (const SamplePlane& plane : planes.planes) {
    if (plane.width != planes.width || plane.height != planes.height) {
      throw_encoder_error("planes of different sizes");
    }
  }
  // Written as a negated comparison so that NaN is refused too.
  if (!(parameters.base_step > 0.0f) || !std::isfinite(parameters.base_step)) {
    throw_encoder_error("the quantisation step must be a positive number");
  }
  if (parameters.big_block_size < 1) throw_encoder_error("the big-block size must be at least 1");
  if (parameters.code_block_width < 1 || parameters.code_block_height < 1) {
    throw_encoder_error("the code-block size must be at least 1 x 1");
  }
}

}  // namespace

// Since 37 is odd, 128 consecutive subbands get 128 different shifts: subband 3 gives 122, subband
// 4 gives 159 % 128 = 31.
std::uint8_t dither_offset_x(int subband) {
  return static_cast<std::uint8_t>((37 * subband + 11) % kPatternSize);
}

std::uint8_t dither_offset_y(int subband) {
  return static_cast<std::uint8_t>((59 * subband + 23) % kPatternSize);
}

float minimum_base_step(const WaveletPlanes& planes, const CodingParameters& parameters) {
  // A step of 1 stands in for the caller's, which plays no part in the result and so need not be
  // valid yet.
  check_parameters(planes,
                   CodingParameters{1.0f, parameters.big_block_size, parameters.code_block_width,
                                    parameters.code_block_height, nullptr});
  double step = 0.0;
  for (const SubbandPlace& place : subband_places(planes.width, planes.height, planes.nlev)) {
    float largest = 0.0f;
    for (const SamplePlane& plane : planes.planes) {
      for (int y = 0; y < place.height; ++y) {
        const float* row = plane.row(place.y0 + y) + place.x0;
        for (int x = 0; x < place.width; ++x) largest = std::max(largest, std::fabs(row[x]));
      }
    }
    // |c| / (B / w) + 0.44 + the dither's quarter step must stay below 32769;
    // the margin covers float rounding of the step.
    const double weight = subband_weight(place.level, place.k, place.j);
    // A largest value of 64000 in a band of weight 0.75 asks for a base step of 1.5; the band's
    // step is then 2 and the quotient exactly 32000.
    step = std::max(step, largest * weight / 32000.0);
  }
  return static_cast<float>(step);
}

void code_wavelet_planes(const WaveletPlanes& planes, const CodingParameters& parameters,
                         CodingErrors* errors, const SubbandSink& sink,
                         WaveletPlanes* reconstruction) {
  check_parameters(planes, parameters);
  const std::vector<SubbandPlace> places = subband_places(planes.width, planes.height, planes.nlev);
  const int num_bands = static_cast<int>(planes.planes.size());
  if (errors) {
    errors->squared_error.assign(num_bands, std::vector<double>(places.size(), 0.0));
    errors->samples.assign(places.size(), 0);
    errors->clamped = 0;
  }
  // Counted locally because quantise increments it through the pointer even when the caller wants
  // no errors.
  std::uint64_t clamped = 0;
  BandCoder coder(parameters);
  const int size = parameters.big_block_size;
  for (const SubbandPlace& place : places) {
    SubbandPart subband;
    subband.dither_offset_x = dither_offset_x(place.index);
    subband.dither_offset_y = dither_offset_y(place.index);
    const float weight = subband_weight(place.level, place.k, place.j);
    const float step = decoder_step(parameters.base_step, weight);
    if (errors)
      errors->samples[place.index] = static_cast<std::uint64_t>(place.width) * place.height;
    for (int by = 0; by < place.height; by += size) {
      for (int bx = 0; bx < place.width; bx += size) {
        const BlockRect rect{bx, by, std::min(size, place.width - bx),
                             std::min(size, place.height - by)};
        BlockEntryPart& block = subband.blocks.emplace_back();
        block.x0 = rect.x0;
        block.y0 = rect.y0;
        // The far corners are inclusive: in a subband 600 wide with blocks of 512, the second
        // block is 88 wide and runs from 512 to 599.
        block.x1 = rect.x0 + rect.width - 1;
        block.y1 = rect.y0 + rect.height - 1;
        block.bands.resize(num_bands);
        for (int b = 0; b < num_bands; ++b) {
          // b counts the planes of this call, first_band + b the bands of the picture; a lone
          // plane with first_band 1 therefore gets no dither.
          const float* pattern =
              parameters.first_band + b == 0 ? parameters.dither_pattern : nullptr;
          double* squared = errors ? &errors->squared_error[b][place.index] : nullptr;
          coder.quantise(planes.planes[b], place, rect, step, pattern, place.index, squared,
                         &clamped, reconstruction ? &reconstruction->planes[b] : nullptr);
          block.bands[b] = coder.code(rect);
        }
      }
    }
    // This has to come before the sink, which takes the subband over.
    if (parameters.all_bands) keep_one_band_per_block(subband, parameters);
    sink(place.index, std::move(subband));
  }
  if (errors) errors->clamped = clamped;
}

void keep_one_band_per_block(SubbandPart& subband, const CodingParameters& parameters) {
  for (BlockEntryPart& block : subband.blocks) {
    bool any = false;
    for (const auto& band : block.bands) any = any || band.has_value();
    // A block without band slots is passed over, since the record below goes into slot 0.
    if (any || block.bands.empty()) continue;
    BandRecordPart band;
    band.quant_step = parameters.base_step;
    band.code_block_width = parameters.code_block_width;
    band.code_block_height = parameters.code_block_height;
    const HuffmanSpec spec = build_huffman_spec({});
    band.bits = spec.bits;
    band.huffval = spec.values;
    // With inclusive corners this rounds up: a width of 88 and code blocks of 64 give (87 + 64) /
    // 64 = 2 columns, the same number that BandCoder::code makes.
    const int columns = (block.x1 - block.x0 + band.code_block_width) / band.code_block_width;
    const int rows = (block.y1 - block.y0 + band.code_block_height) / band.code_block_height;
    band.code_blocks.assign(static_cast<std::size_t>(columns) * rows, {});
    for (auto& bytes : band.code_blocks) write_empty_code_block(bytes);
    block.bands[0] = std::move(band);
  }
}

// Bands line up by the order of the calls, so parts must arrive with band 0 first. The first part
// also supplies the block corners and dither offsets; for later parts only the number of blocks is
// compared.
void append_bands(SubbandPart& merged, SubbandPart&& part) {
  if (merged.blocks.empty()) {
    merged = std::move(part);
    return;
  }
  if (merged.blocks.size() != part.blocks.size()) throw_encoder_error("bands of different layouts");
  for (std::size_t k = 0; k < merged.blocks.size(); ++k) {
    for (auto& band : part.blocks[k].bands) merged.blocks[k].bands.push_back(std::move(band));
  }
}

EncodedImage code_wavelet_planes(const WaveletPlanes& planes, const CodingParameters& parameters,
                                 CodingErrors* errors) {
  EncodedImage image;
  image.header.num_bands = static_cast<std::int32_t>(planes.planes.size());
  image.header.nlev = planes.nlev;
  image.header.width = planes.width;
  image.header.height = planes.height;
  // The index can be ignored because subbands arrive in ascending order, so each lands at its own
  // position.
  code_wavelet_planes(planes, parameters, errors, [&](int, SubbandPart&& subband) {
    image.subbands.push_back(std::move(subband));
  });
  return image;
}

}  // namespace Orvex
