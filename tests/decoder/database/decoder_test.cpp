// The decoder driver: strips against one strip, regions against crops,
// progress values, interruption, output layouts and the support.
#include "decoder/database/mrsid_decoder.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "decoder/database/db_info_file.h"
#include "decoder/database/mrsid_navigator.h"
#include "decoder/database/view_limits.h"
#include "decoder/foundation/exception.h"
#include "decoder/foundation/geometry_exception.h"
#include "decoder/foundation/interrupt.h"
#include "decoder/image/image_buffer.h"
#include "decoder/mrsid/mrsid_file.h"
#include "encoder/container_writer.h"
#include "encoder/metadata_writer.h"
#include "plugin/page_decode.h"
#include "tests/support/address_space_limit.h"
#include "tests/support/decode_fixture.h"

namespace {

using Orvex::_rectangle;
using Orvex::PixelModel;
using Orvex::TestSupport::Decoded;
using Orvex::TestSupport::EncodeSettings;

// Both corners are inclusive: rect(0, 0, 299, 259) covers 300 x 260 pixels. The third coordinate
// stays 0.
_rectangle rect(int x0, int y0, int x1, int y1) { return _rectangle(x0, y0, 0, x1, y1, 0); }

using Coded = Orvex::TestSupport::CodedPicture;

// Callbacks that record every progress report and ask to stop at the
// stop_at-th query (never when 0).
class RecordingCallbacks : public Orvex::Orvex_ProcessCallbacks {
 public:
  // The tests pass the object to a CountedPointer, which then owns it, and keep a raw pointer to
  // read the reports. That raw pointer is good only while the handle lives.
  explicit RecordingCallbacks(int stop_at = 0) : stop_at_(stop_at) {}
  // The count is raised before the comparison, so the first query is number 1 and a stop_at_ of 0
  // does not match. The answer is true for one query only; a decoder that ignored it would run on
  // to the end.
  bool interrupted() override { return ++queries_ == stop_at_; }
  std::int32_t progress(float fraction) override {
    reports.push_back(fraction);
    return 0;
  }
  std::vector<float> reports;

