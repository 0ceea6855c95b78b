/*
 * Runs whole pictures through WaveletEncoder and judges the result with the reference decoder. The
 * usual path is options, then encode, then decode_pixels with the encoder's own dither pattern,
 * then a PSNR or an exact comparison. Other tests compare the EncodeReport with what the decoded
 * picture shows, for a fixed step as well as for rate and PSNR targets. The last ones cover a step
 * too fine for the coded range, refused options and blocks without data.
 */
#include "encoder/wavelet_encoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "decoder/foundation/exception.h"
#include "encoder/distortion_model.h"
#include "tests/encoder/reference_decoder.h"
#include "tests/support/test_pictures.h"

namespace Orvex {
namespace {

using Orvex::TestSupport::Picture;

EncoderOptions options(float step, int levels, bool dither = true) {
  EncoderOptions o;
  o.base_step = step;
  o.levels = levels;
  o.dither = dither;
  o.big_block_size = 48;  // several big blocks and code blocks even on small pictures
  o.code_block_width = 16;
  o.code_block_height = 8;
  return o;
}

// The pattern comes from the same encoder that made the image, and is null when dither is off, so
// decoding always matches the coding. A caller that passes a report gets the encoder's own figures
// beside the measured PSNR.
double round_trip_psnr(const Picture& p, const EncoderOptions& o, EncodeReport* report = nullptr) {
  WaveletEncoder encoder(p.view(), o);
  const EncodedImage image = encoder.encode(report);
  return TestSupport::psnr(p.pixels,
                           testing::decode_pixels(image, encoder.dither_pattern(), p.model));
}

TEST(WaveletEncoderTest, FineStepGivesBackEveryPixelValue) {
  // A grey ramp through all 256 values, and colour pictures.
  Picture ramp{256, 8, PixelModel::kGrey, {}};
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 256; ++x) ramp.pixels.push_back(static_cast<std::uint8_t>(x));
  }
  for (const Picture& p : {ramp, TestSupport::synthetic_picture(40, 30, PixelModel::kRgb, 1),
                           TestSupport::synthetic_picture(33, 21, PixelModel::kCmyk, 2)}) {
    // Zero levels exercises quantising and coding alone, and three levels adds the wavelet.
    for (int levels : {0, 3}) {
      WaveletEncoder encoder(p.view(), options(0.05f, levels));
      const EncodedImage image = encoder.encode();
      EXPECT_EQ(testing::decode_pixels(image, encoder.dither_pattern(), p.model), p.pixels)
          << "levels " << levels << " bands " << samples_per_pixel(p.model);
    }
  }
}

TEST(WaveletEncoderTest, PhotographsReach45DecibelsAndLoseQualityAsTheStepGrows) {
  for (const char* name : {"cups_rgb.ppm", "path_grey.pgm", "kite_rgb.ppm"}) {
    const Picture p = TestSupport::read_test_pnm(name);
    // Starting at infinity lets the first step pass the comparison for any finite PSNR.
    double previous = INFINITY;
    for (float step : {1.0f, 4.0f, 16.0f, 64.0f}) {
      const double psnr = round_trip_psnr(p, options(step, 4));
      if (step == 1.0f) {
        EXPECT_GE(psnr, 45.0) << name;
      }
      EXPECT_LT(psnr, previous) << name << " step " << step;
      previous = psnr;
    }
    // `previous` now holds the PSNR of the coarsest step, 64.
    EXPECT_LT(previous, 35.0) << name;
  }
}

