// Entropy decoding of one window of one code block: the bit reader with its two stuffing
// rules, the plain tree walk, the table-driven reader and the window loop that both share.
#include "decoder/wavelet/code_block_decoder.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <limits>
#include <type_traits>

#include "decoder/foundation/data_format_exception.h"
#include "decoder/foundation/invalid_argument_exception.h"
#include "decoder/foundation/status.h"
#include "decoder/foundation/throw_status.h"
#include "decoder/wavelet/code_block_alphabet.h"

namespace Orvex {
namespace {

constexpr std::int64_t kLongestRun = 65535;
// The counter may pass the block's last sample by one zero run and must stay a 32-bit value.
constexpr std::int64_t kMaxBlockSamples = std::numeric_limits<std::int32_t>::max() - kLongestRun;
// Offsets are kept in 32 bits and may pass the end of the buffer by a skipped byte.
constexpr std::size_t kMaxBytes = std::numeric_limits<std::int32_t>::max() - 2;

// One decoded symbol: the samples it covers and the value of the first of them; zero for a
// zero run. A coefficient of value 0 and a run of one sample are the same to the decoder. Two
// 32-bit fields, so that it travels in one register.
struct Symbol {
  std::int32_t advance;
  std::int32_t value;
};

constexpr Symbol zero_run(std::uint32_t n) { return {static_cast<std::int32_t>(n), 0}; }
constexpr Symbol coefficient(std::int32_t v) { return {1, v}; }

// The symbol with its extra bits: 101/102 +- 8 bits, 103/104 +- a signed 16-bit value,
// 105/106 a run of 8 or 16 bits.
Symbol escape(int s, std::uint32_t bits) {
  switch (s) {
    case 101:
      return coefficient(static_cast<std::int32_t>(bits));
    case 102:
      return coefficient(-static_cast<std::int32_t>(bits));
    case 103:
      return coefficient(static_cast<std::int16_t>(bits));
    case 104:
      return coefficient(-static_cast<std::int32_t>(static_cast<std::int16_t>(bits)));
    default:  // 105, 106
      return zero_run(bits);
  }
}

// The meaning of symbol s; extra(n) reads the n bits that follow its code word.
template <class ReadExtra>
[[gnu::always_inline]] inline Symbol interpret(int s, ReadExtra&& extra) {
  const SymbolMeaning& m = kSymbolMeanings[static_cast<std::size_t>(s)];
  if (m.extra_bits == 0) [[likely]]
    return Symbol{m.advance, m.value};
  return escape(s, extra(m.extra_bits));
}

// The reader's position: the byte being consumed, its next bit, and the next byte to load.
struct BitPosition {
  std::int64_t offset;
  std::uint32_t current;
  int bit;
};

// The bit-by-bit reader and tree walk, exactly as the format defines them.
class PlainReader {
 public:
  PlainReader(const HuffmanTable& table, std::span<const std::uint8_t> bytes, BitPosition at)
      : table_(table), bytes_(bytes), at_(at) {}

  Symbol next() {
    int node = 0;
    do {
      node = table_.child(node, code_bit());
    } while (node < HuffmanTable::kLeafBase);
    if (node > 2 * HuffmanTable::kLeafBase)
      throw_status<DataFormatException>(kErrorDecompressingMrSIDFile);
    return interpret(node - HuffmanTable::kLeafBase, [this](int n) { return extra_bits(n); });
  }

  BitPosition position() const { return at_; }
  void set_position(BitPosition at) { at_ = at; }

 private:
  std::uint8_t byte_at(std::int64_t pos) const {
    if (pos < 0 || static_cast<std::uint64_t>(pos) >= bytes_.size())
      throw_status<DataFormatException>(kUnexpectedEof);
    return bytes_[static_cast<std::size_t>(pos)];
  }
  unsigned take_bit() { return (at_.current >> (7 - at_.bit++)) & 1u; }

  // Inside a code word, a loaded 0xFF always drops the byte after it.
  unsigned code_bit() {
    const unsigned b = take_bit();
    if (at_.bit == 8) {
      at_.current = byte_at(at_.offset++);
      at_.bit = 0;
      if (at_.current == 0xFF) ++at_.offset;
    }
    return b;
  }

