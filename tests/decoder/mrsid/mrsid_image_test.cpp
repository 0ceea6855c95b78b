// Properties of an opened MrSID image: header values, level sizes, colour
// scheme, georeferencing, dithering, default pixel, input table and dump.
#include "decoder/mrsid/mrsid_image_file.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "decoder/foundation/counted_pointer.h"
#include "decoder/foundation/data_format_exception.h"
#include "decoder/foundation/exception.h"
#include "decoder/foundation/geometry_exception.h"
#include "decoder/foundation/invalid_argument_exception.h"
#include "decoder/foundation/io_exception.h"
#include "decoder/foundation/unsupported_version_exception.h"
#include "decoder/image/sample_type.h"
#include "decoder/mrsid/mrsid_file.h"
#include "encoder/container_writer.h"
#include "encoder/metadata_writer.h"
#include "tests/decoder/mrsid/mrsid_test_files.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"

namespace Orvex {
namespace {

using TestSupport::ScratchFolder;
using V = MetadataValue;

// Writes small pictures into a scratch folder, opens them and compares what the image object
// reports with what went into the file. A test usually starts from testing::empty_picture, puts
// IMAGE:: keys into a MetadataWriter and passes both to the fixture, which writes the file before
// it is opened. World files are placed beside the picture before the open, because the results are
// checked straight after construction. Bad input is expected to make the constructor throw. The
// last tests reach the same image through the MrSIDFile handle.
constexpr const char* kUnknownColorspace = "Unknown colorspace";
constexpr const char* kNotEnoughInformation =
    "The Color Space is unknown, and not enough information is available to continue with this "
    "image";

// GoogleTest builds a new fixture for each test, so files do not leak from one test to another.
// Within a test, open() writes to the default name each time; tests that add a world file or loop
// over cases therefore pass names of their own to write().
class MrSIDImageTest : public ::testing::Test {
 protected:
  // Writes the picture, with metadata unless it is null, as name in the folder.
  std::string write(ContainerParts parts, const MetadataWriter* metadata,
                    const std::string& name = "picture.sid") {
    // The two settings go together: a picture either carries a metadata block or has its
    // end-of-data marker cleared. The parts were passed by value, so the caller's copy keeps its
    // header.
    if (metadata)
      parts.metadata_block = metadata->bytes();
    else
      parts.header.end_of_data_marker = false;
    const std::string path = folder_.file(name);
    write_container_file(parts, path);
    return path;
  }
  std::unique_ptr<MrSIDImageFile> open(ContainerParts parts, const MetadataWriter* metadata,
                                       std::int32_t mode = 0) {
    // write() runs while the constructor argument is built, so the file exists before the image
    // opens it. Errors from the constructor pass through to the test.
    return std::make_unique<MrSIDImageFile>(FileSpecification(write(parts, metadata)), mode);
  }
  std::unique_ptr<MrSIDImageFile> open(std::int32_t bands, const MetadataWriter& metadata) {
    // The arguments are bands, levels, width and height. The height of 8 explains the default y
    // origin of 7 expected in tests that use this overload.
    return open(testing::empty_picture(bands, 1, 16, 8), &metadata);
  }

