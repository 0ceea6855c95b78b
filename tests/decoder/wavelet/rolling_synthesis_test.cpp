// The rolling synthesis of a whole tree against the synthesis of its planes: the same rows,
// every leaf row decoded once, and a tree that does not hold together refused.
#include "decoder/wavelet/rolling_synthesis.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "decoder/foundation/exceptions.h"
#include "decoder/foundation/interrupt.h"
#include "decoder/foundation/orvex_default_callbacks.h"
#include "decoder/foundation/status.h"
#include "decoder/wavelet/subband_synthesis.h"
#include "tests/decoder/wavelet/reference_synthesis.h"

namespace Orvex {
namespace {

// Both corners are inclusive: region(0, 0, 36, 22) covers a whole 37 x 23 image.
_rectangle region(int x0, int y0, int x1, int y1) { return _rectangle(x0, y0, 0, x1, y1, 0); }

// Writes the subband's samples over the node's support (a whole leaf or some of its rows);
// levels that the file does not store are zero.
void fill_samples(Subband& node, int nlev) {
  // The node must have a support; callers with whole leaves check that first.
  const SubbandSupport& s = *node.support();
  // Values depend on the absolute x and y, not on the place in the buffer, so a few rows of a leaf
  // get just what the whole leaf would hold there. A file of nlev levels stores 3 * nlev + 1
  // subbands: with nlev = 2, indices 0 .. 6 get samples and 7 upwards are zero. The 100 * b keeps
  // the bands different.
  for (int b = 0; b < node.nbands(); ++b)
    for (int y = s.y.lo; y <= s.y.hi; ++y)
      for (int x = s.x.lo; x <= s.x.hi; ++x)
        node.band(b)[(y - s.y.lo) * node.row_stride() + (x - s.x.lo)] =
            node.index() >= 3 * nlev + 1 ? 0.0f
                                         : test::pseudo_random_sample(node.index() + 100 * b, x, y);
}

// One tree to compare; the region is in samples of level L, so at L = -1 a 20 x 18 image has a
// region reaching (39, 35).
struct Case {
  int W, H, bands, nlev, L;
  _rectangle region;
};

// The root's planes as synthesize() makes them from the whole leaves.
std::vector<float> planes_of(const Case& c, Orvex_ProcessCallbacks& callbacks) {
  auto tree = build_subband_tree(c.W, c.H, c.bands, c.nlev, c.region, c.L);
  tree->for_each_leaf([&](Subband& leaf) {
    // Images one sample wide or high have high-pass leaves without samples, which have no support
    // to fill.
    if (!leaf.support()) return;
    leaf.allocate_planes();
    fill_samples(leaf, c.nlev);
  });
  synthesize(*tree, &callbacks);
  // Packed without the row stride, band after band, to match the layout the rolling rows are
  // gathered in.
  std::vector<float> planes;
  for (int b = 0; b < c.bands; ++b)
    for (int y = 0; y < tree->height(); ++y)
      for (int x = 0; x < tree->width(); ++x)
        planes.push_back(tree->band(b)[y * tree->row_stride() + x]);
  return planes;
}

TEST(RollingSynthesis, GivesTheRowsOfTheWholeTreeSynthesis) {
  Orvex_DefaultCallbacks callbacks;
  // Besides ordinary regions, the cases hold a root that is itself a leaf (L equal to nlev, or no
  // levels), images one sample wide or high, a tall image that needs many chunks, a region at the
  // far corner, and a magnified level.
  const Case cases[] = {
      {60, 70, 3, 3, 0, region(5, 3, 44, 61)},   {37, 23, 2, 2, 0, region(0, 0, 36, 22)},
      {37, 23, 1, 2, 1, region(1, 2, 17, 10)},   {16, 9, 3, 2, 2, region(0, 0, 3, 2)},
      {7, 1, 1, 2, 0, region(0, 0, 6, 0)},       {1, 7, 1, 2, 0, region(0, 0, 0, 6)},
      {40, 300, 1, 4, 0, region(0, 0, 39, 299)}, {33, 77, 2, 3, 0, region(30, 70, 32, 76)},
      {20, 18, 1, 2, -1, region(0, 0, 39, 35)},  {5, 5, 1, 0, 0, region(0, 0, 4, 4)}};
  for (const Case& c : cases) {
    const std::vector<float> expected = planes_of(c, callbacks);
    for (const int chunk_rows : {4, 16, 64}) {
      // Chunk size and rows per request vary independently, since neither may change a sample.
      for (const int step : {1, 5, 128}) {
        auto tree = build_subband_tree(c.W, c.H, c.bands, c.nlev, c.region, c.L);
        RollingSynthesis rolling(
            *tree, [&](Subband& rows) { fill_samples(rows, c.nlev); }, &callbacks, chunk_rows);
        const int width = tree->support()->x.size(), height = tree->support()->y.size();
        // Starts at -1 so that a row left undelivered shows up in the comparison.
        std::vector<float> got(expected.size(), -1.0f);
        int next = 0;
        const RowSink sink = [&](int first, int count, const float* const* planes,
                                 std::ptrdiff_t stride) {
          // Rows must arrive without gap or overlap. A failure here leaves only the sink, not the
          // test, and its rows are then not counted in next.
          ASSERT_EQ(first, next);
          next += count;
          for (int b = 0; b < c.bands; ++b)
            for (int r = 0; r < count; ++r)
              for (int x = 0; x < width; ++x)
                got[static_cast<std::size_t>((b * height + first + r) * width + x)] =
                    planes[b][r * stride + x];
        };
        // Asking for more rows than are left throws, so the last request is cut down: 59 rows in
        // steps of 5 take eleven requests of 5 and one of 4.
        while (rolling.rows_delivered() < height)
          rolling.deliver_next(std::min(step, height - rolling.rows_delivered()), sink);
        EXPECT_EQ(next, height);
        ASSERT_EQ(got, expected) << c.W << "x" << c.H << " level " << c.L << " chunks of "
                                 << chunk_rows << " rows, " << step << " rows at a time";
      }
    }
  }
}

// Every row of every leaf is asked for once, and only rows inside the leaf's support.
TEST(RollingSynthesis, DecodesEachLeafRowOnce) {
  Orvex_DefaultCallbacks callbacks;
  const int nlev = 3;
  auto tree = build_subband_tree(200, 150, 1, nlev, region(10, 20, 180, 140), 0);
  std::map<std::pair<int, int>, int> decoded;  // (leaf, row) -> times
  RollingSynthesis rolling(
      *tree,
      [&](Subband& rows) {
        // The support of the node passed in covers just the rows asked for now, so counting them
        // here records each request by leaf and row.
        for (int y = rows.support()->y.lo; y <= rows.support()->y.hi; ++y)
          ++decoded[{rows.index(), y}];
        fill_samples(rows, nlev);
      },
      &callbacks, 8);
  // One request for the full height makes the synthesis pass through all its chunks; the sink
  // ignores the rows because only the decoding is checked.
  rolling.deliver_next(tree->support()->y.size(),
                       [](int, int, const float* const*, std::ptrdiff_t) {});
  std::map<int, SupportRange> leaf_rows;
  tree->for_each_leaf([&](Subband& leaf) {
    if (leaf.support()) leaf_rows[leaf.index()] = leaf.support()->y;
  });
  for (const auto& [key, times] : decoded) {
    EXPECT_EQ(times, 1) << "leaf " << key.first << " row " << key.second;
    // Leaves without support are not in the map, so a request for one makes at() throw and fails
    // the test.
    const SupportRange& rows = leaf_rows.at(key.first);
    EXPECT_TRUE(key.second >= rows.lo && key.second <= rows.hi);
  }
  // The leaves' rows that the synthesis reads are all decoded: the deepest low-pass leaf whole.
  const SupportRange low = leaf_rows.at(0);
  // The loop above sees only rows that were asked for; a row that was skipped can show only here.
  for (int y = low.lo; y <= low.hi; ++y) EXPECT_EQ(decoded.count({0, y}), 1u) << y;
}

TEST(RollingSynthesis, RefusesMoreRowsThanTheRootHoldsAndStopsWhenAsked) {
  Orvex_DefaultCallbacks callbacks;
  auto tree = build_subband_tree(64, 64, 1, 2, region(0, 0, 63, 63), 0);
  const auto fill = [](Subband& rows) { fill_samples(rows, 2); };
  const RowSink ignore = [](int, int, const float* const*, std::ptrdiff_t) {};
  RollingSynthesis rolling(*tree, fill, &callbacks);
  // Leaves 4 of the 64 rows, so the next request for 5 is one too many.
  rolling.deliver_next(60, ignore);
  EXPECT_THROW(rolling.deliver_next(5, ignore), Exception);

  struct Stopping : Orvex_DefaultCallbacks {
    bool interrupted() override { return true; }
  } stopping;
  RollingSynthesis stopped(*tree, fill, &stopping);
  // 64 rows are within what a new synthesis may deliver, so the exception comes from the callback
  // and not from the row count.
  EXPECT_THROW(stopped.deliver_next(64, ignore), Interrupt);

  auto odd = build_subband_tree(64, 64, 1, 2, region(0, 0, 63, 63), 0);
  // Set before construction, because the constructor itself is expected to refuse the tree.
  odd->set_organisation(2);
  try {
    RollingSynthesis refused(*odd, fill, &callbacks);
    FAIL() << "an organisation other than separate planes is refused";
  } catch (const Exception& e) {
    // The message is compared because other failures throw Exception too.
    EXPECT_EQ(std::string(e.message()), status_message(0x0100001d));
  }
}

}  // namespace
}  // namespace Orvex