  // Inside extra bits, only a stuffed 0x00 is dropped; before a marker the position stays on
  // the 0xFF, which the next load yields again.
  unsigned extra_bit() {
    const unsigned b = take_bit();
    if (at_.bit == 8) {
      at_.current = byte_at(at_.offset++);
      at_.bit = 0;
      if (at_.current == 0xFF) {
        if (byte_at(at_.offset) == 0x00)
          ++at_.offset;
        else
          --at_.offset;
      }
    }
    return b;
  }

  std::uint32_t extra_bits(int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 1) | extra_bit();
    return v;
  }

  const HuffmanTable& table_;
  std::span<const std::uint8_t> bytes_;
  BitPosition at_;
};

// Table-driven reader. It holds up to 64 bits ahead in an accumulator, filled only with
// ordinary bytes and stuffed FF 00 pairs, which both stuffing rules read alike. It decodes a
// symbol from the accumulator only while that holds more than the longest symbol (16 code and
// 16 extra bits), so every load the plain reader would make is one already done here. Near a
// marker or the end of the buffer it hands over to the plain reader, symbol by symbol.
class TableReader {
 public:
  TableReader(const HuffmanTable& table, std::span<const std::uint8_t> bytes, BitPosition at)
      : table_(table), bytes_(bytes), plain_(table, bytes, at) {
    enter_fast(at);
  }

  [[gnu::always_inline]] Symbol next() {
    if (fast_) [[likely]] {
      if (nbits_ < kBitsNeeded) refill();
      if (nbits_ >= kBitsNeeded) [[likely]]
        return next_fast();
    }
    return next_slow();
  }

  // Decodes symbols for as long as counter stays below end and the accumulator can serve them,
  // storing at out[counter] when kStore each entry's stored value (an index or a coefficient, as
  // T is) or, for a symbol that the entry does not give directly, sample(value); returns the new
  // counter. The accumulator stays in locals; what the accumulator cannot serve (a marker or the
  // end of the bytes near) and codes that lead nowhere are left to next().
  template <bool kStore, class T, class SampleOf>
  [[gnu::always_inline]] std::int64_t run(T* out, std::int64_t counter, std::int64_t end,
                                          std::int64_t& run_start, const SampleOf& sample) {
    if (!fast_) return counter;
    std::uint64_t acc = acc_;
    int nbits = nbits_;
    std::int64_t last_zeros = run_start;
    while (counter < end) {
      if (nbits < kBitsNeeded) {
        refill(acc, nbits);
        if (nbits < kBitsNeeded) break;
      }
      const HuffmanTable::Lookup e =
          table_.lookup(static_cast<unsigned>(acc >> (64 - HuffmanTable::kLookupBits)));
      if (!e.direct) [[unlikely]] {
        // Long codes and symbols with extra bits (a twentieth of the symbols, most of them long
        // zero runs) stay in the loop: leaving it for next() would cost more than the symbol.
        int length = 0;
        const std::optional<Symbol> s = rare_symbol(e, acc, length);
        if (!s) break;
        acc <<= length;
        nbits -= length;
        if constexpr (kStore) out[counter] = sample(s->value);
        last_zeros = counter + (s->value != 0);
        counter += s->advance;
        continue;
      }
      acc <<= e.length;
      nbits -= e.length;
      if constexpr (kStore) out[counter] = std::bit_cast<T>(e.payload);
      last_zeros = counter + (e.value != 0);
      counter += e.advance;
    }
    acc_ = acc;
    nbits_ = nbits;
    run_start = last_zeros;
    return counter;
  }

  // The byte being consumed is the bytes_left-th last of those taken in: the one enter_fast
  // began with, or one that refill fetched from [start_.offset, fetch_pos_). That stretch is
  // ordinary bytes and FF 00 pairs only, so it parses back from its end without doubt: a 00
  // after an FF inside it is the pair's stuffed byte.
  BitPosition position() const {
    if (!fast_) return plain_.position();
    const int bytes_left = (nbits_ + 7) / 8;
    const int bit = 8 * bytes_left - nbits_;
    if (static_cast<unsigned>(bytes_left) >= fetched_)
      return BitPosition{start_.offset, start_.current, bit};
    auto pair_ends_at = [&](std::int64_t q) {
      return q - 2 >= start_.offset && bytes_[static_cast<std::size_t>(q - 1)] == 0x00 &&
             bytes_[static_cast<std::size_t>(q - 2)] == 0xFF;
    };
    std::int64_t next = fetch_pos_;  // where the loads go on after the byte sought
    for (int k = 1; k < bytes_left; ++k) next -= pair_ends_at(next) ? 2 : 1;
    const std::uint32_t value =
        pair_ends_at(next) ? 0xFF : bytes_[static_cast<std::size_t>(next - 1)];
    return BitPosition{next, value, bit};
  }

