// Filling the leaves of a subband tree from the file.
#include "decoder/wavelet/leaf_decoder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "decoder/database/big_blk.h"
#include "decoder/database/big_blk_band.h"
#include "decoder/foundation/data_format_exception.h"
#include "decoder/foundation/interrupt.h"
#include "decoder/foundation/null_pointer_exception.h"
#include "decoder/foundation/status.h"
#include "decoder/foundation/throw_status.h"
#include "decoder/mrsid/mrsid_image.h"
#include "decoder/wavelet/code_block_decoder.h"
#include "decoder/wavelet/dequantisation.h"
#include "decoder/wavelet/huffman_table.h"

namespace Orvex {
namespace {

// 1.5133282207855925 x 1.321590367859372 = 2: the step grows by this factor per level.
constexpr double kLevelStepBase = 1.5133282207855925;

// How far one byte of a code block can carry the sample counter: a zero run of 65535 costs at
// least 17 bits, and a stream stuck on a marker inside extra bits repeats at most eight
// symbols before it moves on by two bytes. A window needing more is reported as the end of
// data that its decode would reach, before anything is allocated for it.
constexpr std::uint64_t kMaxSamplesPerByte = std::uint64_t{1} << 19;

float level_step_factor(std::int32_t L) {
  return static_cast<float>(1.0 / std::pow(kLevelStepBase, L));
}

std::int64_t ceil_div(std::int64_t a, std::int64_t b) { return (a + b - 1) / b; }

// The code-block columns (or rows) c0..c1 of a tiling from `start` in steps of `size`, count
// of them, that meet lo..hi.
struct TileRange {
  std::int64_t first, last;
};
TileRange tiles_meeting(std::int64_t start, std::int64_t size, std::int64_t count, std::int64_t lo,
                        std::int64_t hi) {
  const std::int64_t first = lo <= start ? 0 : (lo - start) / size;
  const std::int64_t last = hi < start ? -1 : std::min(count - 1, (hi - start) / size);
  return {first, last};
}

// Everything that stays the same for the code blocks of one band of one big block.
struct BandJob {
  Subband& leaf;
  BigBlkBand& band;
  const BigBlk& block;
  std::int32_t band_index;
  float step;
  std::optional<DitherOffsets> dither;
  _rectangle region;
  std::vector<_rectangle>& written;  // the windows of this band that hold their samples
  // The code blocks are dequantised as they are decoded, through a table that carries the
  // coefficients, wherever the step is an ordinary number; a step of 0 (zeros, no dither) or
  // one that is not finite goes through the indices.
  bool dequantise_in_table() const { return step != 0.0f && std::isfinite(step); }
};

// Zeros the samples of one band of the leaf that no written window holds: the planes come
// unset, and most of them are wholly covered by code blocks.
void zero_unwritten(Subband& leaf, std::int32_t b, std::vector<_rectangle>& written) {
  const SubbandSupport& s = *leaf.support();
  float* plane = leaf.band(b);
  if (!plane) throw NullPointerException();
  std::sort(written.begin(), written.end(),
            [](const _rectangle& p, const _rectangle& q) { return p.x0 < q.x0; });
  for (std::int32_t y = s.y.lo; y <= s.y.hi; ++y) {
    float* row = plane + static_cast<std::ptrdiff_t>(y - s.y.lo) * leaf.row_stride();
    std::int32_t x = s.x.lo;  // the first sample of the row not known to be written
    for (const _rectangle& w : written) {
      if (y < w.y0 || y > w.y1) continue;
      if (w.x0 > x) std::fill(row + (x - s.x.lo), row + (w.x0 - s.x.lo), 0.0f);
      x = std::max(x, w.x1 + 1);
    }
    if (x <= s.x.hi) std::fill(row + (x - s.x.lo), row + (s.x.hi - s.x.lo) + 1, 0.0f);
  }
}

CodeBlockStateCache::Key key_of(const BandJob& job, std::int32_t j) {
  return {job.band_index, job.block.index(), job.leaf.index(), j};
}

// The band's tables, built (or found kept) when the first code block that has bytes needs them.
class TablesOnDemand {
 public:
  TablesOnDemand(const BandJob& job, BandTableCache& cache) : job_(job), cache_(cache) {}
  const BandTables& get() {
    if (!tables_) tables_ = &cache_.get(key(), [this] { return build(); });
    return *tables_;
  }
  BandTableCache::Key key() const {
    return {job_.leaf.index(), job_.block.index(), job_.band_index,
            std::bit_cast<std::uint32_t>(job_.step)};
  }