 private:
  int stop_at_;
  int queries_ = 0;
};

// Checked by signal-to-noise ratio rather than byte for byte, which leaves room for the small loss
// of coding and rounding. The exact comparisons in the other tests are between two decodes of the
// same coded picture.
TEST(DecoderTest, FullDecodeReproducesThePicture) {
  for (PixelModel model : {PixelModel::kGrey, PixelModel::kRgb}) {
    Coded coded(Orvex::TestSupport::synthetic_picture(200, 150, model));
    const bool grey = model == PixelModel::kGrey;
    const Decoded decoded = Orvex::TestSupport::decode_level(coded.image(), 0, grey);
    EXPECT_GT(Orvex::TestSupport::psnr(coded.picture, decoded), 40.0) << (grey ? "grey" : "colour");
  }
}

// The picture's size and model, and the two block sizes that decide where block edges fall
// relative to the strips.
struct StripCase {
  int width;
  int height;
  PixelModel model;
  int code_block_height;
  int big_block_size;
};

class StripTest : public ::testing::TestWithParam<StripCase> {};

// Heights that are no multiple of 128, code blocks that strips end inside,
// and big blocks smaller than a strip's margins; the rolling decode gives the
// same bytes with any strip height.
TEST_P(StripTest, StripsDecodeLikeOneStripAtEveryLevel) {
  // A strip height of 0 decodes the region in one piece and gives the reference. A picture of 300
  // rows then comes in strips of 128, 128 and 44 rows, and in 43 strips of 7, the last with 6
  // rows. Equality is exact, so any state carried wrongly over a strip boundary shows up.
  const StripCase& c = GetParam();
  EncodeSettings settings;
  settings.code_block_height = c.code_block_height;
  settings.big_block_size = c.big_block_size;
  Coded coded(Orvex::TestSupport::synthetic_picture(c.width, c.height, c.model), settings);
  const bool grey = c.model == PixelModel::kGrey;
  for (int level = 0; level <= coded.image()->nlev(); ++level) {
    const Decoded whole = Orvex::TestSupport::decode_level(coded.image(), level, grey, 0);
    EXPECT_EQ(Orvex::TestSupport::decode_level(coded.image(), level, grey, 128), whole)
        << "level " << level;
    EXPECT_EQ(Orvex::TestSupport::decode_level(coded.image(), level, grey, 7), whole)
        << "level " << level;
    // The final argument selects the rolling decode, which has to match the non-rolling reference
    // even when there is just one strip.
    for (const int strip_rows : {0, 7, 128})
      EXPECT_EQ(Orvex::TestSupport::decode_level(coded.image(), level, grey, strip_rows, true),
                whole)
          << "rolling, level " << level << ", strips of " << strip_rows;
  }
}

// 1 x 1 and 5 x 3 are smaller than one code block. 257 and 129 rows leave a last strip of a single
// row after strips of 128. Code blocks of 48, 40 and 20 rows do not divide 128, so strips end
// inside them, and big blocks of 48 and 64 are smaller than a strip.
INSTANTIATE_TEST_SUITE_P(Sizes, StripTest,
                         ::testing::Values(StripCase{1, 1, PixelModel::kGrey, 64, 512},
                                           StripCase{5, 3, PixelModel::kRgb, 64, 512},
                                           StripCase{64, 300, PixelModel::kGrey, 48, 512},
                                           StripCase{131, 257, PixelModel::kRgb, 40, 48},
                                           StripCase{300, 129, PixelModel::kGrey, 20, 64},
                                           StripCase{33, 400, PixelModel::kCmyk, 64, 100}));

// Encoding is done once and the coded picture is shared by all tests of this fixture, so a test
// must leave it as it found it, with the database unlocked.
class RegionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    coded_ = new Coded(Orvex::TestSupport::synthetic_picture(300, 260, PixelModel::kRgb, 7));
  }
  static void TearDownTestSuite() {
    delete coded_;
    coded_ = nullptr;
  }
  static Coded* coded_;
};

Coded* RegionTest::coded_ = nullptr;

// Decoding a region must give the very bytes of the whole picture at that place: the samples a
// region needs from beyond its edges have to be included in what is decoded.
TEST_F(RegionTest, ARegionEqualsTheCropOfTheWholeDecode) {
  for (int level = 0; level <= 2; ++level) {
    const Decoded whole = Orvex::TestSupport::decode_level(coded_->image(), level, false);
    // An inner region at an odd position, a single pixel, the right edge, the last row, and a
    // narrow band of full height. Positions are in pixels of the level, and the fixed sizes fit
    // the smallest one: columns 3 to 52 lie within the 75 that 300 becomes at level 2.
    const struct {
      int x, y, w, h;
    } regions[] = {{7, 9, whole.width / 2, whole.height / 2},
                   {0, 0, 1, 1},
                   {whole.width - 13, 5, 13, whole.height - 5},
                   {3, whole.height - 1, 50, 1},
                   {11, 0, 40, whole.height}};
    for (const auto& r : regions) {
      const Decoded part = Orvex::TestSupport::decode_view(
          coded_->image(), level, rect(r.x, r.y, r.x + r.w - 1, r.y + r.h - 1), false);
      EXPECT_EQ(part, whole.crop(r.x, r.y, r.w, r.h))
          << "level " << level << " at " << r.x << "," << r.y << " " << r.w << "x" << r.h;
    }
  }
}

