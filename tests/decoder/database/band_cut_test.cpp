// The bands of a parallel decode: the even cut in strips, the cost of passing through code blocks
// above a band's start, and the starts moved to spare it.
#include "decoder/database/band_cut.h"

#include <gtest/gtest.h>

#include <vector>

#include "decoder/color/transformer_registry.h"
#include "decoder/database/db_info.h"
#include "decoder/mrsid/mrsid_file.h"
#include "tests/support/decode_fixture.h"

namespace {

using Orvex::Band;

std::vector<std::pair<int, int>> starts_and_rows(const std::vector<Band>& bands) {
  std::vector<std::pair<int, int>> out;
  for (const Band& b : bands) out.emplace_back(b.first_row, b.rows);
  return out;
}

struct CutCase {
  const char* name;
  int height, strip_rows, count;
  std::vector<std::pair<int, int>> expected;
};

TEST(BandCutTest, CutsWholeStripsShorterBandsFirst) {
  const CutCase cases[] = {
      {"even", 400, 100, 4, {{0, 100}, {100, 100}, {200, 100}, {300, 100}}},
      {"last strip short", 250, 100, 2, {{0, 100}, {100, 150}}},
      {"fewer strips than bands", 150, 100, 8, {{0, 100}, {100, 50}}},
      {"uneven strips", 400, 16, 4, {{0, 96}, {96, 96}, {192, 96}, {288, 112}}},
      {"empty", 0, 16, 4, {}},
  };
  for (const CutCase& c : cases)
    EXPECT_EQ(starts_and_rows(Orvex::cut_into_bands(c.height, c.strip_rows, c.count)), c.expected)
        << c.name;
}

// A cost of zero every 32 rows from row 5 on, rising by 1000 a row after each.
std::int64_t sawtooth(std::int32_t y) { return ((y - 5) % 32 + 32) % 32 * 1000; }

struct MoveCase {
  const char* name;
  std::vector<Band> bands;
  std::int64_t row_weight;
  std::vector<std::pair<int, int>> expected;
};

TEST(BandCutTest, MovesStartsToTheLeastCostWithinReach) {
  const std::vector<Band> four = Orvex::cut_into_bands(400, 16, 4);
  const MoveCase cases[] = {
      // Each start reaches an eighth of the shorter band around it: 96 -> 101, 192 -> 197 (the
      // band above is 91 rows by then, a reach of 11) and 288 -> 293.
      {"to the nearest zero", four, 1, {{0, 101}, {101, 96}, {197, 96}, {293, 107}}},
      {"rows weigh more than the cost", four, 1000000, {{0, 96}, {96, 96}, {192, 96}, {288, 112}}},
      {"too short to move", Orvex::cut_into_bands(20, 1, 4), 1, {{0, 5}, {5, 5}, {10, 5}, {15, 5}}},
      {"one band", Orvex::cut_into_bands(400, 16, 1), 1, {{0, 400}}},
  };
  for (const MoveCase& c : cases) {
    std::vector<Band> bands = c.bands;
    Orvex::move_band_starts(bands, sawtooth, c.row_weight);
    EXPECT_EQ(starts_and_rows(bands), c.expected) << c.name;
  }
}

// A grey picture 64 wide with one level: four leaves 32 wide, big blocks of 80 coefficient rows
// (0-79, 80-127) and code blocks 32 high within them. A band beginning at row y needs rows from
// ceil((y - 3) / 2) of the leaves low-pass across rows (LL, HL) and from ceil((y - 5) / 2) of the
// others (LH, HH).
TEST(BandCutTest, PassThroughCostCountsTheRowsAboveInEachCodeBlock) {
  Orvex::register_standard_factories();
  Orvex::TestSupport::EncodeSettings settings;
  settings.levels = 1;
  settings.code_block_width = 32;
  settings.code_block_height = 32;
  settings.big_block_size = 80;
  const Orvex::TestSupport::CodedPicture coded(
      Orvex::TestSupport::synthetic_picture(64, 256, Orvex::PixelModel::kGrey), settings);
  const auto& image = *coded.image();
  struct Row {
    int region_top, y;
    std::int64_t expected;
  };
  const Row rows[] = {
      {0, 0, 0},                     // rows 0 and 0: the tops of their blocks
      {0, 69, 2 * 32 * 1},           // 33 and 32: one row above in LL and HL
      {0, 67, 2 * 32 * 31},          // 32 and 31: 31 rows above in LH and HH
      {0, 200, 2 * 32 * (19 + 18)},  // 99 and 98: rows 19 and 18 of the block from 80
      {10, 59, 2 * 32 * 1},          // row 69 of the picture, counted from the region's top
  };
  image.block_database().lock();
  for (const Row& r : rows) {
    Orvex::PassThroughCost cost(image, 0, Orvex::_rectangle(0, r.region_top, 0, 63, 255, 0));
    EXPECT_EQ(cost.at(r.y), r.expected) << "row " << r.y << " of a region from " << r.region_top;
  }
  image.block_database().unlock();
}

}  // namespace