 private:
  static constexpr int kBitsNeeded = 2 * HuffmanTable::kMaxCodeLength + 1;

  // Near a marker or the end of the buffer: one symbol by the plain walk, then back to the
  // accumulator if it can be filled again.
  [[gnu::noinline]] Symbol next_slow() {
    if (fast_) {
      plain_.set_position(position());
      fast_ = false;
    }
    const Symbol s = plain_.next();
    enter_fast(plain_.position());
    return s;
  }

  void enter_fast(BitPosition at) {
    acc_ = static_cast<std::uint64_t>(at.current & 0xFF) << (56 + at.bit);
    nbits_ = 8 - at.bit;
    start_ = at;
    fetched_ = 1;
    fetch_pos_ = at.offset;
    blocked_ = false;
    refill();
    fast_ = nbits_ >= kBitsNeeded;
  }

  void refill() { refill(acc_, nbits_); }

  // The same on an accumulator held by the caller, so that a loop can keep it in registers.
  [[gnu::always_inline]] void refill(std::uint64_t& acc, int& nbits) {
    const std::int64_t size = static_cast<std::int64_t>(bytes_.size());
    while (nbits <= 56 && !blocked_) {
      // Eight bytes at once while none of them is an FF: as many whole bytes as fit.
      if (fetch_pos_ + 8 <= size) {
        std::uint64_t word;
        std::memcpy(&word, bytes_.data() + fetch_pos_, sizeof word);
        if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
        const std::uint64_t inverse = ~word;  // an FF byte is a zero byte of it
        if (((inverse - 0x0101010101010101ull) & ~inverse & 0x8080808080808080ull) == 0) {
          const int n = (64 - nbits) / 8;
          const std::uint64_t whole = n == 8 ? word : word & ~(~std::uint64_t{0} >> (8 * n));
          acc |= whole >> nbits;
          nbits += 8 * n;
          fetch_pos_ += n;
          fetched_ += static_cast<unsigned>(n);
          break;
        }
      }
      if (fetch_pos_ >= size) {
        blocked_ = true;
        break;
      }
      const std::uint32_t b = bytes_[static_cast<std::size_t>(fetch_pos_)];
      std::int64_t next = fetch_pos_ + 1;
      if (b == 0xFF) {
        if (next >= size || bytes_[static_cast<std::size_t>(next)] != 0x00) {
          blocked_ = true;
          break;
        }
        ++next;
      }
      acc |= static_cast<std::uint64_t>(b) << (56 - nbits);
      nbits += 8;
      ++fetched_;
      fetch_pos_ = next;
    }
  }

  void consume(int n) {
    acc_ <<= n;
    nbits_ -= n;
  }

  // The symbol of an entry that is not direct, read from acc (the tree walk below the look-up,
  // then the extra bits), and the bits it takes: at most 16 of code and 16 extra, which the
  // accumulator holds. None for a code that leads nowhere.
  std::optional<Symbol> rare_symbol(const HuffmanTable::Lookup& e, std::uint64_t acc,
                                    int& length) const {
    int slot = e.slot();
    length = e.length;
    while (slot < HuffmanTable::kLeafBase) {
      slot = table_.child(slot, static_cast<unsigned>((acc << length) >> 63));
      ++length;
    }
    if (slot > 2 * HuffmanTable::kLeafBase) return std::nullopt;
    const std::uint64_t rest = acc << length;
    return interpret(slot - HuffmanTable::kLeafBase, [&](int n) {
      length += n;
      return static_cast<std::uint32_t>(rest >> (64 - n));
    });
  }

