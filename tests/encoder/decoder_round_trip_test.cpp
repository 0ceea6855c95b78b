// Photographs through the encoder and back through the real decoder (navigator,
// driver, leaf decoding, synthesis, colour conversion).
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>

#include "decoder/foundation/file_specification.h"
#include "decoder/mrsid/mrsid_file.h"
#include "encoder/encoder_metadata.h"
#include "encoder/wavelet_encoder.h"
#include "tests/encoder/reference_decoder.h"
#include "tests/support/decode_fixture.h"

namespace Orvex {
namespace {

using TestSupport::Decoded;
using TestSupport::Picture;

// Fixes the block sizes so that the tests vary only step, levels and dither. The oracle test
// repeats the same sizes by hand, so a change here must be made there too.
TestSupport::EncodeSettings settings_for(float step, int levels, bool dither) {
  TestSupport::EncodeSettings settings;
  settings.base_step = step;
  settings.levels = levels;
  settings.dither = dither;
  settings.code_block_width = 32;
  settings.code_block_height = 16;
  settings.big_block_size = 64;
  // The metadata carries a no-dither key when dither is off, so it must be built from the same
  // flag as the coded data.
  settings.metadata_block = make_metadata_block(dither, {});
  return settings;
}

struct Coded : TestSupport::CodedPicture {
  Coded(const Picture& picture, float step, int levels, bool dither = true)
      : CodedPicture(picture, settings_for(step, levels, dither)) {}
  // Level 0 is full size and each further level halves both sides. The grey flag must match the
  // picture's model for the pixels to be comparable.
  Decoded level(int l, bool grey) const { return TestSupport::decode_level(image(), l, grey); }
};

// The source shrunk by 2^level with a plain box filter, at the decoder's level
// size (the extent rounded half up); partial boxes average what they cover.
Picture box_downscale(const Picture& p, int level) {
  const int f = 1 << level;
  // Adding half of f before dividing rounds half up: at level 2 a width of 37 gives 78 / 8 = 9,
  // and 38 gives 80 / 8 = 10.
  Picture out{(2 * p.width + f) / (2 * f), (2 * p.height + f) / (2 * f), p.model, {}};
  const int spp = samples_per_pixel(p.model);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      for (int c = 0; c < spp; ++c) {
        double sum = 0.0;
        int n = 0;
        // Clamping to the picture cuts the last box short, and n counts just the samples really
        // added. Since sizes round half up, the last box still starts inside the picture, so n is
        // never 0.
        for (int yy = y * f; yy < std::min(p.height, (y + 1) * f); ++yy) {
          for (int xx = x * f; xx < std::min(p.width, (x + 1) * f); ++xx, ++n) {
            sum += p.pixels[(static_cast<std::size_t>(yy) * p.width + xx) * spp + c];
          }
        }
        out.pixels.push_back(static_cast<std::uint8_t>(std::lround(sum / n)));
      }
    }
  }
  return out;
}

class DecoderRoundTripTest : public ::testing::TestWithParam<const char*> {};

TEST_P(DecoderRoundTripTest, FineStepsReach45DecibelsAndCoarserStepsLose) {
  const Picture photo = TestSupport::read_test_pnm(GetParam());
  const bool grey = photo.model == PixelModel::kGrey;
  // Identical pictures have an infinite PSNR, so starting here means that even step 1 must lose
  // something. After that, each step has to do worse than the one before.
  double previous = INFINITY;
  for (float step : {1.0f, 4.0f, 16.0f, 64.0f}) {
    const Coded coded(photo, step, 4);
    const double psnr = TestSupport::psnr(photo, coded.level(0, grey));
    if (step == 1.0f) {
      // 45 dB is a mean squared error of about 2, or roughly 1.4 levels per sample.
      EXPECT_GE(psnr, 45.0) << GetParam();
    }
    EXPECT_LT(psnr, previous) << GetParam() << " step " << step;
    previous = psnr;
  }
}

TEST_P(DecoderRoundTripTest, FineStepGivesBackEveryPixelAtAnyNumberOfLevels) {
  const Picture photo = TestSupport::read_test_pnm(GetParam());
  // Colour needs a finer step than grey: the errors of Y, I and Q add up in R, G, B.
  for (int levels : {0, 1, 3}) {
    // Dither must not cost exactness: an infinite PSNR means that not one sample differs, with or
    // without it.
    for (bool dither : {true, false}) {
      const Coded coded(photo, 0.1f, levels, dither);
      EXPECT_EQ(TestSupport::psnr(photo, coded.level(0, photo.model == PixelModel::kGrey)),
                INFINITY)
          << GetParam() << " levels " << levels << (dither ? " dither" : "");
    }
  }
}

TEST_P(DecoderRoundTripTest, DecoderAgreesWithTheEncodersOwnOracle) {
  const Picture photo = TestSupport::read_test_pnm(GetParam());
  for (bool dither : {true, false}) {
    // These must equal what settings_for(6.0f, 3, dither) gives, or the two sides would code the
    // photo differently.
    EncoderOptions options;
    options.base_step = 6.0f;
    options.levels = 3;
    options.dither = dither;
    options.code_block_width = 32;
    options.code_block_height = 16;
    options.big_block_size = 64;
    WaveletEncoder encoder({photo.pixels.data(), photo.width, photo.height, photo.model, 0},
                           options);
    // Decodes the encoder's result in memory, so no file layout or real decoder is involved on
    // this side.
    const std::vector<std::uint8_t> oracle =
        testing::decode_pixels(encoder.encode(), encoder.dither_pattern(), photo.model);
    const Coded coded(photo, 6.0f, 3, dither);
    // The 60 dB asked for below is a mean squared error of 0.065, about one sample in fifteen off
    // by one.
    const Picture expected{photo.width, photo.height, photo.model, oracle};
    // Float evaluation order may move a rare pixel by one level.
    EXPECT_GT(TestSupport::psnr(expected, coded.level(0, photo.model == PixelModel::kGrey)), 60.0)
        << GetParam() << (dither ? " dither" : " no dither");
  }
}

TEST_P(DecoderRoundTripTest, CoarserLevelsResembleABoxFilteredSource) {
  const Picture photo = TestSupport::read_test_pnm(GetParam());
  const Coded coded(photo, 1.0f, 4);
  // One encoding serves all three sizes, as the decoder just stops its synthesis earlier.
  for (int level = 1; level <= 3; ++level) {
    const double psnr = TestSupport::psnr(box_downscale(photo, level),
                                          coded.level(level, photo.model == PixelModel::kGrey));
    std::cout << GetParam() << " level " << level << ": " << psnr
              << " dB against a box-filtered source\n";
    // The decoder's small pictures come from the wavelet's low-pass filter, not from a box
    // average, so they can only be close. 25 dB allows an error of about 14 levels.
    EXPECT_GT(psnr, 25.0) << GetParam() << " level " << level;
  }
}

INSTANTIATE_TEST_SUITE_P(Photos, DecoderRoundTripTest,
                         ::testing::Values("cups_rgb.ppm", "kite_rgb.ppm", "path_grey.pgm"));

}  // namespace
}  // namespace Orvex
