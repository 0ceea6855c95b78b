// Pictures coded by the encoder, decoded by the leaf decoder and the synthesis: the pixels
// come back at a fine step, and strips and regions equal the whole decode exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "decoder/database/db_info_file_mm.h"
#include "decoder/foundation/exception.h"
#include "decoder/foundation/orvex_default_callbacks.h"
#include "decoder/wavelet/code_block_decoder.h"
#include "decoder/wavelet/leaf_decoder.h"
#include "decoder/wavelet/subband.h"
#include "decoder/wavelet/subband_synthesis.h"
#include "encoder/container_writer.h"
#include "encoder/wavelet_encoder.h"
#include "tests/support/container_fixture.h"
#include "tests/support/test_pictures.h"

namespace Orvex {
namespace {

// Takes a made-up grey picture through the whole codec: encoded, written to a scratch file, opened
// as a database, decoded into a subband tree and synthesised back to samples. The fixture encodes
// anew for each test, with the dither on or off, and whole decodes serve as the reference for
// strips and regions. The last test needs no file: it feeds the encoder's code blocks, intact and
// damaged, to two decoders and compares them. Neither side of the picture is a multiple of 8, so
// three levels of halving meet odd sizes.
constexpr int kWidth = 100, kHeight = 77;

// Smooth waves, with the brightness inverted beyond x = 60 and y = 30 to give sharp edges, plus
// noise from -3 to 3. The generator is seeded on each call, so all callers get the same picture.
std::vector<std::uint8_t> picture() {
  std::vector<std::uint8_t> p;
  std::mt19937 rng(3);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      double v = 128 + 90 * std::sin(0.09 * x) * std::cos(0.11 * y);
      if (x > 60 && y > 30) v = 250 - v;
      v += static_cast<int>(rng() % 7) - 3;
      p.push_back(static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0)));
    }
  return p;
}

class EncoderRoundTrip : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    pixels_ = picture();
    EncoderOptions options;
    options.levels = 3;
    options.big_block_size = 32;
    options.code_block_width = 16;
    // A full big block of 32 by 32 holds 2 * 4 = 8 code blocks of 16 by 8.
    options.code_block_height = 8;
    options.base_step = 0.25f;
    options.dither = GetParam();
    WaveletEncoder encoder(PixelView{pixels_.data(), kWidth, kHeight, PixelModel::kGrey, 0},
                           options);
    const EncodedImage coded = encoder.encode();
    ContainerParts parts;
    parts.header = coded.header;
    parts.subbands = coded.subbands;
    // The file is declared before db_, so it is destroyed after the database that was opened on
    // it.
    file_ = std::make_unique<Orvex::TestSupport::ScratchFile>(write_container(parts));
    db_ = std::make_unique<DBInfoFileMM>(FileSpecification(file_->path().c_str()), false);
    // The lock is held through the test body and released in TearDown, so all decoding happens
    // under it.
    db_->lock();
  }
  void TearDown() override { db_->unlock(); }

  // The level count and the dither flag must match the options in SetUp, or the leaves would be
  // decoded for a different image.
  LeafSource source() const { return LeafSource{*db_, 3, GetParam()}; }

  // The region at level L, decoded and synthesised in one tree.
  std::unique_ptr<Subband> decode(const _rectangle& region, int L) {
    // The region has inclusive corners and counts samples of level L, not of the full picture. The
    // order is fixed: synthesis combines the leaves that decode_tree has filled.
    auto root = build_subband_tree(kWidth, kHeight, 1, 3, region, L);
    // A new cache for each call keeps one decode from resuming at a state left by another.
    CodeBlockStateCache cache;
    decode_tree(*root, source(), L, cache, &callbacks_);
    synthesize(*root, &callbacks_);
    return root;
  }

  std::vector<std::uint8_t> pixels_;
  std::unique_ptr<Orvex::TestSupport::ScratchFile> file_;
  std::unique_ptr<DBInfoFileMM> db_;
  Orvex_DefaultCallbacks callbacks_;
};

TEST_P(EncoderRoundTrip, PixelsComeBackAtAFineStep) {
  const auto root = decode(_rectangle(0, 0, 0, kWidth - 1, kHeight - 1, 0), 0);
  double squared = 0.0;
  int worst = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const float v = root->band(0)[y * root->row_stride() + x];
      // Samples are scaled by 256 / 255 and rounded to the nearest integer: 200 becomes 200.78,
      // then 201. The clamp keeps overshoot at either end within a byte.
      const int decoded =
          std::clamp(static_cast<int>(std::floor(v * 256.0f / 255.0f + 0.5f)), 0, 255);
      const int error = decoded - pixels_[static_cast<std::size_t>(y) * kWidth + x];
      squared += error * error;
      worst = std::max(worst, std::abs(error));
    }
  const double psnr = Orvex::TestSupport::psnr_of_squared_error(squared, kWidth * kHeight);
  EXPECT_GE(psnr, 45.0);
  // The mean error could hide a single bad pixel, so the worst one is bounded as well.
  EXPECT_LE(worst, 1);
}