 private:
  BandTables build() const {
    const std::span<const std::uint8_t, 16> bits(job_.band.code_length_counts(), 16);
    const std::int32_t symbols = job_.band.num_symbols();
    if (symbols < 0 || symbols > HuffmanTable::kMaxSymbols)
      throw_status<DataFormatException>(kErrorDecompressingMrSIDFile);
    const std::span<const std::uint8_t> huffval(job_.band.symbol_table(),
                                                static_cast<std::size_t>(symbols));
    if (!job_.dequantise_in_table()) return BandTables{HuffmanTable(bits, huffval), std::nullopt};
    const ReconstructionTable coefficient(job_.step);
    return BandTables{HuffmanTable(bits, huffval, coefficient), coefficient};
  }

  const BandJob& job_;
  BandTableCache& cache_;
  const BandTables* tables_ = nullptr;
};

void decode_code_block_into_leaf(BandJob& job, TablesOnDemand& band_tables,
                                 const _rectangle& code_block, std::int32_t j,
                                 std::vector<std::int32_t>& indices, CodeBlockStateCache& cache,
                                 Orvex_ProcessCallbacks* callbacks) {
  _rectangle window = code_block;
  window.intersect(job.region);
  if (window.is_empty()) return;
  const CodeBlockStateCache::Key key = key_of(job, j);
  std::shared_ptr<const CodeBlockStateCache::Carried> carried = cache.carried(key);
  const std::span<const std::uint8_t> bytes =
      carried ? carried->bytes() : job.band.read_code_block_bytes(j);
  if (bytes.empty()) return;
  const BandTables& tables = band_tables.get();
  const HuffmanTable& table = tables.huffman;
  const std::optional<ReconstructionTable>& coefficient = tables.coefficient;
  const std::uint64_t reach =
      static_cast<std::uint64_t>((std::int64_t{window.y1} - code_block.y0) * code_block.width() +
                                 (window.x1 - code_block.x0) + 1);
  if (reach / kMaxSamplesPerByte >= bytes.size()) throw_status<DataFormatException>(kUnexpectedEof);

  const std::int32_t width = static_cast<std::int32_t>(window.width());
  const std::int32_t height = static_cast<std::int32_t>(window.height());
  const SubbandSupport& s = *job.leaf.support();
  const std::ptrdiff_t stride = job.leaf.row_stride();
  float* dest = job.leaf.band(job.band_index) +
                static_cast<std::ptrdiff_t>(window.y0 - s.y.lo) * stride + (window.x0 - s.x.lo);
  if (!callbacks) throw NullPointerException();
  // A state past the block's last sample resumes no later window (each would start the block
  // over all the same), so it is not kept: the cache holds only the blocks a strip cuts. The
  // bytes go on with the state while rows of the block remain below the window (the next
  // strip's window goes on there), so that each strip does not read the whole block from the
  // file again; a window that reached the block's last row may leave a state (the block's
  // right part lay outside it), but no later strip comes back to that block, and carrying its
  // bytes to the end of the decode would only hold memory.
  auto keep = [&](std::optional<CodeBlockState> state) {
    if (state && state->counter >= code_block.width() * code_block.height()) state.reset();
    if (!state || window.y1 >= code_block.y1) {
      cache.update(key, state);
      return;
    }
    if (!carried) {
      // Bytes in a mapping stay where they are; read ones are copied out of the read buffer.
      std::shared_ptr<const void> keeper = job.band.code_block_bytes_keeper();
      carried = keeper ? std::make_shared<const CodeBlockStateCache::Carried>(bytes, keeper)
                       : std::make_shared<const CodeBlockStateCache::Carried>(
                             std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    }
    cache.update(key, state, std::move(carried));
  };
  if (coefficient) {
    for (std::int32_t r = 0; r < height; ++r) std::fill_n(dest + r * stride, width, 0.0f);
    throw_if_interrupted(callbacks);
    keep(decode_code_block_dequantised(table, *coefficient, bytes, dest, stride, code_block, window,
                                       cache.find(key)));
    throw_if_interrupted(callbacks);
    if (job.dither)
      subtract_dither(dest, stride, width, height, job.step, *job.dither, window.x0, window.y0);
    job.written.push_back(window);
    return;
  }
  indices.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  throw_if_interrupted(callbacks);
  keep(decode_code_block(table, bytes, indices, code_block, window, cache.find(key)));
  throw_if_interrupted(callbacks);
  dequantise_into(indices, width, height, job.step, job.dither, window.x0, window.y0, dest, stride);
  job.written.push_back(window);
}

// Fetches code blocks first..last in one read, or fewer: those at either end whose bytes the
// cache carries need no reading (those between them are read along).
void fetch_uncarried(BandJob& job, const CodeBlockStateCache& cache, std::int32_t first,
                     std::int32_t last) {
  while (first <= last && cache.carried(key_of(job, first))) ++first;
  while (last >= first && cache.carried(key_of(job, last))) --last;
  if (first <= last) job.band.fetch_code_blocks(first, last);
}

void decode_band(BandJob job, CodeBlockStateCache& cache, BandTableCache& table_cache,
                 Orvex_ProcessCallbacks* callbacks, std::vector<std::int32_t>& indices) {
  const _rectangle rect = job.block.rect();
  const _dimension<std::int32_t> size = job.band.code_block_size();
  if (size.width <= 0 || size.height <= 0 || rect.is_empty())
    throw_status<DataFormatException>(kErrorDecompressingMrSIDFile);
  const std::int64_t columns = ceil_div(rect.width(), size.width);
  const std::int64_t rows = ceil_div(rect.height(), size.height);
  if (columns * rows != job.band.num_code_blocks())
    throw_status<DataFormatException>(kErrorDecompressingMrSIDFile);

  const TileRange cx = tiles_meeting(rect.x0, size.width, columns, job.region.x0, job.region.x1);
  const TileRange cy = tiles_meeting(rect.y0, size.height, rows, job.region.y0, job.region.y1);
  // The code blocks of a row lie one after another in the file, and so do whole rows: one
  // read fetches the rows when the region spans every column, else one read per row.
  auto index_of = [columns](std::int64_t r, std::int64_t c) {
    return static_cast<std::int32_t>(r * columns + c);
  };
  const bool all_columns = cx.first == 0 && cx.last == columns - 1;
  if (all_columns && cy.first <= cy.last)
    fetch_uncarried(job, cache, index_of(cy.first, 0), index_of(cy.last, columns - 1));
  TablesOnDemand tables(job, table_cache);
  for (std::int64_t r = cy.first; r <= cy.last; ++r) {
    if (!all_columns && cx.first <= cx.last)
      fetch_uncarried(job, cache, index_of(r, cx.first), index_of(r, cx.last));
    for (std::int64_t c = cx.first; c <= cx.last; ++c) {
      const auto j = static_cast<std::int32_t>(r * columns + c);
      decode_code_block_into_leaf(job, tables, code_block_rect(rect, size.width, size.height, j), j,
                                  indices, cache, callbacks);
    }
  }
  // No later window of the decode comes back to a block whose last row it has passed.
  if (job.region.y1 >= rect.y1) table_cache.forget(tables.key());
}

}  // namespace

_rectangle code_block_rect(const _rectangle& block, std::int32_t cbw, std::int32_t cbh,
                           std::int32_t j) {
  const std::int64_t columns = ceil_div(block.width(), cbw);
  const std::int64_t x0 = block.x0 + (j % columns) * cbw;
  const std::int64_t y0 = block.y0 + (j / columns) * cbh;
  const std::int64_t x1 = std::min<std::int64_t>(x0 + cbw - 1, block.x1);
  const std::int64_t y1 = std::min<std::int64_t>(y0 + cbh - 1, block.y1);
  return _rectangle(static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0), 0,
                    static_cast<std::int32_t>(x1), static_cast<std::int32_t>(y1), 0);
}

void decode_leaf(Subband& leaf, const LeafSource& image, std::int32_t L, CodeBlockStateCache& cache,
                 Orvex_ProcessCallbacks* callbacks) {
  if (!leaf.support()) return;
  if (leaf.index() >= 3 * image.nlev + 1) {  // a magnified level: no data in the file
    if (!leaf.has_data() || leaf.column_stride() != 1)
      leaf.allocate_planes();
    else
      leaf.fill(0.0f);
    return;
  }
  if (!leaf.has_data() || leaf.column_stride() != 1) leaf.allocate_planes_for_overwrite();

  const SubbandSupport& s = *leaf.support();
  const _rectangle region(s.x.lo, s.y.lo, 0, s.x.hi, s.y.hi, 0);
  const float step_factor = level_step_factor(L);
  std::optional<DitherOffsets> dither;
  if (image.dithered) {
    const SubbandInfo& info = image.database.subband_info(leaf.index());
    dither = DitherOffsets{info.dither_offset_x() & 0xFF, info.dither_offset_y() & 0xFF};
  }

  std::vector<std::int32_t> indices;
  std::vector<std::vector<_rectangle>> written(static_cast<std::size_t>(leaf.nbands()));
  std::optional<BandTableCache> own_tables;
  BandTableCache& tables = image.tables ? *image.tables : own_tables.emplace(0);
  CountedPointer<BigBlkIter> blocks = image.database.make_iterator(leaf.index(), region);
  for (BigBlk* block = blocks->current(); block; blocks->next(), block = blocks->current()) {
    if (block->num_bands() != leaf.nbands())
      throw_status<DataFormatException>(kErrorDecompressingMrSIDFile);
    for (std::int32_t b = 0; b < leaf.nbands(); ++b) {
      BigBlkBand* band = block->band(b);
      if (!band || band->is_empty()) continue;
      const float step = (step_factor / leaf.weight()) * band->quant_step();
      decode_band(BandJob{leaf, *band, *block, b, step, b == 0 ? dither : std::nullopt, region,
                          written[static_cast<std::size_t>(b)]},
                  cache, tables, callbacks, indices);
    }
  }
  for (std::int32_t b = 0; b < leaf.nbands(); ++b)
    zero_unwritten(leaf, b, written[static_cast<std::size_t>(b)]);
}

namespace {

bool leaf_has_coded_data(const Subband& leaf, const LeafSource& image) {
  if (!leaf.support() || leaf.index() >= 3 * image.nlev + 1) return false;
  const SubbandSupport& s = *leaf.support();
  const _rectangle region(s.x.lo, s.y.lo, 0, s.x.hi, s.y.hi, 0);
  CountedPointer<BigBlkIter> blocks = image.database.make_iterator(leaf.index(), region);
  for (BigBlk* block = blocks->current(); block; blocks->next(), block = blocks->current()) {
    for (std::int32_t b = 0; b < block->num_bands(); ++b) {
      const BigBlkBand* band = block->band(b);
      if (band && !band->is_empty() && band->num_code_blocks() > 0) return true;
    }
  }
  return false;
}

}  // namespace

bool tree_has_coded_data(Subband& root, const LeafSource& image) {
  bool found = false;
  root.for_each_leaf([&](const Subband& leaf) {
    if (!found) found = leaf_has_coded_data(leaf, image);
  });
  return found;
}

void decode_tree(Subband& root, const LeafSource& image, std::int32_t L, CodeBlockStateCache& cache,
                 Orvex_ProcessCallbacks* callbacks) {
  root.for_each_leaf([&](Subband& leaf) { decode_leaf(leaf, image, L, cache, callbacks); });
}

LeafSource LeafSource::of(const MrSIDImage& image) {
  return LeafSource{image.block_database(), image.nlev(), image.dither_enabled()};
}

void decode_leaf(Subband& leaf, const MrSIDImage& image, std::int32_t L, CodeBlockStateCache& cache,
                 Orvex_ProcessCallbacks* callbacks) {
  decode_leaf(leaf, LeafSource::of(image), L, cache, callbacks);
}

void decode_tree(Subband& root, const MrSIDImage& image, std::int32_t L, CodeBlockStateCache& cache,
                 Orvex_ProcessCallbacks* callbacks) {
  decode_tree(root, LeafSource::of(image), L, cache, callbacks);
}

}  // namespace Orvex
