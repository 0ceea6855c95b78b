// The grid index of one subband's big blocks: columns and rows cut at every
// block edge, each cell naming the block whose top-left corner starts it.
#include "decoder/database/block_grid.h"

#include <algorithm>
#include <string>

#include "decoder/foundation/data_format_exception.h"
#include "decoder/foundation/invalid_argument_exception.h"

namespace Orvex {

namespace {

// The sorted distinct cut positions 0, every start and every end + 1.
std::vector<std::int32_t> cuts(const std::vector<_rectangle>& blocks, bool columns) {
  std::vector<std::int32_t> values{0};
  values.reserve(2 * blocks.size() + 1);
  for (const _rectangle& r : blocks) {
    values.push_back(columns ? r.x0 : r.y0);
    values.push_back(columns ? r.x1 + 1 : r.y1 + 1);
  }
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  return values;
}

std::int32_t widest_gap(const std::vector<std::int32_t>& values) {
  std::int32_t widest = 0;
  for (std::size_t i = 1; i < values.size(); ++i)
    widest = std::max(widest, values[i] - values[i - 1]);
  return widest;
}

std::int32_t index_of(const std::vector<std::int32_t>& starts, std::int32_t value) {
  return static_cast<std::int32_t>(std::lower_bound(starts.begin(), starts.end(), value) -
                                   starts.begin());
}

}  // namespace

BlockGrid BlockGrid::build(const std::vector<_rectangle>& blocks, std::int32_t subband_index) {
  BlockGrid grid;
  grid.num_blocks = static_cast<std::int32_t>(blocks.size());
  if (blocks.empty()) return grid;

  std::vector<std::int32_t> columns = cuts(blocks, true);
  std::vector<std::int32_t> rows = cuts(blocks, false);
  grid.max_column_width = widest_gap(columns);
  grid.max_row_height = widest_gap(rows);
  // The last cut is the end of the last column (row), not a start.
  columns.pop_back();
  rows.pop_back();
  grid.num_columns = static_cast<std::int32_t>(columns.size());
  grid.num_rows = static_cast<std::int32_t>(rows.size());

  // A product grid has one cell per block; gaps between blocks can at most
  // double the columns and the rows. Anything beyond would size the cells by
  // the square of a count that the file backs only linearly.
  const std::uint64_t num_cells = std::uint64_t(grid.num_columns) * std::uint64_t(grid.num_rows);
  if (num_cells > 4 * std::uint64_t(blocks.size()) + 4)
    throw DataFormatException(("block rectangles of subband " + std::to_string(subband_index) +
                               " do not form a grid (" + std::to_string(grid.num_columns) +
                               " columns by " + std::to_string(grid.num_rows) + " rows for " +
                               std::to_string(blocks.size()) + " blocks)")
                                  .c_str());
  grid.column_starts = std::move(columns);
  grid.row_starts = std::move(rows);
  grid.cells.assign(static_cast<std::size_t>(num_cells), NoBlock);
  for (std::size_t k = 0; k < blocks.size(); ++k) {
    const std::size_t c = static_cast<std::size_t>(index_of(grid.column_starts, blocks[k].x0));
    const std::size_t r = static_cast<std::size_t>(index_of(grid.row_starts, blocks[k].y0));
    grid.cells[c * static_cast<std::size_t>(grid.num_rows) + r] = static_cast<std::int32_t>(k);
  }
  return grid;
}

std::int32_t find_column(std::int32_t a, const std::int32_t* starts, std::int32_t count,
                         std::int32_t step) {
  // A subband without blocks has no grid to search.
  if (!starts || count < 1) throw InvalidArgumentException("find_column needs at least one start");
  if (starts[count - 1] <= a) return count - 1;
  // The guess cannot pass the answer while no column is wider than step; the
  // clamps only keep a broken caller inside the array.
  std::int32_t i = std::clamp(step > 0 ? a / step : 0, 0, count - 1);
  if (starts[i] < a) {
    while (i + 1 < count && starts[i + 1] <= a) ++i;
  } else {
    while (i > 0 && starts[i] > a) --i;
  }
  return i;
}

}  // namespace Orvex
