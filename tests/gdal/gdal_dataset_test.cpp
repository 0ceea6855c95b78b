// What GDAL sees of encoder-made files: size, bands, overviews, georeferencing,
// no-data and metadata, and the samples of every read path against sidtool.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

#include <cpl_vsi.h>
#include <gdal_utils.h>

#include "decoder/foundation/file_specification.h"
#include "decoder/mrsid/mrsid_file.h"
#include "encoder/metadata_writer.h"
#include "tests/gdal/gdal_fixture.h"

namespace {

using GdalTest::Dataset;
using Orvex::MetadataValue;
using Orvex::PixelModel;

// One encoded picture and what GDAL must report for it. An absent geotransform or no-data value is
// an expectation too: the dataset must then report none. Empty `items` and `arrays` check nothing.
struct PictureCase {
  const char* name;
  int width;
  int height;
  PixelModel model;
  // Reductions below full size, which is also the expected overview count. The LEVEL_COUNT item
  // counts full size as well, so 3 levels are reported as "4".
  int levels;
  // Adds metadata entries before encoding; null encodes the picture with none.
  std::function<void(Orvex::MetadataWriter&)> metadata;
  const char* world_file;  // the .SDW beside the file, or null
  // One entry for each band in order, so its length is the expected band count.
  std::vector<GDALColorInterp> interpretations;
  std::optional<std::array<double, 6>> geotransform;
  std::optional<double> no_data;
  std::vector<std::pair<const char*, const char*>> items;   // default domain
  std::vector<std::pair<const char*, const char*>> arrays;  // MRSID_ARRAYS
};

// Shared by two cases: in one these keys give the geotransform, in the other a world file beside
// the picture must win over them.
void georeferencing_keys(Orvex::MetadataWriter& w) {
  // The origin is the centre of the top-left pixel, while GDAL wants its outer corner. With the
  // resolutions below, x becomes 1000.5 - 0.5 / 2 = 1000.25 and y becomes 2000.5 + 0.25 / 2 =
  // 2000.625. The y resolution is stored positive and turns into a pixel height of -0.25.
  w.add_array("IMAGE::XY_ORIGIN",
              {MetadataValue::of_double(1000.5), MetadataValue::of_double(2000.5)});
  w.add_single("IMAGE::X_RESOLUTION", MetadataValue::of_double(0.5));
  w.add_single("IMAGE::Y_RESOLUTION", MetadataValue::of_double(0.25));
  w.add_single("IMAGE::NOTE", MetadataValue::of_string("survey 7"));
  // Two rows of two, expected back in the MRSID_ARRAYS domain as the flat list "1,2,3,4".
  w.add_table("IMAGE::TABLE", 2, 2,
              {MetadataValue::of_ulong(1), MetadataValue::of_ulong(2), MetadataValue::of_ulong(3),
               MetadataValue::of_ulong(4)});
}

const std::vector<PictureCase>& picture_cases() {
  // The world file in the rotation case lists x scale 2, y rotation 0.125, x rotation -0.25, y
  // scale -3 and then the centre of the top-left pixel. Moving half a pixel back along both axes
  // gives x = 500 - 1 + 0.125 = 499.125 and y = 900 - 0.0625 + 1.5 = 901.4375. GDAL's order
  // differs from the file's, so the terms are rearranged as well.
  static const std::vector<PictureCase> cases = {
      {"grey_one_level",
       96,
       80,
       PixelModel::kGrey,
       1,
       nullptr,
       nullptr,
       {GCI_GrayIndex},
       std::nullopt,
       std::nullopt,
       {{"LEVEL_COUNT", "2"}, {"FILE_VERSION", "1.0.0"}},
       {}},
      {"rgb_georeferenced",
       150,
       97,
       PixelModel::kRgb,
       3,
       georeferencing_keys,
       nullptr,
       {GCI_RedBand, GCI_GreenBand, GCI_BlueBand},
       std::array<double, 6>{1000.25, 0.5, 0.0, 2000.625, 0.0, -0.25},
       std::nullopt,
       {{"IMAGE::NOTE", "survey 7"}, {"IMAGE::X_RESOLUTION", "0.5"}, {"LEVEL_COUNT", "4"}},
       {{"IMAGE::XY_ORIGIN", "1000.5,2000.5"}, {"IMAGE::TABLE", "1,2,3,4"}}},
      {"rgb_world_file_with_rotation",
       64,
       48,
       PixelModel::kRgb,
       2,
       georeferencing_keys,
       "2.0\n0.125\n-0.25\n-3.0\n500.0\n900.0\n",
       {GCI_RedBand, GCI_GreenBand, GCI_BlueBand},
       std::array<double, 6>{500.0 - 1.0 + 0.125, 2.0, -0.25, 900.0 - 0.0625 + 1.5, 0.125, -3.0},
       std::nullopt,
       {},
       {}},
      {"cmyk_four_bands",
       70,
       50,
       PixelModel::kCmyk,
       2,
       nullptr,
       nullptr,
       {GCI_CyanBand, GCI_MagentaBand, GCI_YellowBand, GCI_BlackBand},
       std::nullopt,
       std::nullopt,
       {},
       {}},
      {"grey_no_data",
       40,
       33,
       PixelModel::kGrey,
       2,
       [](Orvex::MetadataWriter& w) {
         // An array of one unsigned byte, which the band must report as the double 7.0.
         w.add_array("IMAGE::NO_DATA_VALUE", {MetadataValue::of_uchar(7)});
       },
       nullptr,
       {GCI_GrayIndex},
       std::nullopt,
       7.0,
       {},
       {}},
      {"thin",
       301,
       5,
       PixelModel::kRgb,
       2,
       nullptr,
       nullptr,
       {GCI_RedBand, GCI_GreenBand, GCI_BlueBand},
       std::nullopt,
       std::nullopt,
       {{"LEVEL_COUNT", "3"}},
       {}},
      // Taller than one block (whole-width strips of up to 1024 rows).
      {"tall_strips",
       40,
       2100,
       PixelModel::kRgb,
       3,
       nullptr,
       nullptr,
       {GCI_RedBand, GCI_GreenBand, GCI_BlueBand},
       std::nullopt,
       std::nullopt,
       {},
       {}},
      {"many_levels",
       333,
       270,
       PixelModel::kGrey,
       7,
       nullptr,
       nullptr,
       {GCI_GrayIndex},
       std::nullopt,
       std::nullopt,
       {{"LEVEL_COUNT", "8"}},
       {}},
  };
  return cases;
}

// Runs each test once for each picture case. SetUp encodes the picture into the scratch folder,
// and the tests then compare GDAL's view of that file with another decode of the same file.
// Because the reference is not the source picture, samples can be compared exactly even where
// encoding loses detail.
class DatasetTest : public ::testing::TestWithParam<PictureCase> {
 protected:
  void SetUp() override {
    GdalTest::register_drivers();
    const PictureCase& c = GetParam();
    picture_ = Orvex::TestSupport::synthetic_picture(c.width, c.height, c.model);
    // Stays empty when the case adds no metadata.
    std::vector<std::uint8_t> metadata;
    if (c.metadata) {
      Orvex::MetadataWriter writer;
      c.metadata(writer);
      metadata = writer.bytes();
    }
    file_ = scratch_.file(std::string(c.name) + ".sid");
    Orvex::TestSupport::write_file(
        file_, Orvex::TestSupport::encode_picture(picture_, c.levels, metadata));
    // Written before any test opens the picture, under the same base name, since that is how the
    // driver finds it.
    if (c.world_file) {
      const std::string text = c.world_file;
      Orvex::TestSupport::write_file(scratch_.file(std::string(c.name) + ".SDW"),
                                     std::vector<std::uint8_t>(text.begin(), text.end()));
    }
  }

