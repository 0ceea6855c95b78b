// The subband tree: sizes, supports, weights and leaf numbers, window exactness of its
// synthesis against whole-image synthesis, and its reuse between strips.
#include "decoder/wavelet/subband.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "decoder/foundation/exceptions.h"
#include "decoder/foundation/orvex_default_callbacks.h"
#include "decoder/foundation/status.h"
#include "decoder/wavelet/subband_synthesis.h"
#include "tests/decoder/wavelet/reference_synthesis.h"

namespace Orvex {
namespace {

_rectangle region(int x0, int y0, int x1, int y1) { return _rectangle(x0, y0, 0, x1, y1, 0); }

// Fills every leaf with its subband's samples over its support; leaves of levels that the
// file does not store stay zero. Without allocate the leaves' present planes are written.
void fill_leaves(Subband& root, int nlev, bool allocate = true) {
  root.for_each_leaf([&](Subband& leaf) {
    if (!leaf.support()) return;
    if (allocate) leaf.allocate_planes();
    if (leaf.index() >= 3 * nlev + 1) return;
    const SubbandSupport& s = *leaf.support();
    for (int b = 0; b < leaf.nbands(); ++b)
      for (int y = s.y.lo; y <= s.y.hi; ++y)
        for (int x = s.x.lo; x <= s.x.hi; ++x)
          leaf.band(b)[(y - s.y.lo) * leaf.row_stride() + (x - s.x.lo)] =
              test::pseudo_random_sample(leaf.index() + 100 * b, x, y);
  });
}

std::vector<Subband*> leaves_of(Subband& root) {
  std::vector<Subband*> leaves;
  root.for_each_leaf([&](Subband& leaf) { leaves.push_back(&leaf); });
  return leaves;
}

TEST(SubbandTree, FullSizesHalveRoundingUpForLowAndDownForHigh) {
  const auto root = build_subband_tree(100, 100, 1, 3, region(0, 0, 99, 99), 0);
  const int expected[][2] = {{50, 50}, {25, 25}, {13, 12}};
  const Subband* node = root.get();
  for (const auto& e : expected) {
    EXPECT_EQ(node->child(0, 0)->full_width(), e[0]);
    EXPECT_EQ(node->child(1, 0)->full_width(), e[1]);
    EXPECT_EQ(node->child(0, 1)->full_height(), e[1]);
    node = node->child(0, 0);
  }
  EXPECT_FALSE(node->has_children());
}

TEST(SubbandTree, ChildSupportsStartAtZeroAndAreAtLeastFiveWide) {
  const auto root = build_subband_tree(200, 200, 1, 3, region(0, 0, 0, 0), 0);
  root->for_each_leaf([](Subband& leaf) {
    ASSERT_TRUE(leaf.support());
    EXPECT_EQ(leaf.support()->x.lo, 0);
    EXPECT_EQ(leaf.support()->y.lo, 0);
  });
  // One sample in the middle: children widened to five samples around it.
  const auto mid = build_subband_tree(200, 200, 1, 1, region(101, 50, 101, 50), 0);
  const SubbandSupport& s = *mid->child(1, 1)->support();
  EXPECT_EQ(s.x, (SupportRange{48, 52}));
  EXPECT_EQ(s.y, (SupportRange{23, 27}));
}

TEST(SubbandTree, LeavesAreNumberedInTheFileOrder) {
  // Level 2 of a two-level image: the root itself is the stored low-pass band.
  const auto top = build_subband_tree(40, 30, 1, 2, region(0, 0, 9, 7), 2);
  EXPECT_FALSE(top->has_children());
  EXPECT_EQ(top->index(), 0);

  const auto root = build_subband_tree(64, 64, 1, 3, region(0, 0, 63, 63), 0);
  const std::vector<Subband*> leaves = leaves_of(*root);
  ASSERT_EQ(leaves.size(), 10u);
  for (std::size_t i = 0; i < leaves.size(); ++i) EXPECT_EQ(leaves[i]->index(), int(i));
  // The level-1 bands come last: (1, 0), (0, 1), (1, 1) of the root.
  EXPECT_EQ(root->child(1, 0)->index(), 7);
  EXPECT_EQ(root->child(0, 1)->index(), 8);
  EXPECT_EQ(root->child(1, 1)->index(), 9);
}

TEST(SubbandTree, MagnifiedTreeAddsLevelsThatTheFileDoesNotStore) {
  const auto root = build_subband_tree(32, 32, 1, 3, region(0, 0, 63, 63), -1);
  EXPECT_TRUE(root->magnify());
  EXPECT_EQ(root->full_width(), 64);
  const std::vector<Subband*> leaves = leaves_of(*root);
  ASSERT_EQ(leaves.size(), 13u);
  for (std::size_t i = 0; i < leaves.size(); ++i) EXPECT_EQ(leaves[i]->index(), int(i));
}

TEST(SubbandTree, WeightsFollowTheLevelAndTheBandDirections) {
  const auto root = build_subband_tree(64, 64, 1, 2, region(0, 0, 63, 63), 0);
  EXPECT_EQ(root->weight(), 1.0f);
  EXPECT_EQ(root->child(1, 0)->weight(),
            static_cast<float>(0.8698644206960049 * 1.1496044397354126 * 1.0));
  EXPECT_EQ(root->child(1, 1)->weight(),
            static_cast<float>(0.8698644206960049 * 0.8698644206960049 * 1.0));
  const Subband& low = *root->child(0, 0);
  EXPECT_EQ(low.weight(), static_cast<float>(1.1496044397354126 * 1.1496044397354126));
  EXPECT_EQ(low.child(0, 1)->weight(),
            static_cast<float>(1.1496044397354126 * 0.8698644206960049 * low.weight()));
  const auto level2 = build_subband_tree(64, 64, 1, 2, region(0, 0, 15, 15), 2);
  EXPECT_EQ(level2->weight(),
            static_cast<float>(double{1.3215904235839844f} * 1.3215904235839844f));
}

struct TreeError {
  const char* what;
  int width, height, nlev, level;
  _rectangle region;
  StatusCode code;
};

TEST(SubbandTree, BadSupportsAndLevelsAreInvalidArguments) {
  const TreeError cases[] = {
      {"support past the right edge", 10, 10, 2, 0, region(0, 0, 10, 9), 0x01000019},
      {"support past the bottom at level 1", 10, 10, 2, 1, region(0, 0, 4, 5), 0x01000019},
      {"negative corner", 10, 10, 2, 0, region(-1, 0, 3, 3), 0x01000019},
      {"empty region", 10, 10, 2, 0, _rectangle(), 0x01000019},
      {"level above nlev", 10, 10, 2, 3, region(0, 0, 1, 1), 0x0100002d},
      {"magnified above nlev", 10, 10, 2, -1, region(0, 0, 1, 1), 0x0100001a},
  };
  for (const TreeError& c : cases) {
    try {
      if (c.code == 0x0100001a) {
        // A magnify flag with a level above nlev can only come from a direct construction.
        Subband(c.width, c.height, 1, c.nlev, c.nlev + 1, SubbandSupport{{0, 0}, {0, 0}}, true,
                nullptr, 0, 0);
      } else {
        build_subband_tree(c.width, c.height, 1, c.nlev, c.region, c.level);
      }
      ADD_FAILURE() << c.what;
    } catch (const InvalidArgumentException& e) {
      EXPECT_EQ(std::string(e.message()),
                std::string("Invalid argument passed to function: ") + status_message(c.code))
          << c.what;
    }
  }
}

TEST(SubbandTree, ExtremeLevelsAndSupportsAreRefusedWithoutOverflow) {
  constexpr std::int32_t kLowest = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kHighest = std::numeric_limits<std::int32_t>::max();
  EXPECT_THROW(build_subband_tree(10, 10, 1, 2, region(0, 0, 1, 1), kLowest),
               InvalidArgumentException);
  // A support whose size no int holds is refused like any other outside the node.
  for (const SupportRange columns : {SupportRange{kLowest, kHighest}, SupportRange{0, kHighest}})
    EXPECT_THROW(Subband(10, 10, 1, 0, 0, SubbandSupport{columns, {0, 0}}, false, nullptr, 0, 0),
                 InvalidArgumentException);
}

TEST(SubbandTree, DepthFactorsOfDeepTreesStayInRange) {
  // Seventeen levels: the factor 4^16 of the sixteenth does not fit an int32 and is held at its
  // largest value.
  const auto root = build_subband_tree(1 << 17, 1, 1, 17, region(0, 0, 0, 0), 0);
  std::int64_t expected = 1;
  int depth = 0;
  for (const Subband* node = root.get(); node; node = node->child(0, 0), expected *= 4, ++depth) {
    EXPECT_EQ(node->depth_factor(),
              std::min<std::int64_t>(expected, std::numeric_limits<std::int32_t>::max()))
        << depth;
    if (!node->has_children()) break;
  }
  EXPECT_EQ(depth, 17);
}

// The level of file subband index in a tree of nlev levels.
int level_of(int index, int nlev) { return index == 0 ? nlev : nlev - (index - 1) / 3; }

// At the right edge of a picture 2^31 - 1 samples wide the margins of the supports and of the
// lifting lie beyond the int range. That edge must synthesise like the edge of a narrow picture
// whose subbands hold the same samples there: the widths differ by a multiple of 2^nlev, so
// every level has the same parity and each subband is the narrow one shifted.
TEST(SubbandTree, RightEdgeOfTheWidestPictureEqualsThatOfANarrowOne) {
  Orvex_DefaultCallbacks callbacks;
  const int nlev = 2, H = 9, narrow = 39, columns = 12;
  const int wide = std::numeric_limits<std::int32_t>::max();
  const std::int64_t shift = std::int64_t{wide} - narrow;
  ASSERT_EQ(shift % (1 << nlev), 0);
  auto small =
      build_subband_tree(narrow, H, 1, nlev, region(narrow - columns, 0, narrow - 1, H - 1), 0);
  auto big = build_subband_tree(wide, H, 1, nlev, region(wide - columns, 0, wide - 1, H - 1), 0);
  fill_leaves(*small, nlev);
  big->for_each_leaf([&](Subband& leaf) {
    const SubbandSupport& s = *leaf.support();
    leaf.allocate_planes();
    const std::int64_t dx = shift >> level_of(leaf.index(), nlev);
    for (int y = s.y.lo; y <= s.y.hi; ++y)
      for (int x = s.x.lo; x <= s.x.hi; ++x)
        leaf.band(0)[(y - s.y.lo) * leaf.row_stride() + (x - s.x.lo)] =
            test::pseudo_random_sample(leaf.index(), static_cast<int>(x - dx), y);
  });
  synthesize(*small, &callbacks);
  synthesize(*big, &callbacks);
  ASSERT_EQ(big->width(), columns);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < columns; ++x)
      ASSERT_EQ(big->band(0)[y * big->row_stride() + x],
                small->band(0)[y * small->row_stride() + x])
          << x << "," << y;
}

// A region at any level gives exactly the samples of the whole image at those positions.
TEST(SubbandTree, AnyRegionAtAnyLevelEqualsWholeImageSynthesis) {
  Orvex_DefaultCallbacks callbacks;
  std::mt19937 rng(9);
  const int sizes[][3] = {{37, 23, 3}, {64, 50, 2}, {5, 5, 1}, {16, 9, 4}, {1, 7, 2},
                          {7, 1, 2},   {1, 1, 3},   {2, 3, 2}, {100, 3, 3}};
  for (const auto& size : sizes) {
    const int W = size[0], H = size[1], nlev = size[2];
    for (int L = 0; L <= nlev; ++L) {
      const test::Plane whole =
          test::whole_image_synthesis(W, H, nlev, L, test::pseudo_random_sample);
      for (int trial = 0; trial < 25; ++trial) {
        std::uniform_int_distribution<int> px(0, whole.width - 1), py(0, whole.height - 1);
        int x0 = px(rng), x1 = px(rng), y0 = py(rng), y1 = py(rng);
        if (x0 > x1) std::swap(x0, x1);
        if (y0 > y1) std::swap(y0, y1);
        if (trial == 0) x0 = y0 = 0, x1 = whole.width - 1, y1 = whole.height - 1;
        auto root = build_subband_tree(W, H, 1, nlev, region(x0, y0, x1, y1), L);
        fill_leaves(*root, nlev);
        synthesize(*root, &callbacks);
        ASSERT_FALSE(root->has_children());
        ASSERT_EQ(root->width(), x1 - x0 + 1);
        for (int y = y0; y <= y1; ++y)
          for (int x = x0; x <= x1; ++x)
            ASSERT_EQ(root->band(0)[(y - y0) * root->row_stride() + (x - x0)], whole.at(x, y))
                << W << "x" << H << " nlev " << nlev << " level " << L << " at " << x << "," << y;
      }
    }
  }
}

TEST(SubbandTree, BandsSynthesiseIndependently) {
  Orvex_DefaultCallbacks callbacks;
  auto root = build_subband_tree(30, 20, 3, 2, region(3, 4, 20, 15), 0);
  fill_leaves(*root, 2);
  synthesize(*root, &callbacks);
  for (int b = 0; b < 3; ++b) {
    const test::Plane whole = test::whole_image_synthesis(30, 20, 2, 0, [b](int i, int x, int y) {
      return test::pseudo_random_sample(i + 100 * b, x, y);
    });
    EXPECT_EQ(root->band(b)[0], whole.at(3, 4));
    EXPECT_EQ(root->band(b)[11 * root->row_stride() + 17], whole.at(20, 15));
  }
}

// Strip n + 1 reuses what strip n decoded: the overlap of the two trees, and only the rest is
// filled anew; the result equals the whole image.
// Rows handed to a sink arrive in order, a few at a time, all bands together, and hold exactly
// the planes that synthesis keeps otherwise; a root without children hands over its planes.
TEST(SubbandSynthesis, RowsHandedToASinkEqualTheSynthesisedPlanes) {
  Orvex_DefaultCallbacks callbacks;
  struct Case {
    int W, H, nlev, L;
    _rectangle region;
  };
  const Case cases[] = {{60, 70, 3, 0, region(5, 3, 44, 61)}, {37, 23, 2, 0, region(0, 0, 36, 22)},
                        {37, 23, 2, 1, region(1, 2, 17, 10)}, {16, 9, 2, 2, region(0, 0, 3, 2)},
                        {7, 1, 2, 0, region(0, 0, 6, 0)},     {1, 7, 2, 0, region(0, 0, 0, 6)}};
  for (const Case& c : cases) {
    auto kept = build_subband_tree(c.W, c.H, 3, c.nlev, c.region, c.L);
    auto handed = build_subband_tree(c.W, c.H, 3, c.nlev, c.region, c.L);
    fill_leaves(*kept, c.nlev);
    fill_leaves(*handed, c.nlev);
    synthesize(*kept, &callbacks);
    const int width = kept->width(), height = kept->height();
    std::vector<float> rows(static_cast<std::size_t>(3 * width * height), -1.0f);
    int next = 0, calls = 0;
    synthesize(*handed, &callbacks,
               [&](int first, int count, const float* const* planes, std::ptrdiff_t stride) {
                 ASSERT_EQ(first, next);
                 ASSERT_GT(count, 0);
                 ++calls;
                 next += count;
                 for (int b = 0; b < 3; ++b)
                   for (int r = 0; r < count; ++r)
                     for (int x = 0; x < width; ++x)
                       rows[static_cast<std::size_t>((b * height + first + r) * width + x)] =
                           planes[b][r * stride + x];
               });
    EXPECT_EQ(next, height);
    EXPECT_FALSE(handed->has_children());
    if (c.L < c.nlev && height > 8) {
      EXPECT_GT(calls, 1) << "rows come in chunks";
    }
    for (int b = 0; b < 3; ++b)
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          ASSERT_EQ(rows[static_cast<std::size_t>((b * height + y) * width + x)],
                    kept->band(b)[y * kept->row_stride() + x])
              << c.W << "x" << c.H << " level " << c.L << " band " << b << " at " << x << "," << y;
  }
}

TEST(SubbandTree, ConsecutiveStripsReuseTheirOverlap) {
  Orvex_DefaultCallbacks callbacks;
  const int W = 60, H = 70, nlev = 3;
  const test::Plane whole = test::whole_image_synthesis(W, H, nlev, 0, test::pseudo_random_sample);
  auto first = build_subband_tree(W, H, 1, nlev, region(5, 0, 44, 15), 0);
  auto second = build_subband_tree(W, H, 1, nlev, region(5, 16, 44, 31), 0);
  fill_leaves(*first, nlev);
  const auto overlap = Subband::intersect(first.get(), second.get());
  ASSERT_TRUE(overlap);
  const auto fresh = Subband::difference(second.get(), overlap.get());
  // Every leaf of the difference starts right after the overlap's rows.
  std::vector<Subband*> o = leaves_of(*overlap), d = leaves_of(*fresh), s = leaves_of(*second);
  for (std::size_t i = 0; i < s.size(); ++i) {
    ASSERT_TRUE(o[i]->support());
    ASSERT_TRUE(d[i]->support());
    EXPECT_EQ(o[i]->support()->y.lo, s[i]->support()->y.lo);
    EXPECT_EQ(d[i]->support()->y.lo, o[i]->support()->y.hi + 1);
    EXPECT_EQ(d[i]->support()->y.hi, s[i]->support()->y.hi);
    EXPECT_EQ(d[i]->index(), s[i]->index());
    EXPECT_EQ(d[i]->weight(), s[i]->weight());
  }
  fill_leaves(*fresh, nlev);
  second->copy(fresh.get());
  second->copy(overlap.get());
  synthesize(*second, &callbacks);
  for (int y = 16; y <= 31; ++y)
    for (int x = 5; x <= 44; ++x)
      ASSERT_EQ(second->band(0)[(y - 16) * second->row_stride() + (x - 5)], whole.at(x, y));

  // The same with the difference decoded straight into the next tree through views.
  auto third = build_subband_tree(W, H, 1, nlev, region(5, 16, 44, 31), 0);
  const auto rest = Subband::difference(third.get(), overlap.get());
  rest->view_rows_of(*third);
  fill_leaves(*rest, nlev, false);
  third->copy(overlap.get());
  synthesize(*third, &callbacks);
  for (int y = 16; y <= 31; ++y)
    for (int x = 5; x <= 44; ++x)
      ASSERT_EQ(third->band(0)[(y - 16) * third->row_stride() + (x - 5)], whole.at(x, y));
  EXPECT_THROW(rest->view_rows_of(*first), Exception);  // rows that are not first's
}

TEST(SubbandTree, DistantStripsShareNothing) {
  const auto a = build_subband_tree(64, 400, 1, 2, region(0, 0, 63, 15), 0);
  const auto b = build_subband_tree(64, 400, 1, 2, region(0, 300, 63, 315), 0);
  EXPECT_EQ(Subband::intersect(a.get(), b.get()), nullptr);
  // An overlap that covers all rows leaves nothing to decode.
  auto strip = build_subband_tree(64, 64, 1, 2, region(0, 0, 63, 15), 0);
  fill_leaves(*strip, 2);
  const auto all = Subband::intersect(strip.get(), strip.get());
  const auto nothing = Subband::difference(strip.get(), all.get());
  nothing->for_each_leaf([](Subband& leaf) { EXPECT_FALSE(leaf.support()); });
}

TEST(SubbandTree, MismatchedTreesAreRejected) {
  auto a = build_subband_tree(64, 64, 1, 2, region(0, 0, 63, 15), 0);
  auto b = build_subband_tree(64, 64, 3, 2, region(0, 0, 63, 15), 0);
  auto shallow = build_subband_tree(64, 64, 1, 1, region(0, 0, 63, 15), 0);
  auto narrow = build_subband_tree(64, 64, 1, 2, region(0, 0, 31, 15), 0);
  auto code_of = [](auto&& f) {
    try {
      f();
    } catch (const Exception& e) {
      return std::string(e.message());
    }
    return std::string("no error");
  };
  auto text = [](StatusCode c) { return std::string(status_message(c)); };
  fill_leaves(*a, 2);
  EXPECT_EQ(code_of([&] { Subband::intersect(a.get(), b.get()); }), text(0x01000025));
  EXPECT_EQ(code_of([&] { Subband::intersect(a.get(), shallow.get()); }), text(0x01000026));
  EXPECT_EQ(code_of([&] { Subband::difference(a.get(), nullptr); }), text(0x01000028));
  EXPECT_EQ(code_of([&] { Subband::difference(a.get(), narrow.get()); }), text(0x0100002a));
  EXPECT_EQ(code_of([&] { a->copy(shallow.get()); }), text(0x0100001b));
  EXPECT_EQ(code_of([&] { narrow->copy(a.get()); }), text(0x0100001c));
}

TEST(SubbandTree, SamplelessHighPassBandsOfThinImagesHaveNoSupport) {
  // One sample wide: every (1, 0) and (1, 1) band has no sample, the rest decode normally.
  const auto root = build_subband_tree(1, 9, 1, 2, region(0, 0, 0, 8), 0);
  root->for_each_leaf([](Subband& leaf) {
    EXPECT_EQ(leaf.support().has_value(), leaf.full_width() > 0) << leaf.index();
  });
  EXPECT_EQ(leaves_of(*root).size(), 7u);
}

class StopAtOnce : public Orvex_ProcessCallbacks {
 public:
  bool interrupted() override { return true; }
  std::int32_t progress(float) override { return 0; }
};

TEST(SubbandSynthesis, StopsOnRequestAndNeedsCallbacks) {
  auto root = build_subband_tree(32, 32, 1, 2, region(0, 0, 31, 31), 0);
  fill_leaves(*root, 2);
  StopAtOnce stop;
  EXPECT_THROW(synthesize(*root, &stop), Interrupt);
  auto again = build_subband_tree(32, 32, 1, 2, region(0, 0, 31, 31), 0);
  fill_leaves(*again, 2);
  EXPECT_THROW(synthesize(*again, nullptr), NullPointerException);
}

TEST(SubbandSynthesis, OnlySeparatePlanesAreSynthesised) {
  Orvex_DefaultCallbacks callbacks;
  auto root = build_subband_tree(32, 32, 1, 1, region(0, 0, 31, 31), 0);
  fill_leaves(*root, 1);
  root->set_organisation(2);
  try {
    synthesize(*root, &callbacks);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.message()), status_message(0x0100001d));
  }
}

}  // namespace
}  // namespace Orvex