// Strips of 16 rows, as the decoder driver goes, reusing each overlap and the resume states.
TEST_P(EncoderRoundTrip, StripsEqualTheWholeDecode) {
  const auto whole = decode(_rectangle(0, 0, 0, kWidth - 1, kHeight - 1, 0), 0);
  // One cache serves all strips, so a code block cut by a strip's lower edge can be picked up
  // again in the next.
  CodeBlockStateCache cache;
  std::unique_ptr<Subband> overlap;
  auto tree = build_subband_tree(kWidth, kHeight, 1, 3, _rectangle(7, 0, 0, 90, 15, 0), 0);
  for (int y0 = 0; y0 < kHeight; y0 += 16) {
    // The 77 rows make five strips, the last of which has only 13 rows, 64 to 76.
    const int y1 = std::min(y0 + 15, kHeight - 1);
    if (!overlap) {
      decode_tree(*tree, source(), 0, cache, &callbacks_);
    } else {
      // Only the part of the tree that the previous strip did not cover is decoded. The two copies
      // below then fill the tree from the new part and the kept one, and synthesis needs both.
      const auto fresh = Subband::difference(tree.get(), overlap.get());
      decode_tree(*fresh, source(), 0, cache, &callbacks_);
      tree->copy(fresh.get());
      tree->copy(overlap.get());
    }
    std::unique_ptr<Subband> next;
    if (y1 + 1 < kHeight) {
      next = build_subband_tree(kWidth, kHeight, 1, 3,
                                _rectangle(7, y1 + 1, 0, 90, std::min(y1 + 16, kHeight - 1), 0), 0);
      // Taken once the leaves are complete and before synthesis, so it carries decoded
      // coefficients. It is still needed after this tree has been replaced at the end of the loop.
      overlap = Subband::intersect(tree.get(), next.get());
    }
    synthesize(*tree, &callbacks_);
    for (int y = y0; y <= y1; ++y)
      for (int x = 7; x <= 90; ++x)
        ASSERT_EQ(tree->band(0)[(y - y0) * tree->row_stride() + (x - 7)],
                  whole->band(0)[y * whole->row_stride() + x])
            << x << "," << y;
    // After the last strip next is null and so is tree, but the loop ends before it is used again.
    tree = std::move(next);
  }
}

TEST_P(EncoderRoundTrip, RegionsAtEveryLevelEqualTheWholeLevel) {
  std::mt19937 rng(8);
  for (int L = 0; L <= 3; ++L) {
    // Level sizes round up: at L = 3 the picture is (100 + 7) >> 3 = 13 wide and (77 + 7) >> 3 =
    // 10 high.
    const int w = (kWidth + (1 << L) - 1) >> L, h = (kHeight + (1 << L) - 1) >> L;
    const auto whole = decode(_rectangle(0, 0, 0, w - 1, h - 1, 0), L);
    for (int trial = 0; trial < 8; ++trial) {
      int x0 = static_cast<int>(rng() % w), x1 = static_cast<int>(rng() % w);
      int y0 = static_cast<int>(rng() % h), y1 = static_cast<int>(rng() % h);
      // The corners are drawn independently and may come out reversed. Equal ones are kept and
      // give a region one sample wide or high.
      if (x0 > x1) std::swap(x0, x1);
      if (y0 > y1) std::swap(y0, y1);
      const auto part = decode(_rectangle(x0, y0, 0, x1, y1, 0), L);
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
          ASSERT_EQ(part->band(0)[(y - y0) * part->row_stride() + (x - x0)],
                    whole->band(0)[y * whole->row_stride() + x]);
    }
  }
}

