// Filling leaves from files: every code block under a leaf, dequantised with the leaf's step,
// dither on band 0, resumed across strips through the cache, and the failures that pass up.
#include "decoder/wavelet/leaf_decoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "decoder/database/db_info_file.h"
#include "decoder/database/db_info_file_mm.h"
#include "decoder/foundation/exceptions.h"
#include "decoder/foundation/orvex_default_callbacks.h"
#include "decoder/foundation/status.h"
#include "decoder/mrsid/mrsid_image_file.h"
#include "decoder/wavelet/dequantisation.h"
#include "decoder/wavelet/dither_pattern.h"
#include "decoder/wavelet/subband_synthesis.h"
#include "encoder/container_writer.h"
#include "tests/decoder/wavelet/code_block_writer.h"
#include "tests/decoder/wavelet/coded_image.h"
#include "tests/decoder/wavelet/reference_synthesis.h"
#include "tests/support/container_fixture.h"

namespace Orvex {
namespace {

using Orvex::TestSupport::ScratchFile;

_rectangle region(int x0, int y0, int x1, int y1) { return _rectangle(x0, y0, 0, x1, y1, 0); }

// Sparse indices with now and then large ones.
std::int32_t index_of(int b, int s, int x, int y) {
  std::uint32_t h = static_cast<std::uint32_t>(b * 7919 + s * 104729) ^
                    static_cast<std::uint32_t>(x) * 2654435761u ^
                    static_cast<std::uint32_t>(y) * 40503u;
  h ^= h >> 15;
  h *= 0x2c1b3c6du;
  h ^= h >> 12;
  const int p = static_cast<int>(h % 100);
  if (p < 50) return 0;
  if (p < 95) return static_cast<int>(h >> 8) % 11 - 5;
  return static_cast<int>(h >> 8) % 2001 - 1000;
}

// The value the decoder must give sample (x, y) of band b of a leaf of a tree at level L.
float expected_sample(const test::CodedImageSpec& spec, const Subband& leaf, int b, int x, int y,
                      int L, bool dithered) {
  const int s = leaf.index();
  if (s >= 3 * spec.nlev + 1) return 0.0f;
  const float factor = static_cast<float>(1.0 / std::pow(1.5133282207855925, L));
  const float step = (factor / leaf.weight()) * spec.step(b, s);
  if (step == 0.0f) return 0.0f;
  float v = ReconstructionTable(step)(spec.index(b, s, x, y));
  if (dithered && b == 0) {
    const int dx = (37 * s + 1) & 0xFF, dy = (91 * s + 120) & 0xFF;
    v = v + -step * DitherPattern::at((y + dy) % 128, (x + dx) % 128);
  }
  return v;
}

// Every sample of every leaf with support, against the expected values.
void expect_leaves(Subband& root, const test::CodedImageSpec& spec, int L, bool dithered) {
  root.for_each_leaf([&](Subband& leaf) {
    if (!leaf.support()) return;
    ASSERT_TRUE(leaf.has_data()) << leaf.index();
    const SubbandSupport& s = *leaf.support();
    for (int b = 0; b < leaf.nbands(); ++b)
      for (int y = s.y.lo; y <= s.y.hi; ++y)
        for (int x = s.x.lo; x <= s.x.hi; ++x) {
          const float got = leaf.band(b)[(y - s.y.lo) * leaf.row_stride() + (x - s.x.lo)];
          ASSERT_EQ(got, expected_sample(spec, leaf, b, x, y, L, dithered))
              << "leaf " << leaf.index() << " band " << b << " at " << x << "," << y;
        }
  });
}

class LeafDecoding : public testing::Test {
 protected:
  void write(const test::CodedImageSpec& spec) {
    spec_ = spec;
    file_ = std::make_unique<ScratchFile>(write_container(test::coded_image(spec)));
  }
  std::unique_ptr<DBInfo> open(bool grid) {
    std::unique_ptr<DBInfo> db;
    if (grid)
      db = std::make_unique<DBInfoFileMM>(FileSpecification(file_->path().c_str()), false);
    else
      db = std::make_unique<DBInfoFile>(FileSpecification(file_->path().c_str()), true);
    db->lock();
    return db;
  }
  test::CodedImageSpec spec_;
  std::unique_ptr<ScratchFile> file_;
  Orvex_DefaultCallbacks callbacks_;
};

TEST_F(LeafDecoding, EveryLeafHoldsTheDequantisedIndicesUnderIt) {
  test::CodedImageSpec spec;
  spec.width = 45, spec.height = 37, spec.nlev = 2, spec.bands = 2;
  spec.block_size = 9, spec.cbw = 5, spec.cbh = 3;
  spec.index = index_of;
  write(spec);
  const _rectangle regions[] = {region(0, 0, 44, 36), region(10, 7, 30, 20), region(44, 36, 44, 36),
                                region(0, 30, 3, 36)};
  for (bool grid : {false, true}) {
    for (bool dithered : {false, true}) {
      const auto db = open(grid);
      for (int L = 0; L <= 2; ++L) {
        for (_rectangle r : regions) {
          r.x1 = std::min<int>(r.x1, (45 + (1 << L) - 1) / (1 << L) - 1);
          r.y1 = std::min<int>(r.y1, (37 + (1 << L) - 1) / (1 << L) - 1);
          r.x0 = std::min(r.x0, r.x1), r.y0 = std::min(r.y0, r.y1);
          auto root = build_subband_tree(45, 37, 2, 2, r, L);
          CodeBlockStateCache cache;
          decode_tree(*root, LeafSource{*db, 2, dithered}, L, cache, &callbacks_);
          expect_leaves(*root, spec, L, dithered);
          // Decoded to their ends, whole code blocks leave no state to resume.
          if (r.x0 == 0 && r.y0 == 0 && r.x1 >= 44 >> L && r.y1 >= 36 >> L) {
            EXPECT_EQ(cache.size(), 0u);
          }
        }
      }
      db->unlock();
    }
  }
}

// Strip after strip, as the decoder driver goes: the overlap of two strips is kept, only the
// rest is decoded, and code blocks taller than a strip resume through the cache, which carries
// their bytes: each row of code blocks is read from the file once.
TEST_F(LeafDecoding, StripsResumeCodeBlocksThroughTheCache) {
  test::CodedImageSpec spec;
  spec.width = 40, spec.height = 60, spec.nlev = 1, spec.bands = 1;
  spec.block_size = 32, spec.cbw = 16, spec.cbh = 16;
  spec.index = index_of;
  write(spec);
  const auto db = open(true);
  const auto& file = dynamic_cast<const DBInfoFile&>(*db);
  const std::uint64_t reads_before = file.read_count();
  std::uint64_t reads_before_last = 0;
  const LeafSource source{*db, 1, true};
  CodeBlockStateCache cache;
  std::unique_ptr<Subband> overlap;
  std::size_t most_states = 0;
  for (int y0 = 0; y0 < 60; y0 += 6) {
    if (y0 + 6 >= 60) reads_before_last = file.read_count();
    auto tree = build_subband_tree(40, 60, 1, 1, region(3, y0, 33, y0 + 5), 0);
    if (!overlap) {
      decode_tree(*tree, source, 0, cache, &callbacks_);
    } else {
      const auto fresh = Subband::difference(tree.get(), overlap.get());
      decode_tree(*fresh, source, 0, cache, &callbacks_);
      tree->copy(fresh.get());
      tree->copy(overlap.get());
    }
    expect_leaves(*tree, spec, 0, true);
    most_states = std::max(most_states, cache.size());
    if (y0 + 6 < 60) {
      const auto next = build_subband_tree(40, 60, 1, 1, region(3, y0 + 6, 33, y0 + 11), 0);
      overlap = Subband::intersect(tree.get(), next.get());
      ASSERT_TRUE(overlap);
    }
  }
  EXPECT_GT(most_states, 0u);
  // Four leaves of 20 x 30 in one big block each, two rows of 16-row code blocks in each: the
  // strips read each row once on their way down (the region spans both columns: one read per
  // row), where reading every block under every strip takes at least 4 reads a strip. The
  // last strip's margin mirrors back into rows already passed and may read a row of each leaf
  // again.
  EXPECT_LE(reads_before_last - reads_before, 4u * 2u);
  EXPECT_LE(file.read_count() - reads_before_last, 4u);
}

TEST_F(LeafDecoding, EmptyBandsAndZeroStepsGiveZerosWithoutDither) {
  test::CodedImageSpec spec;
  spec.width = 24, spec.height = 24, spec.nlev = 1, spec.bands = 3;
  spec.block_size = 8;
  spec.index = [](int, int, int x, int y) { return (x + y) % 3 + 1; };
  spec.empty = [](int b, int s, int k) { return b == 1 || (s == 0 && k == 1); };
  spec.step = [](int b, int s) { return s == 2 && b == 2 ? 0.0f : 3.0f; };
  write(spec);
  const auto db = open(true);
  // Planes are not zeroed before their code blocks are written: a leaf holding old samples
  // must come out exactly as a fresh one, zeros where no code block wrote.
  for (bool stale : {false, true}) {
    auto root = build_subband_tree(24, 24, 3, 1, region(0, 0, 23, 23), 0);
    if (stale)
      root->for_each_leaf([](Subband& leaf) {
        leaf.allocate_planes();
        leaf.fill(7.5f);
      });
    CodeBlockStateCache cache;
    decode_tree(*root, LeafSource{*db, 1, true}, 0, cache, &callbacks_);
    root->for_each_leaf([&](Subband& leaf) {
      const SubbandSupport& s = *leaf.support();
      for (int b = 0; b < 3; ++b)
        for (int y = s.y.lo; y <= s.y.hi; ++y)
          for (int x = s.x.lo; x <= s.x.hi; ++x) {
            const float got = leaf.band(b)[(y - s.y.lo) * leaf.row_stride() + (x - s.x.lo)];
            const bool zero = b == 1 || (leaf.index() == 2 && b == 2) ||
                              (leaf.index() == 0 && x >= 8 && x < 16 && y < 8);
            if (zero)
              ASSERT_EQ(got, 0.0f) << leaf.index() << " " << b << " " << x << "," << y;
            else
              ASSERT_EQ(got, expected_sample(spec, leaf, b, x, y, 0, true));
          }
    });
  }
}

TEST_F(LeafDecoding, MagnifiedLevelsStayZero) {
  test::CodedImageSpec spec;
  spec.width = 20, spec.height = 12, spec.nlev = 1;
  spec.index = index_of;
  write(spec);
  const auto db = open(true);
  auto root = build_subband_tree(20, 12, 1, 1, region(0, 0, 39, 23), -1);
  CodeBlockStateCache cache;
  decode_tree(*root, LeafSource{*db, 1, false}, -1, cache, &callbacks_);
  int zero_leaves = 0;
  root->for_each_leaf([&](Subband& leaf) {
    if (leaf.index() >= 4) ++zero_leaves;
  });
  EXPECT_EQ(zero_leaves, 3);
  expect_leaves(*root, spec, -1, false);
}

class StopAtOnce : public Orvex_ProcessCallbacks {
 public:
  bool interrupted() override { return true; }
  std::int32_t progress(float) override { return 0; }
};

TEST_F(LeafDecoding, StopsOnRequestAndNeedsCallbacks) {
  test::CodedImageSpec spec;
  spec.index = index_of;
  write(spec);
  const auto db = open(true);
  auto root = build_subband_tree(32, 32, 1, 2, region(0, 0, 31, 31), 0);
  CodeBlockStateCache cache;
  StopAtOnce stop;
  EXPECT_THROW(decode_tree(*root, LeafSource{*db, 2, false}, 0, cache, &stop), Interrupt);
  EXPECT_THROW(decode_tree(*root, LeafSource{*db, 2, false}, 0, cache, nullptr),
               NullPointerException);
}

TEST_F(LeafDecoding, DamagedCodeBlocksAreFormatErrors) {
  test::CodedImageSpec spec;
  spec.index = index_of;
  std::vector<std::uint8_t> bytes = write_container(test::coded_image(spec));
  // Spoil the marker of one code block near the end of the file.
  std::size_t at = bytes.size() - 3;
  while (!(bytes[at] == 0xFF && bytes[at + 1] == 0xA3)) --at;
  bytes[at + 1] = 0xA4;
  file_ = std::make_unique<ScratchFile>(bytes);
  const auto db = open(true);
  auto root = build_subband_tree(32, 32, 1, 2, region(0, 0, 31, 31), 0);
  CodeBlockStateCache cache;
  try {
    decode_tree(*root, LeafSource{*db, 2, false}, 0, cache, &callbacks_);
    FAIL();
  } catch (const DataFormatException& e) {
    EXPECT_EQ(std::string(e.message()),
              std::string("Invalid data format. ") + status_message(0x0100000b));
  }
}

// A code block of a few bytes cannot carry its counter to the end of a huge block: the window
// at its far end is refused before anything is allocated for it.
TEST_F(LeafDecoding, WindowThatItsBytesCannotReachIsAFormatError) {
  ContainerParts parts;
  parts.header.nlev = 0;
  parts.header.width = parts.header.height = 8192;
  BandRecordPart band;
  const test::TestCode& code = test::default_test_code();
  band.bits = code.bits;
  band.huffval = code.huffval;
  band.quant_step = 1.0f;
  band.code_block_width = band.code_block_height = 8192;
  band.code_blocks.push_back({0xFF, 0xA3, 0x00});
  BlockEntryPart block;
  block.x0 = block.y0 = 0;
  block.x1 = block.y1 = 8191;
  block.bands.emplace_back(std::move(band));
  parts.subbands.push_back(SubbandPart{0, 0, {block}});
  file_ = std::make_unique<ScratchFile>(write_container(parts));
  const auto db = open(true);
  auto root = build_subband_tree(8192, 8192, 1, 0, region(8000, 8000, 8191, 8191), 0);
  CodeBlockStateCache cache;
  try {
    decode_tree(*root, LeafSource{*db, 0, false}, 0, cache, &callbacks_);
    FAIL();
  } catch (const DataFormatException& e) {
    EXPECT_EQ(std::string(e.message()),
              std::string("Invalid data format. ") + status_message(0x0100000c));
  }
}

TEST_F(LeafDecoding, OpenedImageSuppliesItsDatabaseLevelsAndDither) {
  test::CodedImageSpec spec;
  spec.width = 30, spec.height = 20, spec.nlev = 2, spec.bands = 1;
  spec.index = index_of;
  write(spec);
  MrSIDImageFile image(FileSpecification(file_->path().c_str()));
  image.block_database().lock();
  auto root = build_subband_tree(image, region(2, 3, 13, 8), 1);
  EXPECT_EQ(root->full_width(), 15);
  CodeBlockStateCache cache;
  decode_tree(*root, image, 1, cache, &callbacks_);
  expect_leaves(*root, spec, 1, image.dither_enabled());
  image.block_database().unlock();
}

// Pictures one sample wide or high have levels whose high-pass bands hold no sample at all
// (the encoder never writes them, the reader accepts them): they decode and synthesise like
// any other, a one-sample signal giving its low-pass sample.
TEST_F(LeafDecoding, ThinPicturesWithSamplelessBandsDecode) {
  const int sizes[][3] = {{1, 40, 3}, {37, 2, 3}, {3, 1, 2}, {9, 5, 4}, {2, 64, 6}};
  for (const auto& size : sizes) {
    test::CodedImageSpec spec;
    spec.width = size[0], spec.height = size[1], spec.nlev = size[2];
    spec.index = index_of;
    write(spec);
    const auto db = open(true);
    auto root = build_subband_tree(spec.width, spec.height, 1, spec.nlev,
                                   region(0, 0, spec.width - 1, spec.height - 1), 0);
    std::map<int, float> weights;
    root->for_each_leaf([&](Subband& leaf) { weights[leaf.index()] = leaf.weight(); });
    CodeBlockStateCache cache;
    decode_tree(*root, LeafSource{*db, spec.nlev, false}, 0, cache, &callbacks_);
    synthesize(*root, &callbacks_);
    const test::Plane whole = test::whole_image_synthesis(
        spec.width, spec.height, spec.nlev, 0, [&](int s, int x, int y) {
          return ReconstructionTable((1.0f / weights[s]) * spec.step(0, s))(index_of(0, s, x, y));
        });
    for (int y = 0; y < spec.height; ++y)
      for (int x = 0; x < spec.width; ++x)
        ASSERT_EQ(root->band(0)[y * root->row_stride() + x], whole.at(x, y))
            << spec.width << "x" << spec.height << " at " << x << "," << y;
    db->unlock();
  }
}

TEST(CodeBlockList, TilesTheBlockInRowMajorOrderCutAtItsEdges) {
  const _rectangle block = region(10, 20, 109, 89);  // 100 x 70 in 32 x 32: 4 x 3 code blocks
  EXPECT_EQ(code_block_rect(block, 32, 32, 0), region(10, 20, 41, 51));
  EXPECT_EQ(code_block_rect(block, 32, 32, 3), region(106, 20, 109, 51));
  EXPECT_EQ(code_block_rect(block, 32, 32, 4), region(10, 52, 41, 83));
  EXPECT_EQ(code_block_rect(block, 32, 32, 11), region(106, 84, 109, 89));
}

}  // namespace
}  // namespace Orvex