  bool grey() const { return GetParam().model == PixelModel::kGrey; }

  // sidtool's decode, or the library's for four-band pictures (sidtool writes
  // grey and RGB files only).
  Orvex::TestSupport::Picture expected(int level, const std::vector<int>& region = {}) const {
    if (GetParam().model == PixelModel::kCmyk) {
      return GdalTest::library_decode_cmyk(file_, level, region);
    }
    return GdalTest::sidtool_decode(file_, level, region, grey(), scratch_);
  }

  Orvex::TestSupport::ScratchFolder scratch_;
  Orvex::TestSupport::Picture picture_;
  std::string file_;
};

TEST_P(DatasetTest, DescribesThePicture) {
  const PictureCase& c = GetParam();
  Dataset dataset = GdalTest::open(file_);
  ASSERT_TRUE(dataset) << CPLGetLastErrorMsg();
  EXPECT_STREQ(dataset->GetDriver()->GetDescription(), "OrvexSID");
  EXPECT_EQ(dataset->GetRasterXSize(), c.width);
  EXPECT_EQ(dataset->GetRasterYSize(), c.height);
  // Fatal, because the loop indexes `interpretations` by band.
  ASSERT_EQ(dataset->GetRasterCount(), static_cast<int>(c.interpretations.size()));
  for (int b = 1; b <= dataset->GetRasterCount(); ++b) {
    GDALRasterBand* band = dataset->GetRasterBand(b);
    EXPECT_EQ(band->GetRasterDataType(), GDT_Byte);
    EXPECT_EQ(band->GetColorInterpretation(), c.interpretations[b - 1]);
    int has_no_data = FALSE;
    const double no_data = band->GetNoDataValue(&has_no_data);
    EXPECT_EQ(has_no_data != 0, c.no_data.has_value());
    // Without a no-data value only the flag has a meaning, so the returned number is compared in
    // the other case alone.
    if (c.no_data) {
      EXPECT_EQ(no_data, *c.no_data);
    }
    // Fatal, so that GetOverview below is asked only for overviews that exist.
    ASSERT_EQ(band->GetOverviewCount(), c.levels);
    const Orvex::MrSIDFile file(Orvex::FileSpecification(file_.c_str()));
    // Overview 0 is level 1, as level 0 is the dataset itself. The sizes come from the library, so
    // its rounding of odd dimensions, such as the 97 rows of one case, is not repeated here.
    for (int o = 0; o < c.levels; ++o) {
      EXPECT_EQ(band->GetOverview(o)->GetXSize(), file.size_at_level(o + 1).width) << o;
      EXPECT_EQ(band->GetOverview(o)->GetYSize(), file.size_at_level(o + 1).height) << o;
    }
  }
  std::array<double, 6> transform{};
  const bool has_transform = dataset->GetGeoTransform(transform.data()) == CE_None;
  ASSERT_EQ(has_transform, c.geotransform.has_value());
  if (c.geotransform) {
    // Allows only a few units in the last place, tight enough to catch a missing half-pixel shift.
    for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(transform[i], (*c.geotransform)[i]) << i;
  }
  // Only the listed keys are compared; further items are allowed. A missing key returns null,
  // which EXPECT_STREQ reports as a failure.
  for (const auto& [key, value] : c.items) {
    EXPECT_STREQ(dataset->GetMetadataItem(key), value) << key;
  }
  for (const auto& [key, value] : c.arrays) {
    EXPECT_STREQ(dataset->GetMetadataItem(key, "MRSID_ARRAYS"), value) << key;
  }
}

// gdalinfo's own report (the JSON form) agrees with the dataset.
TEST_P(DatasetTest, GdalinfoReportsSizeBandsAndOverviews) {
  const PictureCase& c = GetParam();
  Dataset dataset = GdalTest::open(file_);
  ASSERT_TRUE(dataset);
  const char* words[] = {"-json", nullptr};
  GDALInfoOptions* options = GDALInfoOptionsNew(const_cast<char**>(words), nullptr);
  char* text = GDALInfo(GDALDataset::ToHandle(dataset.get()), options);
  GDALInfoOptionsFree(options);
  ASSERT_NE(text, nullptr);
  // The report belongs to GDAL's allocator, so it is copied into a string before CPLFree.
  const std::string info = text;
  CPLFree(text);
  // The pattern includes the line break and four spaces of GDAL's JSON layout; the width is the
  // first number in the array.
  EXPECT_NE(info.find("\"size\":[\n    " + std::to_string(c.width)), std::string::npos) << info;
  EXPECT_NE(info.find("\"driverShortName\":\"OrvexSID\""), std::string::npos) << info;
  // The key has to be present exactly when the case has a geotransform, so an invented one fails
  // too.
  EXPECT_EQ(info.find("\"geoTransform\"") != std::string::npos, c.geotransform.has_value());
}

TEST_P(DatasetTest, TranslatesEveryLevelAsSidtoolDecodesIt) {
  const PictureCase& c = GetParam();
  Dataset dataset = GdalTest::open(file_);
  ASSERT_TRUE(dataset);
  for (int level = 0; level <= c.levels; ++level) {
    std::vector<std::string> args;
    // gdal_translate counts overviews from 0, so level 1 is "-ovr 0". Level 0 passes no option and
    // copies the full picture.
    if (level > 0) args = {"-ovr", std::to_string(level - 1)};
    Dataset copy = GdalTest::translate(*dataset, args);
    ASSERT_TRUE(copy) << CPLGetLastErrorMsg();
    const Orvex::TestSupport::Picture oracle = expected(level);
    EXPECT_EQ(copy->GetRasterXSize(), oracle.width);
    // Comparing the vectors also compares their lengths, which together with the width check fixes
    // the height.
    EXPECT_EQ(GdalTest::read_all(*copy), oracle.pixels) << "level " << level;
  }
}

// -outsize at a level's size decodes that level; reading the dataset block by
// block gives the same samples as one window.
TEST_P(DatasetTest, OutsizeAndBlocksAgreeWithTheLevels) {
  const PictureCase& c = GetParam();
  Dataset dataset = GdalTest::open(file_);
  ASSERT_TRUE(dataset);
  GDALRasterBand* band = dataset->GetRasterBand(1);
  // The smallest level. Each case has at least one, so the overview index below is never negative.
  const int level = c.levels;
  GDALRasterBand* overview = band->GetOverview(level - 1);
  // No resampling is named, so GDAL uses nearest neighbour; at exactly the overview's size nothing
  // is left to interpolate and the samples must be identical.
  Dataset small = GdalTest::translate(*dataset, {"-outsize", std::to_string(overview->GetXSize()),
                                                 std::to_string(overview->GetYSize())});
  ASSERT_TRUE(small);
  EXPECT_EQ(GdalTest::read_all(*small), expected(level).pixels);

  // Other resamplings are GDAL's, from the overviews and blocks.
  Dataset averaged = GdalTest::translate(
      *dataset, {"-r", "average", "-outsize", std::to_string(overview->GetXSize()),
                 std::to_string(overview->GetYSize())});
  ASSERT_TRUE(averaged) << CPLGetLastErrorMsg();
  // Averaging is a different filter from the one behind the stored levels, so the results are
  // merely close and a PSNR floor replaces equality.
  EXPECT_GT(Orvex::TestSupport::psnr(GdalTest::read_all(*averaged), expected(level).pixels), 25.0);

  const std::vector<std::uint8_t> whole = GdalTest::read_all(*dataset);
  const int bands = dataset->GetRasterCount();
  int block_width = 0, block_height = 0;
  band->GetBlockSize(&block_width, &block_height);
  // A block spans the full width, so block columns are always 0 in the reads below.
  EXPECT_EQ(block_width, c.width);
  // The tall case must be split, or the loop over blocks would never get past the first one.
  if (c.height > 1024) {
    EXPECT_LT(block_height, c.height);
  }
  // One band's whole strip, read through GDAL's block cache, brings the same
  // strip of every other band into the cache.
  {
    // A new dataset starts without cached blocks. `dataset` has already been read in full, so
    // blocks found in its cache would prove nothing about this one read.
    Dataset fresh = GdalTest::open(file_);
    ASSERT_TRUE(fresh);
    const int rows = std::min(block_height, c.height);
    std::vector<std::uint8_t> strip(static_cast<std::size_t>(c.width) * rows);
    ASSERT_EQ(fresh->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, c.width, rows, strip.data(), c.width,
                                                rows, GDT_Byte, 0, 0, nullptr),
              CE_None);
    for (int b = 2; b <= bands; ++b) {
      // TryGetLockedBlockRef returns a block only if it is already cached and never loads one, so
      // null means that the first band's read did not supply this band. A block it finds comes
      // back locked and has to be released with DropLock.
      GDALRasterBlock* cached = fresh->GetRasterBand(b)->TryGetLockedBlockRef(0, 0);
      EXPECT_NE(cached, nullptr) << "band " << b;
      if (cached) cached->DropLock();
    }
  }
  // Band after band, block by block: the first band's blocks bring the others'.
  for (int b = 1; b <= bands; ++b) {
    // Sized for a full block, since ReadBlock may fill all of it even when the picture ends
    // partway through.
    std::vector<std::uint8_t> block(static_cast<std::size_t>(block_width) * block_height);
    for (int by = 0; by * block_height < c.height; ++by) {
      ASSERT_EQ(dataset->GetRasterBand(b)->ReadBlock(0, by, block.data()), CE_None);
      // The last block may be partial: with 1024-row blocks, 2100 rows split into 1024, 1024 and
      // 52. Rows past the picture's end are not compared.
      const int rows = std::min(block_height, c.height - by * block_height);
      for (int r = 0; r < rows; ++r) {
        for (int x = 0; x < c.width; ++x) {
          // Position in the interleaved `whole`. For a width of 40 and three bands, row 1, column
          // 2 of band 2 is (40 + 2) * 3 + 1 = 127.
          const std::size_t at =
              (static_cast<std::size_t>(by * block_height + r) * c.width + x) * bands + (b - 1);
          // Fatal, so a wrong block reports its first bad sample instead of thousands.
          ASSERT_EQ(block[static_cast<std::size_t>(r) * block_width + x], whole[at])
              << "band " << b << " row " << by * block_height + r << " column " << x;
        }
      }
    }
  }
}