  ScratchFolder folder_;
};

// Expects the open to fail with an Exception carrying exactly text.
template <typename Open>
void expect_open_error(Open open, const char* text) {
  // Only Exception and its subclasses are caught; anything else escapes and fails the test. The
  // message is checked for null first so that a missing text is reported as such.
  try {
    open();
    ADD_FAILURE() << "opened";
  } catch (const Exception& e) {
    ASSERT_NE(e.message(), nullptr);
    EXPECT_STREQ(e.message(), text);
  }
}

TEST_F(MrSIDImageTest, HeaderValuesComeFromTheBlockDatabase) {
  ContainerParts parts = testing::empty_picture(3, 4, 3000, 1001);
  parts.header.version = {1, 0, 2};
  const auto image = open(parts, nullptr);
  EXPECT_EQ(image->width(), 3000);
  EXPECT_EQ(image->height(), 1001);
  EXPECT_EQ(image->num_bands(), 3);
  EXPECT_EQ(image->nlev(), 4);
  // The full-size picture counts as level 0, so four reductions give five levels.
  EXPECT_EQ(image->level_count(), 5);
  EXPECT_EQ(image->version(), (std::array<std::uint8_t, 3>{1, 0, 2}));
}

// Each size is taken from the full extent in one step, not from the level before. At level 2, 1001
// / 4 = 250.25 gives 250, while halving the already rounded 501 would give 250.5 and so 251. At
// level 4, 3000 / 16 = 187.5 rounds up to 188. Negative levels magnify: -3 multiplies both sides
// by 8. Levels past the last one report the size of the last, as 7 does here.
TEST_F(MrSIDImageTest, SizeAtLevelRoundsTheHalvedExtentHalfUp) {
  const auto image = open(testing::empty_picture(1, 4, 3000, 1001), nullptr);
  struct Case {
    std::int32_t level, width, height;
  };
  const Case cases[] = {
      {0, 3000, 1001}, {1, 1500, 501},   {2, 750, 250},     {4, 188, 63},
      {7, 188, 63},    {-1, 6000, 2002}, {-3, 24000, 8008},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    const _dimension<int> size = image->size_at_level(c.level);
    EXPECT_EQ(size.width, c.width);
    EXPECT_EQ(size.height, c.height);
  }
  EXPECT_EQ(image->size_at_level(1000), image->size_at_level(4));
  // Magnified beyond what a size can hold: an error, not a wrapped number.
  EXPECT_THROW(image->size_at_level(-20), GeometryException);
  // At -20 the width would be 3000 * 1048576 = 3145728000, above the largest 32-bit int. The
  // smallest level is a case of its own, since its negation does not fit in 32 bits and cannot
  // serve as a shift count.
  EXPECT_THROW(image->size_at_level(std::numeric_limits<std::int32_t>::min()), GeometryException);
}

TEST_F(MrSIDImageTest, ASideOfOnePixelStaysOnePixelAtEveryLevel) {
  // A thin picture: halving 1 rounds to 0 at level 2 and beyond, which would
  // report an empty level of a picture that has pixels.
  const auto image = open(testing::empty_picture(1, 6, 4194304, 1), nullptr);
  for (std::int32_t level = 0; level <= 6; ++level) {
    SCOPED_TRACE(level);
    const _dimension<int> size = image->size_at_level(level);
    // 4194304 is 2 to the power 22, so six halvings down to 65536 are exact and the shift needs no
    // rounding.
    EXPECT_EQ(size.width, 4194304 >> level);
    EXPECT_EQ(size.height, 1);
  }
}

TEST_F(MrSIDImageTest, FileWithoutMetadataHasTheDefaults) {
  const auto image = open(testing::empty_picture(1, 2, 40, 30), nullptr);
  EXPECT_TRUE(image->metadata().is_empty());
  EXPECT_EQ(image->color_scheme(), ColorSpace(COLORSPACE_GRAYSCALE, 1));
  EXPECT_TRUE(image->dither_enabled());
  EXPECT_FALSE(image->georeferenced());
  EXPECT_EQ(image->x_ul(), 0.0);
  // Without georeferencing the y origin is the height minus one, 30 - 1 = 29, while x starts at 0.
  EXPECT_EQ(image->y_ul(), 29.0);
  EXPECT_EQ(image->x_res(), 1.0);
  EXPECT_EQ(image->y_res(), 1.0);
  EXPECT_EQ(image->x_rot(), 0.0);
  EXPECT_EQ(image->y_rot(), 0.0);
  EXPECT_FALSE(image->has_default_pixel());
  // The largest float is what a missing window reads as; a missing level reads as 0.
  EXPECT_EQ(image->dynamic_range_window(), std::numeric_limits<float>::max());
  EXPECT_EQ(image->dynamic_range_level(), 0.0f);
  EXPECT_EQ(image->input_lut().count(), 0u);
}

// The key is written only if has_key is set, and code and components are compared only if error is
// null.
struct SchemeCase {
  std::int32_t bands;
  bool has_key;
  std::uint32_t key;
  std::int32_t code, components;
  const char* error;
};

// Without the key, 1, 3 and 4 bands choose the scheme and other counts fail. The key 0xFFFFFFFF
// also falls back on the band count, but accepts just 1 and 3 and fails with a different text:
// four bands are CMYK without the key and an error with it. Other keys are kept as they are, even
// an unlisted 50001, and become signed, so 0xFFFFFFFE turns into -2. The component count is the
// band count, even for YIQ with one band.
TEST_F(MrSIDImageTest, ColorSchemeFollowsTheKeyOrTheBandCount) {
  const SchemeCase cases[] = {
      {1, false, 0, COLORSPACE_GRAYSCALE, 1, nullptr},
      {3, false, 0, COLORSPACE_RGB, 3, nullptr},
      {4, false, 0, COLORSPACE_CMYK, 4, nullptr},
      {2, false, 0, 0, 0, kUnknownColorspace},
      {5, false, 0, 0, 0, kUnknownColorspace},
      {1, true, 0xFFFFFFFF, COLORSPACE_GRAYSCALE, 1, nullptr},
      {3, true, 0xFFFFFFFF, COLORSPACE_RGB, 3, nullptr},
      {4, true, 0xFFFFFFFF, 0, 0, kNotEnoughInformation},
      {2, true, 0xFFFFFFFF, 0, 0, kNotEnoughInformation},
      {1, true, COLORSPACE_YIQ, COLORSPACE_YIQ, 1, nullptr},
      {4, true, COLORSPACE_RGBK, COLORSPACE_RGBK, 4, nullptr},
      {2, true, 50001, 50001, 2, nullptr},
      {3, true, 0xFFFFFFFE, -2, 3, nullptr},
  };
  int serial = 0;
  for (const SchemeCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.bands << " bands, key " << c.has_key << " " << c.key);
    MetadataWriter w;
    w.add_single("IMAGE::OTHER", V::of_uchar(0));  // the reader is never empty
    if (c.has_key) w.add_single("IMAGE::COLOR_SCHEME", V::of_ulong(c.key));
    ContainerParts parts = testing::empty_picture(c.bands, 1, 8, 8);
    const std::string path = write(parts, &w, "s" + std::to_string(serial++) + ".sid");
    if (c.error) {
      expect_open_error([&] { MrSIDImageFile image{FileSpecification(path)}; }, c.error);
      continue;
    }
    // The braces matter: with parentheses this line would declare a function with a parameter
    // named path instead of opening an image.
    const MrSIDImageFile image{FileSpecification(path)};
    EXPECT_EQ(image.color_scheme(), ColorSpace(c.code, c.components));
  }
}

// The key goes through the unsigned readings, so a signed long is refused although its 0 would
// fit.
TEST_F(MrSIDImageTest, ColorSchemeOfAnotherTypeIsABadCast) {
  MetadataWriter w;
  w.add_single("IMAGE::COLOR_SCHEME", V::of_long(0));
  expect_open_error([&] { open(3, w); }, "Bad cast in metadata");
  MetadataWriter narrow;  // narrower unsigned types widen
  narrow.add_single("IMAGE::COLOR_SCHEME", V::of_uchar(COLORSPACE_YIQ));
  EXPECT_EQ(open(3, narrow)->color_scheme().code(), COLORSPACE_YIQ);
}

// Origin and both resolutions have to be present together; if one is missing, the others and the
// rotations are dropped too.
TEST_F(MrSIDImageTest, GeoreferencingNeedsOriginAndBothResolutions) {
  MetadataWriter full;
  full.add_array("IMAGE::XY_ORIGIN", {V::of_double(500000.5), V::of_double(4649776.25)});
  full.add_single("IMAGE::X_RESOLUTION", V::of_double(0.5));
  // Float and signed long values are mixed in because these keys may have any numeric type that
  // reads as a double.
  full.add_single("IMAGE::Y_RESOLUTION", V::of_float(0.25f));
  full.add_single("IMAGE::X_ROTATION", V::of_double(0.125));
  full.add_single("IMAGE::Y_ROTATION", V::of_long(-2));
  const auto image = open(1, full);
  EXPECT_TRUE(image->georeferenced());
  EXPECT_EQ(image->x_ul(), 500000.5);
  EXPECT_EQ(image->y_ul(), 4649776.25);
  EXPECT_EQ(image->x_res(), 0.5);
  EXPECT_EQ(image->y_res(), 0.25);
  EXPECT_EQ(image->x_rot(), 0.125);
  EXPECT_EQ(image->y_rot(), -2.0);
  EXPECT_TRUE(image->dither_enabled());

  MetadataWriter partial;  // no Y resolution, one rotation
  partial.add_array("IMAGE::XY_ORIGIN", {V::of_double(5), V::of_double(6)});
  partial.add_single("IMAGE::X_RESOLUTION", V::of_double(0.5));
  partial.add_single("IMAGE::X_ROTATION", V::of_double(0.125));
  // Having the key at all turns dithering off; its value of 0 does not mean "dither".
  partial.add_single("IMAGE::NO_DITHER", V::of_uchar(0));
  const auto other = open(1, partial);
  EXPECT_FALSE(other->georeferenced());
  EXPECT_EQ(other->x_ul(), 0.0);
  // The origin of 5, 6 and the rotation of 0.125 are in the file but not used: y falls back to 8 -
  // 1 = 7 and the rest to their defaults.
  EXPECT_EQ(other->y_ul(), 7.0);
  EXPECT_EQ(other->x_res(), 1.0);
  EXPECT_EQ(other->x_rot(), 0.0);
  EXPECT_FALSE(other->dither_enabled());
}

// Both resolutions are given so that the origin is really needed. One value cannot supply x and y,
// and the open fails instead of falling back to the defaults.
TEST_F(MrSIDImageTest, OriginWithOneValueIsAFormatError) {
  MetadataWriter w;
  w.add_single("IMAGE::XY_ORIGIN", V::of_double(5));
  w.add_single("IMAGE::X_RESOLUTION", V::of_double(0.5));
  w.add_single("IMAGE::Y_RESOLUTION", V::of_double(0.5));
  EXPECT_THROW(open(1, w), DataFormatException);
}

TEST_F(MrSIDImageTest, WorldFileOverridesMetadataAndTakesTheAbsoluteYResolution) {
  MetadataWriter w;
  w.add_array("IMAGE::XY_ORIGIN", {V::of_double(1), V::of_double(2)});
  w.add_single("IMAGE::X_RESOLUTION", V::of_double(3));
  w.add_single("IMAGE::Y_RESOLUTION", V::of_double(4));
  const std::string path = write(testing::empty_picture(1, 1, 8, 8), &w, "geo.sid");
  // The six lines are x resolution, x rotation, y rotation, y resolution, x origin and y origin.
  // Leading blanks, a carriage return and a plus sign must not disturb the numbers, and -0.75 is
  // reported as 0.75.
  TestSupport::write_file(folder_.file("geo.SDW"),
                          "  0.5\n0.01\r\n-0.02\n-0.75\n+440720.25\n3751320.5\n");
  const MrSIDImageFile image{FileSpecification(path)};
  EXPECT_TRUE(image.georeferenced());
  EXPECT_EQ(image.x_res(), 0.5);
  EXPECT_EQ(image.x_rot(), 0.01);
  EXPECT_EQ(image.y_rot(), -0.02);
  EXPECT_EQ(image.y_res(), 0.75);
  EXPECT_EQ(image.x_ul(), 440720.25);
  EXPECT_EQ(image.y_ul(), 3751320.5);
}

// The last line counts even without a line feed; otherwise only five lines would be found and the
// file would be ignored.
TEST_F(MrSIDImageTest, WorldFileGeoreferencesAnImageWithoutMetadata) {
  const std::string path = write(testing::empty_picture(1, 1, 8, 8), nullptr, "plain.sid");
  TestSupport::write_file(folder_.file("plain.SDW"),
                          "2\n0\n0\n-2\n100\n200");  // no final line feed
  const MrSIDImageFile image{FileSpecification(path)};
  EXPECT_TRUE(image.georeferenced());
  EXPECT_EQ(image.x_res(), 2.0);
  EXPECT_EQ(image.y_res(), 2.0);
  EXPECT_EQ(image.y_ul(), 200.0);
}

TEST_F(MrSIDImageTest, IncompleteOrJunkWorldFilesNeverCrashAndChangeNothingWhenShort) {
  struct Case {
    const char* name;
    std::string text;
    bool complete;
    double x_res;
  };
  const std::string long_line(200, 'x');  // taken by three reads: three lines
  // Completeness depends on the number of lines, not on their content. The long line counts as
  // three, so three more make six, while one more makes four and the file is ignored. Lines that
  // are no number read as 0, and so does 1e999 instead of becoming infinite. A zero byte ends the
  // number, giving 4 and not 499.
  const Case cases[] = {
      {"three lines", "5\n6\n7\n", false, 1.0},
      {"empty", "", false, 1.0},
      {"long line", long_line + "\n1\n2\n3\n", true, 0.0},
      {"long line short", long_line + "\n1\n", false, 1.0},
      {"junk", "abc\n--\n1e\n.\n\x01\x02\xff\nNaNx\n", true, 0.0},
      {"nul bytes",
       std::string("4\0"
                   "99\n1\n1\n1\n1\n1\n",
                   15),
       true, 4.0},
      {"beyond double", "1e999\n1\n1\n1\n1\n1\n", true, 0.0},
  };
  int serial = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A stem for each case keeps a world file from an earlier case from being found beside a later
    // picture.
    const std::string stem = "w" + std::to_string(serial++);
    const std::string path = write(testing::empty_picture(1, 1, 8, 8), nullptr, stem + ".sid");
    TestSupport::write_file(folder_.file(stem + ".SDW"), c.text);
    const MrSIDImageFile image{FileSpecification(path)};
    EXPECT_EQ(image.georeferenced(), c.complete);
    EXPECT_EQ(image.x_res(), c.x_res);
    if (!c.complete) {
      EXPECT_EQ(image.x_rot(), 0.0);
      EXPECT_EQ(image.y_ul(), 7.0);
    }
  }
}