TEST(WaveletEncoderTest, DitherIsAddedBeforeQuantisingSoThatItsRemovalCentresEveryBin) {
  // Without levels the plane is its own subband (weight 1, decoder step = step):
  // once the decoder subtracts the pattern, every sample lies within the bin
  // [-0.56, 0.44] step around its reconstruction; keeping the pattern would add
  // its own variance to the error.
  const Picture p = TestSupport::synthetic_picture(150, 140, PixelModel::kGrey, 3);
  // Sides of 150 and 140 exceed the 128 samples of the pattern, so its repetition is covered in
  // both directions.
  const float step = 6.0f;
  WaveletEncoder encoder(p.view(), options(step, 0, true));
  const EncodedImage image = encoder.encode();
  // The comparison uses the planes before any rounding to pixel values, so the errors measured are
  // those of the quantiser.
  const std::vector<SamplePlane> original = make_planes(p.view());
  const std::vector<SamplePlane> removed = testing::decode_planes(image, encoder.dither_pattern());
  const std::vector<SamplePlane> kept = testing::decode_planes(image, nullptr);
  float worst_removed = 0.0f;
  double mse_removed = 0.0;
  double mse_kept = 0.0;
  for (std::size_t i = 0; i < original[0].samples.size(); ++i) {
    const float e_removed = removed[0].samples[i] - original[0].samples[i];
    const float e_kept = kept[0].samples[i] - original[0].samples[i];
    worst_removed = std::max(worst_removed, std::fabs(e_removed));
    mse_removed += e_removed * e_removed;
    mse_kept += e_kept * e_kept;
  }
  // The limit is the half-width of the zero bin plus a small tolerance, about 3.36 for a step of
  // 6. Nonzero bins stay within half a step, so the zero bin sets the worst case.
  EXPECT_LE(worst_removed, 0.5601f * step);
  EXPECT_GT(mse_kept, 1.15 * mse_removed);
}

TEST(WaveletEncoderTest, DitherOffCodesTheSameBinsWithoutThePattern) {
  const Picture p = TestSupport::synthetic_picture(64, 48, PixelModel::kRgb, 3);
  WaveletEncoder encoder(p.view(), options(8.0f, 3, false));
  EXPECT_EQ(encoder.dither_pattern(), nullptr);
  const EncodedImage image = encoder.encode();
  EXPECT_GT(TestSupport::psnr(p.pixels, testing::decode_pixels(image, nullptr, p.model)), 35.0);
}

TEST(WaveletEncoderTest, PredictedPsnrFollowsTheDecodedPsnr) {
  for (const char* name : {"cups_rgb.ppm", "path_grey.pgm"}) {
    const Picture p = TestSupport::read_test_pnm(name);
    for (float step : {2.0f, 8.0f, 32.0f}) {
      // A fresh report for each step keeps figures of an earlier run out of the comparison.
      EncodeReport report;
      const double psnr = round_trip_psnr(p, options(step, 4), &report);
      EXPECT_NEAR(report.predicted_psnr, psnr, 0.6) << name << " step " << step;
    }
  }
}

TEST(WaveletEncoderTest, RateTargetIsMetFromBelow) {
  const Picture p = TestSupport::read_test_pnm("cups_rgb.ppm");
  for (double bpp : {1.5, 3.0}) {
    EncoderOptions o = options(1.0f, 4);
    o.target_bpp = bpp;
    WaveletEncoder encoder(p.view(), o);
    EncodeReport report;
    encoder.encode(&report);
    // File bytes times 8 over the pixel count gives bits per pixel, counted per pixel and not per
    // colour sample. The factor 8.0 makes the division run in floating point.
    const double achieved = 8.0 * report.file_bytes / (p.width * p.height);
    EXPECT_TRUE(report.target_met);
    EXPECT_LE(achieved, bpp);
    // The lower bound keeps a search from passing by simply choosing a very coarse step.
    EXPECT_GT(achieved, 0.9 * bpp);
  }
  // Block overhead alone exceeds a tiny rate: the coarsest coding comes back, marked.
  EncoderOptions o = options(1.0f, 4);
  o.target_bpp = 0.05;
  WaveletEncoder encoder(p.view(), o);
  EncodeReport report;
  encoder.encode(&report);
  EXPECT_FALSE(report.target_met);
}

TEST(WaveletEncoderTest, PsnrTargetIsMet) {
  const Picture p = TestSupport::read_test_pnm("kite_rgb.ppm");
  for (double target : {30.0, 40.0}) {
    EncoderOptions o = options(1.0f, 4);
    o.target_psnr = target;
    EncodeReport report;
    const double psnr = round_trip_psnr(p, o, &report);
    EXPECT_TRUE(report.target_met);
    EXPECT_NEAR(psnr, target, 0.6);
  }
}