  [[gnu::always_inline]] Symbol next_fast() {
    const HuffmanTable::Lookup e =
        table_.lookup(static_cast<unsigned>(acc_ >> (64 - HuffmanTable::kLookupBits)));
    if (e.direct) [[likely]] {
      consume(e.length);
      return Symbol{e.advance, e.value};
    }
    int length = 0;
    const std::optional<Symbol> s = rare_symbol(e, acc_, length);
    if (!s) throw_status<DataFormatException>(kErrorDecompressingMrSIDFile);
    consume(length);
    return *s;
  }

  const HuffmanTable& table_;
  std::span<const std::uint8_t> bytes_;
  PlainReader plain_;
  bool fast_ = false;
  std::uint64_t acc_ = 0;  // next bit in the most significant position
  int nbits_ = 0;
  std::int64_t fetch_pos_ = 0;
  bool blocked_ = false;
  unsigned fetched_ = 0;  // bytes taken in since enter_fast, the first included
  BitPosition start_{};   // where enter_fast began
};

// The window inside its block, in raster positions of the block.
struct WindowGeometry {
  std::int64_t block_width;
  std::int64_t first_sample;  // raster index of the window's top-left sample
  std::int64_t width;
  std::int64_t height;
};

WindowGeometry check_geometry(const _rectangle& block, const _rectangle& window,
                              std::size_t byte_count) {
  // Each side is bounded first, so that the product of two 32-bit extents cannot overflow.
  if (block.width() <= 0 || block.height() <= 0 || block.width() > kMaxBlockSamples ||
      block.height() > kMaxBlockSamples || block.width() * block.height() > kMaxBlockSamples)
    throw_status<DataFormatException>(kErrorDecompressingMrSIDFile);
  if (byte_count > kMaxBytes) throw_status<DataFormatException>(kErrorDecompressingMrSIDFile);
  if (window.is_empty() || window.x0 < block.x0 || window.y0 < block.y0 || window.x1 > block.x1 ||
      window.y1 > block.y1)
    throw InvalidArgumentException("Code-block window outside its code block.");
  WindowGeometry g{block.width(),
                   (std::int64_t{window.y0} - block.y0) * block.width() + (window.x0 - block.x0),
                   window.width(), window.height()};
  return g;
}

// A state can resume this window when every window sample lies at or after the known zeros
// that end it.
bool can_resume(const CodeBlockState* s, const WindowGeometry& g) {
  return s && s->bit_index >= 0 && s->bit_index <= 7 && s->current_byte <= 0xFF &&
         s->byte_offset >= 0 && s->run_start >= 0 && s->run_start <= s->counter &&
         s->run_start <= g.first_sample;
}

// The position after the marker, or none for an empty block (FF A3 followed by a marker).
std::optional<BitPosition> start_of_stream(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 3) throw_status<DataFormatException>(kUnexpectedEof);
  if (bytes[0] != 0xFF || bytes[1] != 0xA3)
    throw_status<DataFormatException>(kUnexpectedMarkerByte);
  BitPosition at{3, bytes[2], 0};
  if (at.current == 0xFF) {
    if (bytes.size() < 4) throw_status<DataFormatException>(kUnexpectedEof);
    if (bytes[3] != 0x00) return std::nullopt;
    at.offset = 4;
  }
  return at;
}

// Where a window's samples go: indices row after row, or coefficients into rows of a plane.
struct IndexOutput {
  using Sample = std::int32_t;
  std::span<std::int32_t> samples;
  std::int64_t width;
  void check(const WindowGeometry& g) const {
    if (static_cast<std::uint64_t>(g.width * g.height) != samples.size())
      throw InvalidArgumentException("Code-block window and its output differ in size.");
  }
  std::int32_t* row(std::int64_t r) const { return samples.data() + r * width; }
  static std::int32_t sample(std::int32_t q) { return q; }
};

struct CoefficientOutput {
  using Sample = float;
  float* first;
  std::ptrdiff_t stride;
  const ReconstructionTable& coefficient;
  static void check(const WindowGeometry&) {}
  float* row(std::int64_t r) const { return first + r * stride; }
  float sample(std::int32_t q) const { return coefficient(q); }
};