// Only a dot in the file name itself may be taken for the start of an extension. Cutting the path
// at its last dot would turn images.v2/photo into images and find the decoy images.SDW, whose x
// resolution is 5 and not 9.
TEST_F(MrSIDImageTest, WorldFileOfAnExtensionlessImageInADottedFolder) {
  std::filesystem::create_directories(folder_.file("images.v2"));
  const std::string path = write(testing::empty_picture(1, 1, 8, 8), nullptr, "images.v2/photo");
  TestSupport::write_file(folder_.file("images.v2/photo.SDW"), "9\n0\n0\n9\n1\n1\n");
  TestSupport::write_file(folder_.file("images.SDW"), "5\n0\n0\n5\n1\n1\n");
  const MrSIDImageFile image{FileSpecification(path)};
  EXPECT_TRUE(image.georeferenced());
  EXPECT_EQ(image.x_res(), 9.0);
}

// The keys function fills a fresh writer for its case. The fields after present are compared only
// when a default pixel is expected, and samples then needs one number for each band.
struct DefaultPixelCase {
  const char* name;
  std::int32_t bands;
  std::function<void(MetadataWriter&)> keys;
  bool present;
  std::uint32_t sample_type;
  std::int32_t bits;
  std::vector<double> samples;
};

// Each sample is read in the type in which the pixel stores it and then widened to double, which
// loses nothing, so one list of expected numbers serves all cases. The default branch is reached
// here for float pixels.
double sample_of(const Pixel& pixel, std::int32_t band) {
  switch (pixel.info().sample_type()) {
    case SAMPLE_UCHAR:
      return pixel.sample<std::uint8_t>(band);
    case SAMPLE_USHORT:
      return pixel.sample<std::uint16_t>(band);
    default:
      return pixel.sample<float>(band);
  }
}

