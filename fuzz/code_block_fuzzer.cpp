// Fuzzes a Huffman table and the decoding of code-block windows.
//
// Input: 16 code-length counts, the symbols they call for, then six parameter
// bytes (block width and height, window corner and size, the row at which the
// window is split), then the code block's bytes. Besides "no crash", it holds
// the decoder to three equalities: the table-driven and the bit-by-bit decoders
// agree, and a window decoded in two calls (the second resuming from the first
// one's state, as strips do) equals the window decoded in one.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

#include "decoder/foundation/exception.h"
#include "decoder/foundation/rectangle.h"
#include "decoder/wavelet/code_block_decoder.h"
#include "decoder/wavelet/huffman_table.h"
#include "fuzz/fuzz_support.h"

namespace {

using Orvex::_rectangle;
using Orvex::CodeBlockState;
using Orvex::HuffmanTable;

// Code blocks stay small so that every input runs in microseconds.
constexpr std::int32_t kMaxBlockSide = 64;

struct Decoded {
  bool failed = false;
  std::vector<std::int32_t> samples;
  std::optional<CodeBlockState> state;
};

template <class Decoder>
Decoded decode(Decoder decoder, const HuffmanTable& table, std::span<const std::uint8_t> bytes,
               const _rectangle& block, const _rectangle& window, const CodeBlockState* resume) {
  Decoded result;
  result.samples.assign(static_cast<std::size_t>(window.width() * window.height()), 0);
  try {
    result.state = decoder(table, bytes, result.samples, block, window, resume);
  } catch (const Orvex::Exception&) {
    result.failed = true;
  }
  return result;
}

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  orvex_fuzz::last_outcome = orvex_fuzz::Outcome::kRejected;
  if (size < 16) return 0;
  std::array<std::uint8_t, 16> bits;
  std::copy(data, data + 16, bits.begin());
  std::size_t symbols = 0;
  for (std::uint8_t count : bits) symbols += count;
  symbols = std::min<std::size_t>(symbols, HuffmanTable::kMaxSymbols + 1);
  if (size < 16 + symbols + 6) return 0;
  const std::span<const std::uint8_t> huffval(data + 16, symbols);
  const std::uint8_t* parameters = data + 16 + symbols;
  const std::span<const std::uint8_t> bytes(parameters + 6, data + size);

  std::optional<HuffmanTable> table;
  try {
    table.emplace(std::span<const std::uint8_t, 16>(bits), huffval);
  } catch (const Orvex::Exception&) {
    return 0;
  }

  const std::int32_t width = parameters[0] % kMaxBlockSide + 1;
  const std::int32_t height = parameters[1] % kMaxBlockSide + 1;
  const _rectangle block(100, 200, 0, 100 + width - 1, 200 + height - 1, 0);
  const std::int32_t wx0 = block.x0 + parameters[2] % width;
  const std::int32_t wy0 = block.y0 + parameters[3] % height;
  const std::int32_t wx1 = wx0 + parameters[4] % (block.x1 - wx0 + 1);
  const std::int32_t wy1 = wy0 + parameters[5] % (block.y1 - wy0 + 1);
  const _rectangle window(wx0, wy0, 0, wx1, wy1, 0);

  const Decoded whole = decode(Orvex::decode_code_block, *table, bytes, block, window, nullptr);
  const Decoded plain =
      decode(Orvex::decode_code_block_plain, *table, bytes, block, window, nullptr);
  require(whole.failed == plain.failed);
  if (!whole.failed) {
    require(whole.samples == plain.samples);
    require(whole.state == plain.state);
  }

  // The same window as a top part and the rest, resumed like consecutive strips.
  const std::int32_t split = wy0 + (parameters[5] / 2) % (wy1 - wy0 + 1);
  if (split > wy0 && !whole.failed) {
    const _rectangle top(wx0, wy0, 0, wx1, split - 1, 0);
    const _rectangle rest(wx0, split, 0, wx1, wy1, 0);
    const Decoded first = decode(Orvex::decode_code_block, *table, bytes, block, top, nullptr);
    require(!first.failed);
    const Decoded second = decode(Orvex::decode_code_block, *table, bytes, block, rest,
                                  first.state ? &*first.state : nullptr);
    require(!second.failed);
    std::vector<std::int32_t> joined = first.samples;
    if (first.state) {
      joined.insert(joined.end(), second.samples.begin(), second.samples.end());
    } else {
      // An empty block leaves every window zero.
      joined.resize(whole.samples.size(), 0);
    }
    require(joined == whole.samples);
  }
  orvex_fuzz::last_outcome =
      whole.failed ? orvex_fuzz::Outcome::kRejected : orvex_fuzz::Outcome::kAccepted;
  return 0;
}