// The PSNR that a target search reports is that of the decoded picture, and
// it reaches the target without overshooting it by much, grey and colour.
TEST(WaveletEncoderTest, PsnrTargetReportsAndReachesTheDecodedPsnr) {
  for (const char* name : {"cups_rgb.ppm", "path_grey.pgm"}) {
    const Picture p = TestSupport::read_test_pnm(name);
    for (double target : {36.0, 44.0}) {
      EncoderOptions o = options(1.0f, 4);
      o.target_psnr = target;
      EncodeReport report;
      const double psnr = round_trip_psnr(p, o, &report);
      EXPECT_TRUE(report.psnr_measured) << name;
      // The tolerance is this small because the reported figure has to be a measurement of the
      // decoded picture, whereas the estimate for a fixed step is allowed 0.6 dB.
      EXPECT_NEAR(report.predicted_psnr, psnr, 1e-6) << name << " at " << target;
      EXPECT_GE(psnr, target) << name;
      EXPECT_LT(psnr, target + 0.3) << name;
    }
  }
}

TEST(WaveletEncoderTest, TooFineAStepIsRaisedToTheCodedRange) {
  const Picture p = TestSupport::synthetic_picture(300, 200, PixelModel::kGrey, 4);
  // At weight 1 a sample of 100 would need index 100000, more than the 16 bits of the widest value
  // code can hold. The encoder therefore has to raise the step and say so in the report.
  EncoderOptions o = options(0.001f, 7);
  WaveletEncoder encoder(p.view(), o);
  EncodeReport report;
  const EncodedImage image = encoder.encode(&report);
  EXPECT_TRUE(report.step_raised);
  EXPECT_GT(report.base_step, 0.001f);
  EXPECT_GT(
      TestSupport::psnr(p.pixels, testing::decode_pixels(image, encoder.dither_pattern(), p.model)),
      50.0);
}

TEST(WaveletEncoderTest, RefusesWhatCannotBeCoded) {
  const Picture p = TestSupport::synthetic_picture(5, 4, PixelModel::kGrey, 5);
  // Four rows shrink as 4, 2, 1, which leaves no third level.
  EXPECT_THROW(WaveletEncoder(p.view(), options(1.0f, 3)), Exception);  // at most 2 levels
  // One level is valid for this picture, so the refusals below come from the one setting that each
  // case spoils. Rate and PSNR targets exclude each other.
  EncoderOptions both = options(1.0f, 1);
  both.target_bpp = 1.0;
  both.target_psnr = 30.0;
  EXPECT_THROW(WaveletEncoder(p.view(), both), Exception);
  EncoderOptions zero_block = options(1.0f, 1);
  zero_block.code_block_width = 0;
  // Construction and encoding stand in the same expression, so either of them may raise the
  // exception.
  EXPECT_THROW(WaveletEncoder(p.view(), zero_block).encode(), Exception);
  EXPECT_THROW(WaveletEncoder(p.view(), options(-1.0f, 1)).encode(), Exception);
}

TEST(WaveletEncoderTest, EveryBlockEntryKeepsABandWithData) {
  // A single colour without dither leaves nothing but zeros in the detail subbands, the case in
  // which a block could end up with no band at all. Band 0 must stay present even then.
  Picture flat{70, 50, PixelModel::kRgb, std::vector<std::uint8_t>(70 * 50 * 3, 90)};
  WaveletEncoder encoder(flat.view(), options(1.0f, 2, false));
  const EncodedImage image = encoder.encode();
  for (const SubbandPart& subband : image.subbands) {
    for (const BlockEntryPart& block : subband.blocks) {
      EXPECT_TRUE(block.bands[0].has_value());
    }
  }
  EXPECT_FALSE(image.subbands.back().blocks[0].bands[1].has_value());  // flat detail: no data
  // Bands without data must decode as zeros, so the flat picture comes back exactly.
  EXPECT_EQ(testing::decode_pixels(image, encoder.dither_pattern(), flat.model), flat.pixels);
}

}  // namespace
}  // namespace Orvex