// The default value is preferred and the no-data value is the fallback. IMAGE::DATA_TYPE picks the
// sample type: absent means 8-bit, 2 means 16-bit and 1 means float. An unknown type or too few
// values leaves the image without a default pixel but does not fail the open.
TEST_F(MrSIDImageTest, DefaultPixelFromDefaultOrNoDataValues) {
  const DefaultPixelCase cases[] = {
      {"8-bit default",
       3,
       [](MetadataWriter& w) {
         w.add_array("IMAGE::DEFAULT_DATA_VALUE", {V::of_uchar(1), V::of_uchar(2), V::of_uchar(3)});
       },
       true,
       SAMPLE_UCHAR,
       8,
       {1, 2, 3}},
      {"16-bit default with its bits",
       1,
       [](MetadataWriter& w) {
         // 4095 is the largest 12-bit number. The pixel keeps its 12 bits per sample although it
         // is stored in 16.
         w.add_single("IMAGE::DEFAULT_DATA_VALUE", V::of_ushort(4095));
         w.add_single("IMAGE::DATA_TYPE", V::of_ulong(2));
         w.add_single("IMAGE::BITS_PER_SAMPLE", V::of_ushort(12));
       },
       true,
       SAMPLE_USHORT,
       12,
       {4095}},
      {"float default",
       3,
       [](MetadataWriter& w) {
         w.add_array("IMAGE::DEFAULT_DATA_VALUE",
                     {V::of_float(-1.5f), V::of_float(7), V::of_float(0.25f)});
         w.add_single("IMAGE::DATA_TYPE", V::of_uchar(1));
       },
       true,
       SAMPLE_FLOAT,
       32,
       {-1.5, 7, 0.25}},
      {"more values than bands",
       1,
       [](MetadataWriter& w) {
         // With one band only the first value, 9, is used; the surplus 8 is ignored.
         w.add_array("IMAGE::DEFAULT_DATA_VALUE", {V::of_uchar(9), V::of_uchar(8)});
       },
       true,
       SAMPLE_UCHAR,
       8,
       {9}},
      {"too few bits fall back",
       1,
       [](MetadataWriter& w) {
         w.add_single("IMAGE::DEFAULT_DATA_VALUE", V::of_uchar(5));
         // One bit per sample is not accepted, and the pixel falls back to the 8 bits of its type
         // instead of being dropped.
         w.add_single("IMAGE::BITS_PER_SAMPLE", V::of_uchar(1));
       },
       true,
       SAMPLE_UCHAR,
       8,
       {5}},
      {"fewer values than bands",
       3,
       [](MetadataWriter& w) {
         // Two values cannot fill three bands, and no partly filled pixel is offered.
         w.add_array("IMAGE::DEFAULT_DATA_VALUE", {V::of_uchar(1), V::of_uchar(2)});
       },
       false,
       0,
       0,
       {}},
      {"unknown data type",
       1,
       [](MetadataWriter& w) {
         w.add_single("IMAGE::DEFAULT_DATA_VALUE", V::of_uchar(1));
         w.add_single("IMAGE::DATA_TYPE", V::of_ulong(3));
       },
       false,
       0,
       0,
       {}},
      {"no-data fallback",
       3,
       [](MetadataWriter& w) {
         w.add_array("IMAGE::NO_DATA_VALUE", {V::of_uchar(0), V::of_uchar(128), V::of_uchar(255)});
         w.add_single("IMAGE::DATA_TYPE", V::of_ulong(2));  // ignored: no-data is 8-bit
       },
       true,
       SAMPLE_UCHAR,
       8,
       {0, 128, 255}},
      {"neither key",
       1,
       [](MetadataWriter& w) { w.add_single("IMAGE::OTHER", V::of_uchar(1)); },
       false,
       0,
       0,
       {}},
  };
  int serial = 0;
  for (const DefaultPixelCase& c : cases) {
    SCOPED_TRACE(c.name);
    MetadataWriter w;
    c.keys(w);
    const std::string path = write(testing::empty_picture(c.bands, 1, 8, 8), &w,
                                   "d" + std::to_string(serial++) + ".sid");
    const MrSIDImageFile image{FileSpecification(path)};
    // The test stops here on a mismatch, so the pixel is never requested from an image that has
    // none.
    ASSERT_EQ(image.has_default_pixel(), c.present);
    if (!c.present) continue;
    const Pixel pixel = image.default_pixel();
    EXPECT_EQ(pixel.info().sample_type(), c.sample_type);
    EXPECT_EQ(pixel.info().bits_per_sample(), c.bits);
    EXPECT_EQ(pixel.info().nbands(), c.bands);
    // No case sets a color scheme key, so the expected code follows from the band count.
    EXPECT_EQ(pixel.info().colorspace(), image.color_scheme().code());
    EXPECT_EQ(pixel.info().organization(), BIP);
    for (std::int32_t b = 0; b < c.bands; ++b)
      EXPECT_EQ(sample_of(pixel, b), c.samples[static_cast<std::size_t>(b)]) << b;
    EXPECT_EQ(pixel.dynamic_range_window(), std::numeric_limits<float>::max());
    EXPECT_EQ(pixel.dynamic_range_level(), 0.0f);
  }
}