template <class Reader, class Output>
std::optional<CodeBlockState> decode_window(const HuffmanTable& table,
                                            std::span<const std::uint8_t> bytes, const Output& out,
                                            const _rectangle& block, const _rectangle& window,
                                            const CodeBlockState* resume) {
  const WindowGeometry g = check_geometry(block, window, bytes.size());
  out.check(g);
  using Sample = typename Output::Sample;
  BitPosition at{};
  std::int64_t counter = 0, run_start = 0;
  if (can_resume(resume, g)) {
    at = BitPosition{resume->byte_offset, resume->current_byte, resume->bit_index};
    counter = resume->counter;
    run_start = resume->run_start;
  } else {
    const std::optional<BitPosition> start = start_of_stream(bytes);
    if (!start) return std::nullopt;
    at = *start;
  }
  Reader reader(table, bytes, at);
  // run_start follows the last known zeros: the samples of a zero run (or a zero value).
  auto advance = [&](const Symbol& s) {
    run_start = counter + (s.value != 0);
    counter += s.advance;
  };
  // Row by row: skip (decoding, not storing) up to the row's start, then store up to its end.
  // A run may end anywhere, also in the gap between two window rows; the next row then skips
  // again from there, so no row is ever taken for another. Every symbol stores its first
  // value, a zero for a run, which leaves the zeroed output as it was and saves a branch.
  for (std::int64_t r = 0; r < g.height; ++r) {
    const std::int64_t row_start = g.first_sample + r * g.block_width;
    const std::int64_t row_end = row_start + g.width;
    // advance() moves counter through its reference capture, which the check does not see.
    Sample* row = out.row(r);
    if constexpr (std::is_same_v<Reader, TableReader>) {
      // Symbols in a tight loop; one at a time near a marker or the end of the bytes.
      while (counter < row_start) {
        counter = reader.template run<false>(static_cast<Sample*>(nullptr), counter, row_start,
                                             run_start, [](std::int32_t) { return Sample{}; });
        if (counter < row_start) advance(reader.next());
      }
      Sample* const row_origin = row - row_start;  // indexed by counter
      while (counter < row_end) {
        counter = reader.template run<true>(row_origin, counter, row_end, run_start,
                                            [&out](std::int32_t q) { return out.sample(q); });
        if (counter >= row_end) break;
        const Symbol s = reader.next();
        row[counter - row_start] = out.sample(s.value);
        advance(s);
      }
      continue;
    }
    // NOLINTNEXTLINE(bugprone-infinite-loop)
    while (counter < row_start) advance(reader.next());
    // NOLINTNEXTLINE(bugprone-infinite-loop)
    while (counter < row_end) {
      const Symbol s = reader.next();
      row[counter - row_start] = out.sample(s.value);
      advance(s);
    }
  }
  const BitPosition end = reader.position();
  return CodeBlockState{static_cast<std::int32_t>(end.offset), end.current, end.bit,
                        static_cast<std::int32_t>(counter), static_cast<std::int32_t>(run_start)};
}

}  // namespace

std::optional<CodeBlockState> decode_code_block(const HuffmanTable& table,
                                                std::span<const std::uint8_t> bytes,
                                                std::span<std::int32_t> out,
                                                const _rectangle& block, const _rectangle& window,
                                                const CodeBlockState* resume) {
  return decode_window<TableReader>(table, bytes, IndexOutput{out, window.width()}, block, window,
                                    resume);
}

std::optional<CodeBlockState> decode_code_block_plain(
    const HuffmanTable& table, std::span<const std::uint8_t> bytes, std::span<std::int32_t> out,
    const _rectangle& block, const _rectangle& window, const CodeBlockState* resume) {
  return decode_window<PlainReader>(table, bytes, IndexOutput{out, window.width()}, block, window,
                                    resume);
}

std::optional<CodeBlockState> decode_code_block_dequantised(
    const HuffmanTable& table, const ReconstructionTable& coefficient,
    std::span<const std::uint8_t> bytes, float* out, std::ptrdiff_t out_stride,
    const _rectangle& block, const _rectangle& window, const CodeBlockState* resume) {
  return decode_window<TableReader>(table, bytes, CoefficientOutput{out, out_stride, coefficient},
                                    block, window, resume);
}

}  // namespace Orvex