// The view is 40 + 300 + 30 = 370 columns by 150 + 100 = 250 rows. With strips of 128 rows, the
// first lies wholly above the picture and the second crosses its top edge, so both kinds are
// covered.
TEST_F(RegionTest, ARegionPartlyOutsideFillsOnlyThePartInside) {
  const Decoded whole = Orvex::TestSupport::decode_level(coded_->image(), 0, false);
  // The buffer is filled with this value beforehand, so a pixel that still holds it was not
  // written.
  constexpr std::uint8_t kUntouched = 0xA5;
  // 40 columns and 150 rows before the picture, 30 columns after it.
  const _rectangle view = rect(-40, -150, whole.width + 29, 99);
  const Decoded part =
      Orvex::TestSupport::decode_view(coded_->image(), 0, view, false, 128, {}, kUntouched);
  EXPECT_EQ(part.crop(40, 150, whole.width, 100), whole.crop(0, 0, whole.width, 100));
  for (int y = 0; y < part.height; ++y) {
    for (int x = 0; x < part.width; ++x) {
      // No lower limit is needed, because the view ends at row 99, inside the 260 rows of the
      // picture.
      const bool inside = x >= 40 && x < 40 + whole.width && y >= 150;
      if (inside) continue;
      for (int s = 0; s < 3; ++s) ASSERT_EQ(part.row(y)[3 * x + s], kUntouched) << x << "," << y;
    }
  }
}

TEST_F(RegionTest, ARegionWhollyOutsideDecodesNothingAndStillEndsAtOne) {
  // The handle on the next line takes ownership. It must outlive the decode and the check of the
  // reports at the end.
  RecordingCallbacks* recorder = new RecordingCallbacks();
  Orvex::CountedPointer<Orvex::Orvex_ProcessCallbacks> handle(recorder);
  constexpr std::uint8_t kUntouched = 0x5A;
  const Decoded part = Orvex::TestSupport::decode_view(coded_->image(), 0, rect(400, -10, 449, 299),
                                                       false, 128, handle, kUntouched);
  for (int y = 0; y < part.height; ++y) {
    for (int x = 0; x < 3 * part.width; ++x) ASSERT_EQ(part.row(y)[x], kUntouched);
  }
  // Skipped strips report nothing, but the closing 1 must still arrive so that a progress display
  // finishes.
  EXPECT_EQ(recorder->reports, std::vector<float>{1.0f});
}

// p, p, p + 0.4 f, p + 0.7 f for each strip that meets the picture, then 1.
std::vector<float> expected_progress(int buffer_height, int first_row_inside, int strip_rows) {
  // The reports are compared as exact floats, so this has to repeat the decoder's arithmetic in
  // the same order: p grows by adding f strip after strip. Computing it as y / buffer_height could
  // differ in the last bit.
  std::vector<float> expected;
  float p = 0.0f;
  for (int y = 0; y < buffer_height; y += strip_rows) {
    const int rows = std::min(strip_rows, buffer_height - y);
    const float f = static_cast<float>(rows) / static_cast<float>(buffer_height);
    // A strip wholly above the picture adds nothing to the list, yet p still moves on by its
    // share. With 300 rows of which the first 200 are outside, the strip of rows 0 to 127 is
    // silent, and the first report is 128 / 300, from the strip of rows 128 to 255.
    if (y + rows > first_row_inside) {
      expected.insert(expected.end(), {p, p, p + 0.4f * f, p + 0.7f * f});
    }
    p += f;
  }
  expected.push_back(1.0f);
  return expected;
}

TEST_F(RegionTest, ProgressRunsThroughTheListedValues) {
  // The second view starts at row -200, so its buffer row 200 is the picture's row 0.
  const struct {
    _rectangle view;
    int first_row_inside;
  } cases[] = {{rect(0, 0, 299, 259), 0}, {rect(10, -200, 60, 99), 200}};
  for (const auto& c : cases) {
    RecordingCallbacks* recorder = new RecordingCallbacks();
    Orvex::CountedPointer<Orvex::Orvex_ProcessCallbacks> handle(recorder);
    Orvex::TestSupport::decode_view(coded_->image(), 0, c.view, false, 128, handle);
    EXPECT_EQ(recorder->reports,
              expected_progress(static_cast<int>(c.view.height()), c.first_row_inside, 128));
  }
}