// A wrong type is treated more strictly than a wrong count: too few values merely leave out the
// pixel, while a value that the reading refuses fails the whole open.
TEST_F(MrSIDImageTest, DefaultValuesOfTheWrongTypeFailTheOpen) {
  MetadataWriter no_data;  // no-data values are always read as 8-bit
  // The number 1 would fit in 8 bits, but the reading goes by the stored type and does not narrow.
  no_data.add_single("IMAGE::NO_DATA_VALUE", V::of_ushort(1));
  expect_open_error([&] { open(1, no_data); }, "Bad cast in metadata");
  MetadataWriter signed_values;
  signed_values.add_single("IMAGE::DEFAULT_DATA_VALUE", V::of_schar(1));
  expect_open_error([&] { open(1, signed_values); }, "Bad cast in metadata");
}

TEST_F(MrSIDImageTest, DynamicRangeIsKeptEvenWithoutDefaultSamples) {
  MetadataWriter w;
  // A stored double is accepted although as_float would refuse it, so the value has to be read as
  // a double and then narrowed. 1024.5 is exact in both types.
  w.add_single("IMAGE::DYNAMIC_RANGE_WINDOW", V::of_double(1024.5));
  w.add_single("IMAGE::DYNAMIC_RANGE_LEVEL", V::of_ushort(600));
  const auto image = open(1, w);
  EXPECT_FALSE(image->has_default_pixel());
  EXPECT_EQ(image->dynamic_range_window(), 1024.5f);
  EXPECT_EQ(image->dynamic_range_level(), 600.0f);

  MetadataWriter with_pixel;
  with_pixel.add_single("IMAGE::DEFAULT_DATA_VALUE", V::of_uchar(3));
  // A level of 1e300 is limited to the largest float instead of turning into infinity.
  with_pixel.add_single("IMAGE::DYNAMIC_RANGE_LEVEL", V::of_double(1e300));  // beyond float
  const auto other = open(1, with_pixel);
  EXPECT_TRUE(other->has_default_pixel());
  // The window key is missing here, so the pixel carries the default window next to the level from
  // the file.
  EXPECT_EQ(other->default_pixel().dynamic_range_window(), std::numeric_limits<float>::max());
  EXPECT_EQ(other->dynamic_range_level(), std::numeric_limits<float>::max());
}

