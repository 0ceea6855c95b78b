// Huffman decoding of code blocks: the table-driven decoder against the plain bit walk, whole
// blocks and narrow windows, on blocks coded by the encoder with an optimal code.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "decoder/wavelet/code_block_decoder.h"
#include "decoder/wavelet/dequantisation.h"
#include "decoder/wavelet/huffman_table.h"
#include "encoder/code_block_coder.h"
#include "encoder/huffman_code_builder.h"

namespace {

using namespace Orvex;

// A band of code blocks with Laplacian indices of the given spread (smaller: more zeros),
// coded the way the encoder codes them.
struct CodedBand {
  static constexpr int kSide = 64;
  HuffmanSpec spec;
  std::vector<std::vector<std::uint8_t>> blocks;  // each followed by two bytes of the next
  // Size of the coded data alone: the constructor adds each block's length before it appends the
  // two marker bytes, so the byte rate and the bits per coefficient leave those out.
  std::size_t coded_bytes = 0;
  std::int64_t coefficients = 0;

  // Works in two passes, because the code depends on the symbol counts of the whole band: the
  // first turns every block into events and adds up the counts, the second writes the kept events
  // with the one table built from them. The fixed seed gives the same band in every run.
  explicit CodedBand(double spread, int count = 64) {
    std::mt19937 rng(42);
    std::exponential_distribution<double> magnitude(1.0 / spread);
    std::bernoulli_distribution negative(0.5);
    std::vector<std::vector<SymbolEvent>> events(count);
    std::array<std::uint32_t, 256> counts{};
    for (auto& e : events) {
      std::vector<std::int32_t> q(kSide * kSide);
      for (auto& v : q) {
        // Rounding down makes the zeros: an index is 0 when its magnitude falls below 1, which has
        // probability 1 - exp(-1 / spread). That is about 96% for spread 0.3, 49% for 1.5 and 15%
        // for 6.0.
        const auto m = static_cast<std::int32_t>(std::floor(magnitude(rng)));
        v = negative(rng) ? -m : m;
      }
      append_code_block_events(q.data(), kSide, kSide, kSide, e, counts);
    }
    spec = build_huffman_spec(counts);
    const HuffmanEncodingTable table = make_encoding_table(spec);
    for (const auto& e : events) {
      std::vector<std::uint8_t> bytes;
      // A block without events has its own coded form, so it never reaches write_code_block with a
      // count of zero.
      if (e.empty())
        write_empty_code_block(bytes);
      else
        write_code_block(table, e.data(), e.size(), bytes);
      coded_bytes += bytes.size();
      bytes.push_back(0xFF);  // the next code block's marker
      bytes.push_back(0xA3);
      blocks.push_back(std::move(bytes));
    }
    // With the default 64 blocks this is 64 * 64 * 64 = 262144, the number of coefficients that
    // one benchmark iteration decodes.
    coefficients = std::int64_t{count} * kSide * kSide;
  }
  HuffmanTable table() const { return HuffmanTable(spec.bits, spec.values); }
};

// The spread comes in tenths because benchmark arguments are integers: 3 selects 0.3, 15 selects
// 1.5 and 60 selects 6.0. All three bands are built on the first call, which the benchmarks make
// ahead of their timed loops, and are then shared.
const CodedBand& band_of(int spread_tenths) {
  static const CodedBand sparse(0.3), medium(1.5), dense(6.0);
  return spread_tenths <= 3 ? sparse : spread_tenths <= 15 ? medium : dense;
}

// The decoder is a template argument, so both variants run exactly the same loop and differ only
// in the function called.
template <auto Decode>
void BM_DecodeWholeBlocks(benchmark::State& state) {
  const CodedBand& band = band_of(static_cast<int>(state.range(0)));
  const HuffmanTable table = band.table();
  // Corners are inclusive, hence kSide - 1. The rectangle is passed both as the block and as the
  // window, so all 64 x 64 indices are wanted.
  const _rectangle block(0, 0, 0, CodedBand::kSide - 1, CodedBand::kSide - 1, 0);
  std::vector<std::int32_t> out(CodedBand::kSide * CodedBand::kSide);
  for (auto _ : state) {
    for (const auto& bytes : band.blocks) {
      // Clearing the output is timed as well, at the same cost for either decoder.
      std::fill(out.begin(), out.end(), 0);
      benchmark::DoNotOptimize(Decode(table, bytes, out, block, block, nullptr));
    }
    benchmark::ClobberMemory();
  }
  // Bytes are those of the compressed input, not of the indices written.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(band.coded_bytes));
  state.counters["coefficients/s"] = benchmark::Counter(
      static_cast<double>(state.iterations() * band.coefficients), benchmark::Counter::kIsRate);
  // A plain value and not a rate: 32768 coded bytes for 262144 coefficients would show as 1.0.
  state.counters["bits/coefficient"] =
      8.0 * static_cast<double>(band.coded_bytes) / static_cast<double>(band.coefficients);
}
BENCHMARK(BM_DecodeWholeBlocks<decode_code_block>)
    ->Name("Huffman/table/whole")
    ->Arg(3)
    ->Arg(15)
    ->Arg(60);
BENCHMARK(BM_DecodeWholeBlocks<decode_code_block_plain>)
    ->Name("Huffman/plain/whole")
    ->Arg(3)
    ->Arg(15)
    ->Arg(60);

// Decoding and dequantising whole blocks into a float plane as the leaf decoder does: the
// indices then the dequantiser, against the look-up entries that carry the coefficients.
void dequantise_after_indices(const HuffmanTable& table, const CodedBand& band, float step,
                              std::vector<std::int32_t>& indices, std::vector<float>& plane) {
  const _rectangle block(0, 0, 0, CodedBand::kSide - 1, CodedBand::kSide - 1, 0);
  for (const auto& bytes : band.blocks) {
    std::fill(indices.begin(), indices.end(), 0);
    benchmark::DoNotOptimize(decode_code_block(table, bytes, indices, block, block, nullptr));
    // Without dither and at position 0, 0, so the step alone determines the coefficients. Each
    // block overwrites the plane of the one before.
    dequantise_into(indices, CodedBand::kSide, CodedBand::kSide, step, std::nullopt, 0, 0,
                    plane.data(), CodedBand::kSide);
  }
}

// Here the float plane is cleared instead of an index buffer, and the decoder writes coefficients
// straight into it. The table must have been built with the same coefficient object that is passed
// along.
void dequantise_in_lookup(const HuffmanTable& table, const ReconstructionTable& coefficient,
                          const CodedBand& band, std::vector<float>& plane) {
  const _rectangle block(0, 0, 0, CodedBand::kSide - 1, CodedBand::kSide - 1, 0);
  for (const auto& bytes : band.blocks) {
    std::fill(plane.begin(), plane.end(), 0.0f);
    benchmark::DoNotOptimize(decode_code_block_dequantised(
        table, coefficient, bytes, plane.data(), CodedBand::kSide, block, block, nullptr));
  }
}

template <bool kInLookup>
void BM_DecodeDequantised(benchmark::State& state) {
  const CodedBand& band = band_of(static_cast<int>(state.range(0)));
  const float step = 3.25f;
  // One reconstruction table serves both the look-up entries and the decode call, so the two agree
  // on the step of 3.25 that the other variant hands to its dequantiser.
  const ReconstructionTable coefficient(step);
  const HuffmanTable table =
      kInLookup ? HuffmanTable(band.spec.bits, band.spec.values, coefficient) : band.table();
  std::vector<std::int32_t> indices(CodedBand::kSide * CodedBand::kSide);
  std::vector<float> plane(CodedBand::kSide * CodedBand::kSide);
  for (auto _ : state) {
    if constexpr (kInLookup)
      dequantise_in_lookup(table, coefficient, band, plane);
    else
      dequantise_after_indices(table, band, step, indices, plane);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(band.coded_bytes));
  state.counters["coefficients/s"] = benchmark::Counter(
      static_cast<double>(state.iterations() * band.coefficients), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeDequantised<false>)
    ->Name("Huffman/indices_then_dequantise/whole")
    ->Arg(3)
    ->Arg(15)
    ->Arg(60);
BENCHMARK(BM_DecodeDequantised<true>)
    ->Name("Huffman/dequantised_in_lookup/whole")
    ->Arg(3)
    ->Arg(15)
    ->Arg(60);

// A window of 16 columns in the lower half of each block: the skip phase decodes the rows
// above it without storing them.
template <auto Decode>
void BM_DecodeNarrowWindow(benchmark::State& state) {
  const CodedBand& band = band_of(15);
  const HuffmanTable table = band.table();
  const _rectangle block(0, 0, 0, CodedBand::kSide - 1, CodedBand::kSide - 1, 0);
  // Inclusive corners again: columns 24 to 39 and rows 32 to 63 make 16 x 32 indices, which is the
  // size of out.
  const _rectangle window(24, 32, 0, 39, CodedBand::kSide - 1, 0);
  std::vector<std::int32_t> out(16 * 32);
  for (auto _ : state) {
    for (const auto& bytes : band.blocks) {
      std::fill(out.begin(), out.end(), 0);
      benchmark::DoNotOptimize(Decode(table, bytes, out, block, window, nullptr));
    }
  }
  // Both rates count the whole blocks although only 512 of each block's 4096 indices are kept, so
  // they compare directly with the whole-block runs at argument 15.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(band.coded_bytes));
  state.counters["coefficients/s"] = benchmark::Counter(
      static_cast<double>(state.iterations() * band.coefficients), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeNarrowWindow<decode_code_block>)->Name("Huffman/table/narrow_window");
BENCHMARK(BM_DecodeNarrowWindow<decode_code_block_plain>)->Name("Huffman/plain/narrow_window");

// Building the tree and its look-up table, once per band of each big block.
void BM_BuildTable(benchmark::State& state) {
  // The band is fetched before the loop, so an iteration covers constructing one table from the
  // finished spec and destroying it again.
  const CodedBand& band = band_of(15);
  for (auto _ : state) benchmark::DoNotOptimize(band.table());
}
BENCHMARK(BM_BuildTable)->Name("Huffman/build_table");

}  // namespace