TEST_F(RegionTest, AnInterruptedDecodeUnlocksAndTheNextStartsAfresh) {
  const Decoded expected = Orvex::TestSupport::decode_level(coded_->image(), 0, false);
  // The cast to a reference throws if the image has another kind of database, so the test cannot
  // go on with a null pointer.
  Orvex::DBInfoFile& database = dynamic_cast<Orvex::DBInfoFile&>(coded_->image()->block_database());
  // Stops in the first strip, then in a later one (after cached code-block states exist).
  for (const bool rolling : {false, true})
    for (int stop_at : {1, 40, 400}) {
      Orvex::MrSIDNavigator navigator(coded_->image());
      navigator.set_rolling_decode(rolling);
      navigator.set_level(0);
      navigator.set_region(rect(0, 0, 299, 259));
      navigator.set_callbacks(
          Orvex::CountedPointer<Orvex::Orvex_ProcessCallbacks>(new RecordingCallbacks(stop_at)));
      std::vector<std::uint8_t> memory(std::size_t(expected.row_bytes) * expected.height);
      Orvex::ImageBuffer buffer(page_buffer_layout(false), memory.data());
      EXPECT_THROW(navigator.decode(buffer), Orvex::Interrupt)
          << "stop at " << stop_at << (rolling ? ", rolling" : "");
      // The exception leaves decode() without a normal end, so the unlocking has to happen on that
      // way out too.
      EXPECT_FALSE(database.is_open());

      // The same navigator decodes again, from strip 0 with empty caches.
      navigator.set_callbacks(
          Orvex::CountedPointer<Orvex::Orvex_ProcessCallbacks>(new RecordingCallbacks()));
      // The first buffer was abandoned in the middle of a decode, so a new one is set up over the
      // same memory. The full decode must overwrite whatever the interrupted one left there.
      Orvex::ImageBuffer again(page_buffer_layout(false), memory.data());
      navigator.decode(again);
      // Copied for its dimensions and row size; only the bytes come from the new decode, so the
      // comparison comes down to them.
      Decoded redone = expected;
      redone.bytes = memory;
      EXPECT_EQ(redone, expected) << "stop at " << stop_at;
    }
  // Another thread gets the database too: the lock was released.
  Decoded elsewhere;
  // A separate thread is needed, because a lock still held by this thread might not stop the
  // thread itself from decoding again.
  std::thread other(
      [&] { elsewhere = Orvex::TestSupport::decode_level(coded_->image(), 0, false); });
  // Joining comes before elsewhere is read; otherwise the two threads would race on it.
  other.join();
  EXPECT_EQ(elsewhere, expected);
}

// Level -1 is one doubling beyond full size. The new pixels are computed, not stored, so the test
// asks for nearness instead of equality.
TEST_F(RegionTest, MagnificationDoublesThePicture) {
  const Decoded full = Orvex::TestSupport::decode_level(coded_->image(), 0, false);
  const Decoded magnified = Orvex::TestSupport::decode_level(coded_->image(), -1, false);
  ASSERT_EQ(magnified.width, 2 * full.width);
  ASSERT_EQ(magnified.height, 2 * full.height);
  // Each doubled pixel stays near the one it comes from.
  double difference = 0;
  for (int y = 0; y < magnified.height; ++y) {
    for (int x = 0; x < 3 * magnified.width; ++x) {
      // x counts samples, three to a pixel, so x / 6 is the source pixel and x % 3 the channel.
      // Sample 10 is channel 1 of magnified pixel 3, which comes from pixel 1: sample 1 * 3 + 1 =
      // 4 of the full row.
      difference += std::abs(magnified.row(y)[x] - full.row(y / 2)[(x / 6) * 3 + x % 3]);
    }
  }
  // The mean absolute difference per sample, on the 0 to 255 scale.
  EXPECT_LT(difference / (3.0 * magnified.width * magnified.height), 12.0);
  EXPECT_EQ(Orvex::TestSupport::decode_level(coded_->image(), -1, false, 128, true), magnified);
}

// Drives the decoder directly, one level past the finest allowed. The buffer's support and
// begin_decode() therefore have to be set up by hand, and decoder.begin() must come before
// decode().
TEST_F(RegionTest, TheDecoderRefusesAMagnificationBeyondTheCoordinateRange) {
  MrSIDDecoder decoder(coded_->image());
  decoder.set_level(Orvex::finest_magnified_level(300, 260) - 1);
  decoder.set_region(rect(0, 0, 9, 9));
  // Ten rows of 10 RGB pixels: 30 bytes each, rounded up to 32.
  std::vector<std::uint8_t> memory(10 * 32);
  Orvex::ImageBuffer buffer(page_buffer_layout(false), memory.data());
  buffer.support = rect(0, 0, 9, 9);
  buffer.begin_decode();
  decoder.begin();
  EXPECT_THROW(decoder.decode(buffer), Orvex::GeometryException);
  // begin() still needs its end() after the refused decode.
  decoder.end();
}