TEST_F(MrSIDImageTest, InputLookUpTableHoldsTheEntriesOfEachSampleInTurn) {
  // Three columns (the RGB bands) of two entries: the flat values, row after
  // row, hold the two entries of sample 0, then of sample 1, then of sample 2.
  MetadataWriter w;
  w.add_table("IMAGE::INPUT_LUT", 3, 2,
              {V::of_ushort(10), V::of_ushort(11), V::of_ushort(20), V::of_ushort(21),
               V::of_ushort(30), V::of_ushort(31)});
  w.add_single("IMAGE::DATA_TYPE", V::of_ulong(2));
  const auto image = open(3, w);
  const Clut& lut = image->input_lut();
  // The entry count is the table's height; its width of 3 is matched against the bands.
  ASSERT_EQ(lut.count(), 2u);
  EXPECT_EQ(lut.info().sample_type(), SAMPLE_USHORT);
  EXPECT_EQ(lut.info().colorspace(), COLORSPACE_RGB);
  // The cast has to agree with the sample type checked above, as entry() gives an untyped pointer.
  const auto* entry0 = static_cast<const std::uint16_t*>(lut.entry(0));
  const auto* entry1 = static_cast<const std::uint16_t*>(lut.entry(1));
  // Sample b of entry i is the flat value b * 2 + i: entry 0 takes positions 0, 2 and 4, and entry
  // 1 takes 1, 3 and 5. Reading the table row by row would give 10, 11, 20 for entry 0.
  EXPECT_EQ((std::vector<int>{entry0[0], entry0[1], entry0[2]}), (std::vector<int>{10, 20, 30}));
  EXPECT_EQ((std::vector<int>{entry1[0], entry1[1], entry1[2]}), (std::vector<int>{11, 21, 31}));
}

