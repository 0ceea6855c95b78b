// The grid index of a subband's blocks and the column lookup.
#include "decoder/database/block_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "decoder/foundation/data_format_exception.h"
#include "decoder/foundation/invalid_argument_exception.h"

namespace {

using namespace Orvex;

// w x h blocks of bw x bh over a subband of sw x sh (smaller at its edges).
std::vector<_rectangle> tiling(int sw, int sh, int bw, int bh) {
  std::vector<_rectangle> blocks;
  for (int y = 0; y < sh; y += bh)
    for (int x = 0; x < sw; x += bw)
      blocks.emplace_back(x, y, 0, std::min(x + bw, sw) - 1, std::min(y + bh, sh) - 1, 0);
  return blocks;
}

TEST(BlockGrid, ThreeByTwoEqualBlocks) {
  const BlockGrid grid = BlockGrid::build(tiling(30, 20, 10, 10), 0);
  EXPECT_EQ(grid.num_blocks, 6);
  EXPECT_EQ(grid.num_columns, 3);
  EXPECT_EQ(grid.num_rows, 2);
  EXPECT_EQ(grid.column_starts, (std::vector<std::int32_t>{0, 10, 20}));
  EXPECT_EQ(grid.row_starts, (std::vector<std::int32_t>{0, 10}));
  EXPECT_EQ(grid.max_column_width, 10);
  EXPECT_EQ(grid.max_row_height, 10);
  // Block k (row-major in the list) sits at column k % 3, row k / 3.
  for (int k = 0; k < 6; ++k) EXPECT_EQ(grid.cell(k % 3, k / 3), k);
}

TEST(BlockGrid, BlocksInAnyOrderGiveTheSameGrid) {
  const std::vector<_rectangle> ordered = tiling(37, 23, 8, 6);
  const BlockGrid reference = BlockGrid::build(ordered, 0);
  EXPECT_EQ(reference.max_column_width, 8);
  std::mt19937 random(7);
  for (int round = 0; round < 5; ++round) {
    std::vector<int> order(ordered.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::shuffle(order.begin(), order.end(), random);
    std::vector<_rectangle> shuffled;
    for (int i : order) shuffled.push_back(ordered[i]);
    const BlockGrid grid = BlockGrid::build(shuffled, 0);
    ASSERT_EQ(grid.column_starts, reference.column_starts);
    ASSERT_EQ(grid.row_starts, reference.row_starts);
    EXPECT_EQ(grid.max_column_width, reference.max_column_width);
    EXPECT_EQ(grid.max_row_height, reference.max_row_height);
    // Each cell names the same rectangle, under its index in the new order.
    for (int c = 0; c < grid.num_columns; ++c)
      for (int r = 0; r < grid.num_rows; ++r)
        EXPECT_EQ(shuffled[grid.cell(c, r)], ordered[reference.cell(c, r)]);
  }
}

TEST(BlockGrid, GapsBetweenBlocksLeaveEmptyCells) {
  // One block not at the origin: the cut at 0 makes a column and a row of its own.
  const BlockGrid grid = BlockGrid::build({_rectangle(5, 3, 0, 9, 9, 0)}, 0);
  EXPECT_EQ(grid.num_columns, 2);
  EXPECT_EQ(grid.num_rows, 2);
  EXPECT_EQ(grid.cell(0, 0), BlockGrid::NoBlock);
  EXPECT_EQ(grid.cell(1, 0), BlockGrid::NoBlock);
  EXPECT_EQ(grid.cell(1, 1), 0);
  EXPECT_EQ(grid.max_column_width, 5);
  EXPECT_EQ(grid.max_row_height, 7);
}

TEST(BlockGrid, NoBlocksNoArrays) {
  const BlockGrid grid = BlockGrid::build({}, 3);
  EXPECT_EQ(grid.num_blocks, 0);
  EXPECT_EQ(grid.num_columns, 0);
  EXPECT_TRUE(grid.cells.empty());
}

TEST(BlockGrid, RefusesLayoutsWhoseCellsWouldOutgrowTheBlocks) {
  // A diagonal of n blocks cuts 2n columns and 2n rows: 4n^2 cells.
  std::vector<_rectangle> diagonal;
  for (int k = 0; k < 50; ++k)
    diagonal.emplace_back(2 * k + 1, 2 * k + 1, 0, 2 * k + 1, 2 * k + 1, 0);
  try {
    BlockGrid::build(diagonal, 4);
    ADD_FAILURE() << "built";
  } catch (const DataFormatException& e) {
    EXPECT_NE(std::string(e.message()).find("subband 4 do not form a grid"), std::string::npos);
  }
}

TEST(FindColumn, FindsTheLastColumnStartingAtOrBeforeA) {
  const std::int32_t starts[] = {0, 10, 20, 30, 35};  // the last column narrower
  struct Case {
    std::int32_t a, column;
  };
  for (const Case& c : {Case{0, 0}, Case{9, 0}, Case{10, 1}, Case{19, 1}, Case{20, 2}, Case{34, 3},
                        Case{35, 4}, Case{1000, 4}})
    EXPECT_EQ(find_column(c.a, starts, 5, 10), c.column) << c.a;
}

TEST(FindColumn, RefusesAnEmptyListOfStarts) {
  const std::int32_t starts[] = {0};
  EXPECT_THROW(find_column(0, starts, 0, 1), InvalidArgumentException);
  EXPECT_THROW(find_column(0, nullptr, 1, 1), InvalidArgumentException);
  EXPECT_EQ(find_column(5, starts, 1, 1), 0);
}

TEST(FindColumn, UnevenColumnsAgreeWithALinearSearch) {
  const std::int32_t starts[] = {0, 3, 4, 12, 13, 20, 29};
  const std::int32_t step = 9;  // the widest column
  for (std::int32_t a = 0; a < 40; ++a) {
    std::int32_t expected = 0;
    while (expected + 1 < 7 && starts[expected + 1] <= a) ++expected;
    EXPECT_EQ(find_column(a, starts, 7, step), expected) << a;
  }
}

}  // namespace
