// Turns the quantisation indices of code blocks into symbols and coded bytes.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "encoder/huffman_code_builder.h"
#include "encoder/quantiser.h"

namespace Orvex {

// One coded event: the symbol in the low byte, its extra bits above it.
using SymbolEvent = std::uint32_t;

// The alphabet: 1..100 zero runs, 101/102 +- an 8-bit magnitude, 103 a signed
// 16-bit value (104 its negation, used only for +32768), 105/106 zero runs with an
// 8/16-bit length, 107..255 the values -73..75.
constexpr int kRunSymbolMax = 100;
constexpr int kShortRunSymbol = 105;
constexpr int kLongRunSymbol = 106;
constexpr int kDirectOffset = 180;
constexpr int kDirectMin = -73;
constexpr int kDirectMax = 75;

inline int symbol_of(SymbolEvent event) { return static_cast<int>(event & 0xFF); }
inline std::uint32_t extra_of(SymbolEvent event) { return event >> 8; }
int extra_bit_count(int symbol);

// Appends the events of one code block (width x height indices, rows `stride`
// apart, |index| <= 32768) and adds them to counts. Trailing zeros are coded as
// a run, so that the decoder's counter reaches the block's end. Returns false,
// appending nothing, when every index is zero.
bool append_code_block_events(const std::int32_t* indices, int width, int height, int stride,
                              std::vector<SymbolEvent>& events,
                              std::array<std::uint32_t, 256>& counts);

// Code-block bytes: the marker FF A3, then the events coded with the table.
void write_code_block(const HuffmanEncodingTable& table, const SymbolEvent* events,
                      std::size_t count, std::vector<std::uint8_t>& out);

// An all-zero block: the marker and then FF D0, which the decoder takes for an
// empty stream without reading any symbol.
void write_empty_code_block(std::vector<std::uint8_t>& out);

}  // namespace Orvex