TEST_P(DatasetTest, WindowsMatchSidtoolRegions) {
  const PictureCase& c = GetParam();
  Dataset dataset = GdalTest::open(file_);
  ASSERT_TRUE(dataset);
  const int w = c.width, h = c.height;
  // Each window is x, y, width and height, clamped to fit small pictures. For the 301 by 5 case
  // the inside window is {75, 1, 150, 1} and the bottom-right one {288, 0, 13, 5}.
  const std::vector<std::vector<int>> windows = {
      {w / 4, h / 3, std::max(1, w / 2), std::max(1, h / 3)},  // inside
      {0, 0, std::min(w, 17), std::min(h, 9)},                 // top-left corner
      {w - std::min(w, 13), h - std::min(h, 5), std::min(w, 13), std::min(h, 5)},  // bottom-right
      {w - 1, h / 2, 1, 1},                                                        // one pixel
  };
  for (const std::vector<int>& window : windows) {
    Dataset copy = GdalTest::translate(
        *dataset, {"-srcwin", std::to_string(window[0]), std::to_string(window[1]),
                   std::to_string(window[2]), std::to_string(window[3])});
    ASSERT_TRUE(copy) << CPLGetLastErrorMsg();
    EXPECT_EQ(GdalTest::read_all(*copy), expected(0, window).pixels)
        << window[0] << "," << window[1] << "," << window[2] << "," << window[3];
  }
}

