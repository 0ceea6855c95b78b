/*
 * Scans a block's quantisation indices row by row, turns them into Huffman symbols with extra
 * bits, and writes such events as a marked, bit-stuffed stream. The two halves share the events
 * and the counts: append_code_block_events fills both, so that a table built from the counts can
 * code the same events in write_code_block. That table therefore needs a code for each symbol that
 * the events passed with it contain.
 */
#include "encoder/code_block_coder.h"

#include <algorithm>

#include "encoder/encoder_error.h"
#include "encoder/stuffed_bit_writer.h"

namespace Orvex {
namespace {

SymbolEvent make_event(int symbol, std::uint32_t extra = 0) {
  return static_cast<SymbolEvent>(symbol) | (extra << 8);
}

void push(std::vector<SymbolEvent>& events, std::array<std::uint32_t, 256>& counts,
          SymbolEvent event) {
  events.push_back(event);
  ++counts[symbol_of(event)];
}

// Emits nothing for a run of 0, so the caller need not test for adjacent nonzero values. A run of
// 70000 becomes symbol 106 twice, with lengths 65535 and 4465.
void push_zero_run(std::vector<SymbolEvent>& events, std::array<std::uint32_t, 256>& counts,
                   std::uint32_t run) {
  while (run > 0) {
    if (run <= kRunSymbolMax) {
      push(events, counts, make_event(static_cast<int>(run)));
      return;
    }
    if (run <= 0xFF) {
      push(events, counts, make_event(kShortRunSymbol, run));
      return;
    }
    const std::uint32_t part = std::min<std::uint32_t>(run, 0xFFFF);
    push(events, counts, make_event(kLongRunSymbol, part));
    run -= part;
  }
}

void push_value(std::vector<SymbolEvent>& events, std::array<std::uint32_t, 256>& counts,
                std::int32_t value) {
  // The narrowest form that holds the value wins: 75 becomes symbol 255 alone, 76 becomes 101 with
  // 8 extra bits, -300 becomes 103 with 0xFED4. A zero would map to 180 here, so the caller must
  // divert zeros to runs.
  if (value >= kDirectMin && value <= kDirectMax) {
    push(events, counts, make_event(value + kDirectOffset));
  } else if (value > 0 && value <= 0xFF) {
    push(events, counts, make_event(101, static_cast<std::uint32_t>(value)));
  } else if (value < 0 && value >= -0xFF) {
    push(events, counts, make_event(102, static_cast<std::uint32_t>(-value)));
  } else if (value >= -32768 && value <= 32767) {
    push(events, counts, make_event(103, static_cast<std::uint32_t>(value) & 0xFFFF));
  } else if (value == kLargestIndex) {
    // 104 negates the signed 16-bit value: 0x8000 gives +32768.
    push(events, counts, make_event(104, 0x8000));
  } else {
    throw_encoder_error("quantisation index out of the coded range");
  }
}

}  // namespace

int extra_bit_count(int symbol) {
  switch (symbol) {
    case 101:
    case 102:
    case kShortRunSymbol:
      return 8;
    case 103:
    case 104:
    case kLongRunSymbol:
      return 16;
    default:
      return 0;
  }
}

bool append_code_block_events(const std::int32_t* indices, int width, int height, int stride,
                              std::vector<SymbolEvent>& events,
                              std::array<std::uint32_t, 256>& counts) {
  bool any = false;
  // A separate pass settles the all-zero case before events or counts are touched.
  for (int y = 0; y < height && !any; ++y) {
    const std::int32_t* row = indices + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < width; ++x) any = any || row[x] != 0;
  }
  if (!any) return false;
  // Not reset at row ends, so one run can span several rows.
  std::uint32_t run = 0;
  for (int y = 0; y < height; ++y) {
    const std::int32_t* row = indices + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      const std::int32_t value = row[x];
      if (value == 0) {
        ++run;
        continue;
      }
      push_zero_run(events, counts, run);
      run = 0;
      push_value(events, counts, value);
    }
  }
  push_zero_run(events, counts, run);
  return true;
}

void write_code_block(const HuffmanEncodingTable& table, const SymbolEvent* events,
                      std::size_t count, std::vector<std::uint8_t>& out) {
  // The marker goes straight into out, ahead of the bit writer's stuffed data.
  out.push_back(0xFF);
  out.push_back(0xA3);
  StuffedBitWriter writer(out);
  for (std::size_t i = 0; i < count; ++i) {
    const int symbol = symbol_of(events[i]);
    writer.put(table.code[symbol], table.length[symbol]);
    const int extra = extra_bit_count(symbol);
    if (extra > 0) writer.put(extra_of(events[i]), extra);
  }
  writer.finish();
}

void write_empty_code_block(std::vector<std::uint8_t>& out) {
  out.insert(out.end(), {0xFF, 0xA3, 0xFF, 0xD0});
}

}  // namespace Orvex