TEST(DecoderTest, ReservedOperationIsUnimplemented) {
  Coded coded(Orvex::TestSupport::synthetic_picture(8, 8, PixelModel::kGrey));
  MrSIDDecoder decoder(coded.image());
  try {
    decoder.reserved();
    FAIL() << "no exception";
  } catch (const Orvex::Exception& e) {
    EXPECT_STREQ(e.message(), "Unimplemented method");
  }
}

// A metadata block with this one tag, for a test to pass to the encoder.
std::vector<std::uint8_t> bits_per_sample_block(std::uint16_t bits) {
  Orvex::MetadataWriter writer;
  writer.add_single("IMAGE::BITS_PER_SAMPLE", Orvex::MetadataValue::of_ushort(bits));
  return writer.bytes();
}

// The decoder hands out separate float planes whatever the model, and the model decides only the
// colour space and the number of planes. The 8 bits describe the range of the samples, not their
// storage as floats.
TEST(DecoderTest, OutputLayoutFollowsTheColourScheme) {
  const struct {
    PixelModel model;
    std::int32_t colorspace;
    std::int32_t bands;
  } cases[] = {{PixelModel::kRgb, Orvex::COLORSPACE_YIQ, 3},
               {PixelModel::kCmyk, Orvex::COLORSPACE_YIQK, 4},
               {PixelModel::kGrey, Orvex::COLORSPACE_GRAYSCALE, 1}};
  for (const auto& c : cases) {
    Coded coded(Orvex::TestSupport::synthetic_picture(16, 16, c.model));
    MrSIDDecoder decoder(coded.image());
    const Orvex::ImageBufferInfo& layout = decoder.output_layout();
    EXPECT_EQ(layout.colorspace(), c.colorspace);
    EXPECT_EQ(layout.nbands(), c.bands);
    EXPECT_EQ(layout.samples_per_pixel(), c.bands);
    EXPECT_EQ(layout.organization(), Orvex::BSQ);
    EXPECT_EQ(layout.sample_type(), Orvex::SAMPLE_FLOAT);
    EXPECT_EQ(layout.bits_per_sample(), 8);
    EXPECT_TRUE(decoder.can_reduce());
    EXPECT_TRUE(decoder.can_magnify());
  }
}

TEST(DecoderTest, BitsPerSampleComeFromTheMetadataWhenAtLeastTwo) {
  // 2 is the smallest stored value that is taken over. 1 is refused and gives the default of 8.
  for (const auto& [stored, expected] : {std::pair{12, 12}, std::pair{2, 2}, std::pair{1, 8}}) {
    EncodeSettings settings;
    settings.metadata_block = bits_per_sample_block(static_cast<std::uint16_t>(stored));
    Coded coded(Orvex::TestSupport::synthetic_picture(16, 16, PixelModel::kGrey), settings);
    EXPECT_EQ(MrSIDDecoder(coded.image()).output_layout().bits_per_sample(), expected);
  }
}

