// The grid index of one subband's big blocks: columns and rows cut at every
// block edge, each cell naming the block whose top-left corner starts it.
#pragma once

#include <cstdint>
#include <vector>

#include "decoder/foundation/rectangle.h"

namespace Orvex {

struct BlockGrid {
  // A cell where no block's top-left corner lies.
  static constexpr std::int32_t NoBlock = 2147483647;

  std::int32_t num_blocks = 0;
  std::int32_t num_columns = 0;
  std::int32_t num_rows = 0;
  // Ascending: the first coefficient column (row) of each grid column (row).
  std::vector<std::int32_t> column_starts;
  std::vector<std::int32_t> row_starts;
  std::int32_t max_column_width = 0;
  std::int32_t max_row_height = 0;
  // num_columns x num_rows block indexes, column first.
  std::vector<std::int32_t> cells;

  std::int32_t cell(std::int32_t column, std::int32_t row) const {
    return cells[static_cast<std::size_t>(column) * static_cast<std::size_t>(num_rows) +
                 static_cast<std::size_t>(row)];
  }

  // The grid of blocks whose rectangles are non-empty and start at 0 or more.
  // Throws DataFormatException (naming the subband) when the rectangles are so
  // far from a product grid that its cells would outnumber the blocks more
  // than four times.
  static BlockGrid build(const std::vector<_rectangle>& blocks, std::int32_t subband_index);
};

// The index of the last of count ascending starts that is at most a; starts[0]
// is 0, a >= 0, and no column is wider than step, so the search starts at the
// guess a / step and walks only a few steps. Without starts (count below 1)
// there is nothing to find: InvalidArgumentException.
std::int32_t find_column(std::int32_t a, const std::int32_t* starts, std::int32_t count,
                         std::int32_t step);

}  // namespace Orvex