// Two columns cannot serve three bands. Unlike a default value with too few samples, this fails
// the open.
TEST_F(MrSIDImageTest, InputLookUpTableNarrowerThanTheBandsIsAFormatError) {
  MetadataWriter w;
  w.add_table("IMAGE::INPUT_LUT", 2, 2,
              {V::of_uchar(1), V::of_uchar(2), V::of_uchar(3), V::of_uchar(4)});
  EXPECT_THROW(open(3, w), DataFormatException);
}

TEST_F(MrSIDImageTest, DumpDescribesTheImageThenListsItsKeys) {
  ContainerParts parts = testing::empty_picture(3, 2, 640, 480);
  parts.header.version = {1, 0, 2};
  MetadataWriter w;
  w.add_array("IMAGE::XY_ORIGIN", {V::of_double(1234.5), V::of_double(-0.125)});
  w.add_single("IMAGE::X_RESOLUTION", V::of_double(2.0 / 3.0));
  w.add_single("IMAGE::Y_RESOLUTION", V::of_double(1e-7));
  const std::string path = write(parts, &w, "dump.sid");
  const MrSIDImageFile image{FileSpecification(path)};
  std::ostringstream out;
  image.dump(out);
  // The whole text is compared, including the space after each value. Numbers have at most six
  // significant digits, so 2 / 3 prints as 0.666667. The number of levels is nlev, 2 here, and not
  // the level count, which would be 3.
  EXPECT_EQ(out.str(),
            "Filename: " + path +
                "\n\n"
                "  Image width: 640\n"
                "  Image height: 480\n"
                "  Samples-per-pixel: 3\n"
                "  Number of levels: 2\n"
                "  X UL: 1234.5\n"
                "  Y UL: -0.125\n"
                "  X res: 0.666667\n"
                "  Y res: 1e-07\n"
                "  File version: 1.0.2\n"
                "Metadata Keys:\n"
                "Key: IMAGE::XY_ORIGIN\n\t--- 2 Value(s): \n\t Values( 0 to 1 ):  1234.5 -0.125 "
                "\n\t--- Type: double\n\n"
                "Key: IMAGE::X_RESOLUTION\n\t--- 1 Value(s): \n\t Values( 0 to 0 ):  0.666667 "
                "\n\t--- Type: double\n\n"
                "Key: IMAGE::Y_RESOLUTION\n\t--- 1 Value(s): \n\t Values( 0 to 0 ):  1e-07 "
                "\n\t--- Type: double\n\n");
}

