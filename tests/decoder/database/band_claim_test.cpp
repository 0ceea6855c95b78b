// A streamed band that another worker may split: what it delivers, where it splits and when it
// ends.
#include "decoder/database/band_claim.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Orvex::Band;
using Orvex::BandClaim;
using Orvex::BandEnded;

// Records the rows it is given as (first row, count).
class RowsSink : public Orvex::StripSink {
 public:
  void write_rows(std::int32_t first_row, const std::uint8_t*, std::int32_t count,
                  std::int32_t) override {
    written.emplace_back(first_row, count);
  }
  std::vector<std::pair<int, int>> written;
};

const std::uint8_t kRows[1] = {0};

TEST(BandClaimTest, AnUnsplitBandDeliversEveryRow) {
  BandClaim claim(Band{100, 40}, 16);
  RowsSink sink;
  claim.deliver(sink, 100, kRows, 16, 1);
  claim.deliver(sink, 116, kRows, 16, 1);
  claim.deliver(sink, 132, kRows, 8, 1);
  EXPECT_EQ(sink.written, (std::vector<std::pair<int, int>>{{100, 16}, {116, 16}, {132, 8}}));
  EXPECT_EQ(claim.rows_done(), 40);
  EXPECT_EQ(claim.rows_left(), 0);
}

TEST(BandClaimTest, ASplitTakesTheRowsBelowAStripBoundaryNearTheMiddleOfTheRest) {
  BandClaim claim(Band{0, 100}, 16);
  RowsSink sink;
  claim.deliver(sink, 0, kRows, 16, 1);
  // 84 rows left: the middle is row 58, the next strip boundary 64.
  const std::optional<Band> rest = claim.split(10);
  ASSERT_TRUE(rest);
  EXPECT_EQ(rest->first_row, 64);
  EXPECT_EQ(rest->rows, 36);
  EXPECT_EQ(claim.rows_left(), 48);
  claim.deliver(sink, 16, kRows, 16, 1);
  claim.deliver(sink, 32, kRows, 16, 1);
  // The strip that reaches the new end is written whole, then the band ends.
  EXPECT_THROW(claim.deliver(sink, 48, kRows, 16, 1), BandEnded);
  EXPECT_THROW(claim.deliver(sink, 64, kRows, 16, 1), BandEnded);
  EXPECT_EQ(sink.written,
            (std::vector<std::pair<int, int>>{{0, 16}, {16, 16}, {32, 16}, {48, 16}}));
  EXPECT_EQ(claim.rows_done(), 64);
}

TEST(BandClaimTest, AStripAcrossTheEndIsCutThere) {
  BandClaim claim(Band{0, 100}, 10);
  RowsSink sink;
  claim.deliver(sink, 0, kRows, 10, 1);
  ASSERT_TRUE(claim.split(2));  // 90 left: middle 55, boundary 60
  EXPECT_THROW(claim.deliver(sink, 50, kRows, 16, 1), BandEnded);
  EXPECT_EQ(sink.written.back(), std::make_pair(50, 10));
}

struct RefusedCase {
  const char* name;
  Band band;
  std::int32_t strip_rows;
  int written_rows;
  std::int64_t least_rows;
  bool finished;
};

TEST(BandClaimTest, SplitsOnlyWhatIsWorthIt) {
  const RefusedCase cases[] = {
      {"fewer rows left than asked", {0, 100}, 16, 16, 85, false},
      {"the boundary lies past the end", {0, 40}, 64, 0, 2, false},
      {"one row left", {0, 40}, 1, 39, 1, false},
      {"finished", {0, 100}, 16, 16, 2, true},
  };
  for (const RefusedCase& c : cases) {
    BandClaim claim(c.band, c.strip_rows);
    RowsSink sink;
    if (c.written_rows > 0) claim.deliver(sink, c.band.first_row, kRows, c.written_rows, 1);
    if (c.finished) claim.finish();
    EXPECT_FALSE(claim.split(c.least_rows)) << c.name;
  }
}

}  // namespace