// GoogleTest finds this overload through the argument's namespace and shows the case's name in its
// messages; without it the struct would be printed as raw bytes.
void PrintTo(const PictureCase& c, std::ostream* out) { *out << c.name; }

// The case name becomes part of the test name, so it must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Pictures, DatasetTest, ::testing::ValuesIn(picture_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Images of 16-bit data ("IMAGE::DATA_TYPE" 2, 12 bits per sample) read as
// the library decodes them, in 8-bit samples: the Byte bands equal sidtool's
// decode.
TEST(SampleTypeTest, ImagesReadInTheLibrarysEightBitSamples) {
  GdalTest::register_drivers();
  Orvex::TestSupport::ScratchFolder scratch;
  {
    Orvex::MetadataWriter writer;
    // Only the metadata speaks of deeper samples; the encoded picture is an ordinary grey one. The
    // band type must therefore stay Byte despite these two keys.
    writer.add_single("IMAGE::DATA_TYPE", MetadataValue::of_ulong(2));
    writer.add_single("IMAGE::BITS_PER_SAMPLE", MetadataValue::of_ushort(12));
    const std::string path = scratch.file("deep.sid");
    Orvex::TestSupport::write_file(
        path,
        Orvex::TestSupport::encode_picture(
            Orvex::TestSupport::synthetic_picture(50, 40, PixelModel::kGrey), 2, writer.bytes()));
    Dataset dataset = GdalTest::open(path);
    ASSERT_TRUE(dataset) << CPLGetLastErrorMsg();
    GDALRasterBand* band = dataset->GetRasterBand(1);
    EXPECT_EQ(band->GetRasterDataType(), GDT_Byte);
    // The empty region asks for the whole picture, and `true` selects grey output, as grey() does
    // in the fixture above.
    EXPECT_EQ(GdalTest::read_all(*dataset),
              GdalTest::sidtool_decode(path, 0, {}, true, scratch).pixels)
        << CPLGetLastErrorMsg();
  }
}

}  // namespace