// A picture that no code block covers: what the buffer makes of zero samples
// in the decoder's layout, at every level and in every strip.
TEST(DecoderTest, APictureWithoutCodeBlocksDecodesToZeroSamples) {
  // Missing blocks count as zero samples, but a zero sample need not become a zero byte. The
  // expected picture is therefore made by the buffer itself, from planes of zeros in the decoder's
  // layout.
  for (const std::int32_t bands : {1, 3}) {
    const bool grey = bands == 1;
    const Orvex::TestSupport::ScratchFile file(
        Orvex::write_container(Orvex::TestSupport::blockless_container(200, 300, 2, bands)));
    Orvex::MrSIDFile sid(Orvex::FileSpecification(file.path().c_str()));
    const Orvex::CountedPointer<Orvex::MrSIDImage>& image = sid.image();
    const MrSIDDecoder decoder(image);
    for (const int level : {0, 1, 2}) {
      SCOPED_TRACE(testing::Message() << bands << " bands, level " << level);
      const Decoded decoded = Orvex::TestSupport::decode_level(image, level, grey, 64);
      EXPECT_EQ(Orvex::TestSupport::decode_level(image, level, grey, 64, true), decoded);

      std::vector<std::uint8_t> expected(decoded.bytes.size(), 0);
      Orvex::ImageBuffer buffer(page_buffer_layout(grey), expected.data());
      buffer.support = rect(0, 0, decoded.width - 1, decoded.height - 1);
      // A step of 0 takes the whole support as one strip, so a single write_planes() call fills
      // the picture.
      buffer.strip_step.y = 0;
      // The window and level of the image steer how samples are turned into bytes; without them
      // the expected bytes could differ from those of a real decode.
      buffer.set_source_window(image->dynamic_range_window());
      buffer.set_source_level(image->dynamic_range_level());
      buffer.begin_decode();
      const std::vector<float> zeros(std::size_t(decoded.width) * decoded.height, 0.0f);
      // All bands point to the same plane of zeros, as they are only read. The row step passed
      // below is in bytes, hence width * 4 for floats.
      const std::vector<const void*> planes(std::size_t(bands), zeros.data());
      buffer.write_planes(planes.data(), {decoded.width, decoded.height}, decoded.width * 4,
                          decoder.output_layout(), Orvex::_point(0, 0, 0));
      buffer.end_decode();
      // Clears the bytes between the last pixel and the end of each row, so the comparison also
      // requires the decode to have zero padding there.
      for (int y = 0; y < decoded.height; ++y) {
        std::fill(expected.begin() + std::size_t(y) * decoded.row_bytes + decoded.width * bands,
                  expected.begin() + std::size_t(y + 1) * decoded.row_bytes, 0);
      }
      EXPECT_EQ(decoded.bytes, expected);
    }
  }
}

// A strip too wide to deliver is refused before its tree or planes are made:
// 700,000,000 x 2 grey would need gigabytes of float planes first.
TEST(DecoderTest, AStripTooWideIsRefusedBeforeAnythingIsAllocated) {
  if (!Orvex::TestSupport::address_space_limits_available())
    GTEST_SKIP() << "the sanitizers reserve address space";
  const Orvex::TestSupport::ScratchFile file(
      Orvex::write_container(Orvex::TestSupport::blockless_container(700000000, 2, 0, 1)));
  Orvex::MrSIDFile sid(Orvex::FileSpecification(file.path().c_str()));
  const Orvex::CountedPointer<Orvex::MrSIDImage>& image = sid.image();
  // The file is opened before this runs, so the memory limit applies to the decode alone.
  const auto decode_refused = [&] {
    Orvex::MrSIDNavigator navigator(image);
    navigator.set_level(0);
    navigator.set_region(rect(0, 0, 700000000 - 1, 1));
    // One byte stands in for a buffer of over a gigabyte, which works only as long as the refusal
    // comes before the first write.
    std::uint8_t never_written = 0;  // the buffer has no background to fill with
    Orvex::ImageBuffer buffer(page_buffer_layout(true), &never_written);
    try {
      navigator.decode(buffer);
      ADD_FAILURE() << "the decode was not refused";
    } catch (const Orvex::Exception& error) {
      EXPECT_STREQ(error.message(), "Error: a decoded strip is too large to deliver.");
    } catch (const std::bad_alloc&) {
      ADD_FAILURE() << "the decode allocated before it refused";
    }
  };
  // 700,000,000 x 2 floats take 5.6 GB, far above the 64 MiB allowed. A check placed after the
  // allocation would end in std::bad_alloc instead of the expected message.
  EXPECT_TRUE(Orvex::TestSupport::run_within(64 * Orvex::TestSupport::kMiB, decode_refused));
}

}  // namespace