TEST_F(MrSIDImageTest, OpenModesChooseTheDatabaseAndOthersAreRefused) {
  const std::string path = write(testing::empty_picture(1, 1, 8, 8), nullptr);
  for (std::int32_t mode : {0, 1, 2, 3}) {
    const MrSIDImageFile image(FileSpecification(path), mode);
    EXPECT_EQ(image.width(), 8) << mode;
  }
  // 4 and -1 lie just outside the accepted range of 0 to 3 on either side.
  EXPECT_THROW(MrSIDImageFile(FileSpecification(path), 4), InvalidArgumentException);
  EXPECT_THROW(MrSIDImageFile(FileSpecification(path), -1), InvalidArgumentException);
}

TEST_F(MrSIDImageTest, DatabaseErrorsPassToTheCaller) {
  ContainerParts newer = testing::empty_picture(1, 1, 8, 8);
  newer.header.version = {1, 1, 0};
  const std::string path = folder_.file("newer.sid");
  // Written directly because the fixture's write() has no parameter for lenient checks.
  write_container_file(newer, path, ContainerChecks::Lenient);
  EXPECT_THROW(MrSIDImageFile{FileSpecification(path)}, UnsupportedVersionException);
  EXPECT_THROW(MrSIDImageFile{FileSpecification(folder_.file("absent.sid"))}, IOException);
}

TEST_F(MrSIDImageTest, FileHandleForwardsToItsSharedImage) {
  MetadataWriter w;
  w.add_single("IMAGE::DEFAULT_DATA_VALUE", V::of_uchar(42));
  const std::string path = write(testing::empty_picture(1, 3, 100, 60), &w);
  // Declared outside the block so that it still holds the image after the file object is gone.
  CountedPointer<MrSIDImage> kept;
  {
    const MrSIDFile file{FileSpecification(path)};
    EXPECT_EQ(file.level_count(), 4);
    // Level 3 divides by 8: 100 / 8 = 12.5 and 60 / 8 = 7.5, both rounded up.
    EXPECT_EQ(file.size_at_level(3), (_dimension<int>(13, 8)));
    EXPECT_EQ(file.color_scheme(), ColorSpace(COLORSPACE_GRAYSCALE, 1));
    EXPECT_EQ(file.default_pixel().sample<std::uint8_t>(0), 42);
    ASSERT_NE(file.image().get(), nullptr);
    kept = file.image();
  }
  // The image outlives the file object while a handle holds it.
  EXPECT_EQ(kept.get()->width(), 100);
}

// Two bands have no default color scheme, so both files fail, with and without metadata, and with
// the same text. The handle must raise this from its constructor rather than exist without an
// image.
TEST_F(MrSIDImageTest, FailedOpenThroughTheFileHandleRaises) {
  MetadataWriter w;
  w.add_single("IMAGE::OTHER", V::of_uchar(1));
  const std::string path = write(testing::empty_picture(2, 1, 8, 8), &w);
  expect_open_error([&] { MrSIDFile file{FileSpecification(path)}; }, kUnknownColorspace);
  const std::string bare = write(testing::empty_picture(2, 1, 8, 8), nullptr, "bare.sid");
  expect_open_error([&] { MrSIDFile file{FileSpecification(bare)}; }, kUnknownColorspace);
}

}  // namespace
}  // namespace Orvex