namespace {

// A file in GDAL's virtual file system is read through a local copy, and a
// world file beside it comes along.
TEST(VirtualFileTest, KeepsItsWorldFile) {
  GdalTest::register_drivers();
  const std::vector<std::uint8_t> picture = Orvex::TestSupport::encode_picture(
      Orvex::TestSupport::synthetic_picture(30, 20, PixelModel::kGrey), 1);
  const std::string world = "2.0\n0.0\n0.0\n-2.0\n101.0\n201.0\n";
  // FALSE leaves the buffer with the caller: the virtual file refers to the vector's memory
  // instead of owning it. `picture` and `world` therefore have to stay alive and unchanged until
  // the files are unlinked.
  VSILFILE* sid = VSIFileFromMemBuffer("/vsimem/orvex_world/picture.sid",
                                       const_cast<GByte*>(picture.data()), picture.size(), FALSE);
  VSILFILE* sdw = VSIFileFromMemBuffer("/vsimem/orvex_world/picture.SDW",
                                       reinterpret_cast<GByte*>(const_cast<char*>(world.data())),
                                       world.size(), FALSE);
  ASSERT_TRUE(sid && sdw);
  // Closing the handles keeps the files in /vsimem/, where the driver can open them by name.
  VSIFCloseL(sid);
  VSIFCloseL(sdw);
  {
    // The inner scope closes the dataset before its files are unlinked.
    Dataset dataset = GdalTest::open("/vsimem/orvex_world/picture.sid");
    ASSERT_TRUE(dataset) << CPLGetLastErrorMsg();
    std::array<double, 6> transform{};
    ASSERT_EQ(dataset->GetGeoTransform(transform.data()), CE_None);
    // The half-pixel shift gives 101 - 2 / 2 = 100 and 201 + 2 / 2 = 202. These values are exact
    // in binary, so plain equality is enough.
    EXPECT_EQ(transform, (std::array<double, 6>{100.0, 2.0, 0.0, 202.0, 0.0, -2.0}));
    EXPECT_FALSE(GdalTest::read_all(*dataset).empty());
  }
  // The virtual file system is shared by the whole process, so the names are removed for later
  // tests.
  VSIUnlink("/vsimem/orvex_world/picture.sid");
  VSIUnlink("/vsimem/orvex_world/picture.SDW");
}

}  // namespace