// At a coarse step the dither is worth a clear share of the error: subtracting the pattern the
// encoder added must beat leaving it in (or subtracting it from an image coded without it).
TEST(EncoderRoundTripDither, SubtractingThePatternTheEncoderAddedPays) {
  const std::vector<std::uint8_t> pixels = picture();
  for (bool dithered : {false, true}) {
    EncoderOptions options;
    options.levels = 3;
    options.base_step = 6.0f;
    options.dither = dithered;
    WaveletEncoder encoder(PixelView{pixels.data(), kWidth, kHeight, PixelModel::kGrey, 0},
                           options);
    const EncodedImage coded = encoder.encode();
    ContainerParts parts{coded.header, coded.subbands, {}};
    Orvex::TestSupport::ScratchFile file(write_container(parts));
    DBInfoFileMM db(FileSpecification(file.path().c_str()), false);
    db.lock();
    Orvex_DefaultCallbacks callbacks;
    double psnr[2];
    // The same file is decoded twice, first leaving the pattern alone and then subtracting it.
    for (int decode_dithered = 0; decode_dithered < 2; ++decode_dithered) {
      auto root = build_subband_tree(kWidth, kHeight, 1, 3,
                                     _rectangle(0, 0, 0, kWidth - 1, kHeight - 1, 0), 0);
      CodeBlockStateCache cache;
      decode_tree(*root, LeafSource{db, 3, decode_dithered == 1}, 0, cache, &callbacks);
      synthesize(*root, &callbacks);
      double squared = 0.0;
      for (int i = 0; i < kWidth * kHeight; ++i) {
        // The error is taken without rounding or clamping, so that small gains are not lost.
        // Indexing by i alone relies on the rows of a whole-picture region lying without gaps.
        const double e = root->band(0)[i] * 256.0 / 255.0 - pixels[static_cast<std::size_t>(i)];
        squared += e * e;
      }
      psnr[decode_dithered] = Orvex::TestSupport::psnr_of_squared_error(squared, kWidth * kHeight);
    }
    db.unlock();
    if (dithered)
      EXPECT_GT(psnr[1], psnr[0] + 0.3);
    else
      EXPECT_GT(psnr[0], psnr[1] + 0.3);
  }
}

// Each fixture test runs twice, and the suffix of its name tells which setting failed.
INSTANTIATE_TEST_SUITE_P(Dither, EncoderRoundTrip, testing::Bool(),
                         [](const auto& info) { return info.param ? "dithered" : "plain"; });

}  // namespace
}  // namespace Orvex

namespace Orvex {
namespace {

// Every code block that the encoder wrote, intact and damaged, decodes alike through the
// table-driven decoder and the plain walk: indices, resume states and error texts.
TEST(EncoderRoundTripCodeBlocks, TableDrivenEqualsPlainWalk) {
  const std::vector<std::uint8_t> pixels = picture();
  EncoderOptions options;
  options.levels = 3;
  options.big_block_size = 64;
  options.code_block_width = 32;
  options.code_block_height = 16;
  options.base_step = 0.5f;
  const EncodedImage coded =
      WaveletEncoder(PixelView{pixels.data(), kWidth, kHeight, PixelModel::kGrey, 0}, options)
          .encode();
  std::mt19937 rng(12);
  int blocks = 0;
  for (const SubbandPart& subband : coded.subbands) {
    for (const BlockEntryPart& entry : subband.blocks) {
      const _rectangle rect(entry.x0, entry.y0, 0, entry.x1, entry.y1, 0);
      for (const auto& band : entry.bands) {
        // A band stored without data has no code blocks to compare.
        if (!band) continue;
        const HuffmanTable table(band->bits, band->huffval);
        for (std::size_t j = 0; j < band->code_blocks.size(); ++j) {
          const _rectangle block = code_block_rect(rect, band->code_block_width,
                                                   band->code_block_height, static_cast<int>(j));
          std::vector<std::uint8_t> bytes = band->code_blocks[j];
          bytes.push_back(0xFF), bytes.push_back(0xD9);  // what follows in a file
          for (int damaged = 0; damaged < 3; ++damaged) {
            // The damage builds up, as both damaged rounds change the same copy. The first two
            // bytes are spared, while the two appended ones can be hit. The new byte may equal the
            // old one, so a damaged round need not fail.
            if (damaged) bytes[2 + rng() % (bytes.size() - 2)] = static_cast<std::uint8_t>(rng());
            std::string errors[2];
            std::vector<std::int32_t> out[2];
            std::optional<CodeBlockState> states[2];
            // k = 0 is the plain walk and k = 1 the table-driven decoder.
            for (int k = 0; k < 2; ++k) {
              // Both outputs start as zeros, so they can still be compared after an error has cut
              // decoding short.
              out[k].assign(static_cast<std::size_t>(block.width() * block.height()), 0);
              try {
                // If this throws, the state stays empty and the message is kept, so the two
                // decoders must also fail alike.
                states[k] = (k ? decode_code_block : decode_code_block_plain)(
                    table, bytes, out[k], block, block, nullptr);
              } catch (const Exception& e) {
                errors[k] = e.message();
              }
            }
            ASSERT_EQ(out[0], out[1]);
            ASSERT_EQ(states[0], states[1]);
            ASSERT_EQ(errors[0], errors[1]);
            if (!damaged) {
              // Without this check, two decoders that both refused good data would pass.
              EXPECT_TRUE(errors[0].empty());
            }
          }
          ++blocks;
        }
      }
    }
  }
  // Guards against a pass in which hardly any code blocks were compared.
  EXPECT_GT(blocks, 20);
}

}  // namespace
}  // namespace Orvex
