// CreateCopy through the encoder: a GeoTIFF made by GDAL and back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <ogr_spatialref.h>

#include "decoder/mrsid/mrsid_file.h"
#include "tests/gdal/gdal_fixture.h"
#include "tests/support/program_run.h"

namespace {

using GdalTest::Dataset;

// In GDAL's order: x origin, pixel width, row rotation, y origin, column rotation, pixel height.
// The six values all differ and both rotation terms are non-zero, so a copy that drops, swaps or
// negates a term cannot pass.
constexpr std::array<double, 6> kTransform{440720.0, 30.0, 1.5, 3751320.0, -2.0, -30.0};

class CreateCopyTest : public ::testing::Test {
 protected:
  void SetUp() override { GdalTest::register_drivers(); }

  // A GeoTIFF of the synthetic picture with a rotated geotransform, no-data and a projection.
  Dataset make_geotiff(Orvex::PixelModel model, GDALDataType type = GDT_Byte) {
    const Orvex::TestSupport::Picture picture =
        Orvex::TestSupport::synthetic_picture(120, 90, model);
    // Kept in the fixture because the tests compare decoded samples with the source after this
    // function has returned. Each call replaces them, so pixels_ belongs to the latest
    // make_geotiff.
    pixels_ = picture.pixels;
    const int bands = picture.samples();
    GDALDriver* gtiff = GetGDALDriverManager()->GetDriverByName("GTiff");
    const std::string path = scratch_.file("source.tif");
    Dataset tiff(gtiff->Create(path.c_str(), picture.width, picture.height, bands, type, nullptr));
    EXPECT_TRUE(tiff);
    std::array<double, 6> transform = kTransform;
    tiff->SetGeoTransform(transform.data());
    OGRSpatialReference srs;
    srs.importFromEPSG(32611);
    tiff->SetSpatialRef(&srs);
    for (int b = 1; b <= bands; ++b) tiff->GetRasterBand(b)->SetNoDataValue(3);
    // The buffer is interleaved by pixel: for the 120-wide RGB picture the pixel spacing is 3, the
    // line spacing 120 * 3 = 360 and the band spacing 1. The buffer type stays GDT_Byte whatever
    // `type` is, so for a 16-bit source GDAL widens the same samples.
    EXPECT_EQ(tiff->RasterIO(GF_Write, 0, 0, picture.width, picture.height, pixels_.data(),
                             picture.width, picture.height, GDT_Byte, bands, nullptr, bands,
                             GSpacing{picture.width} * bands, 1, nullptr),
              CE_None);
    return tiff;
  }

  // Null options leave every setting at the driver's default; any other list has to end in a null
  // pointer. The strict flag is FALSE, so the driver may accept a source it cannot keep exactly. A
  // refused copy gives an empty Dataset, with the reason in CPLGetLastErrorMsg.
  Dataset copy(GDALDataset& source, const std::string& name, CSLConstList options = nullptr) {
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("OrvexSID");
    return Dataset(driver->CreateCopy(name.c_str(), &source, FALSE, const_cast<char**>(options),
                                      GDALDummyProgress, nullptr));
  }

  Orvex::TestSupport::ScratchFolder scratch_;
  // Interleaved source samples, the reference for the PSNR checks.
  std::vector<std::uint8_t> pixels_;
};

TEST_F(CreateCopyTest, KeepsGeoreferencingNoDataAndSamples) {
  for (Orvex::PixelModel model : {Orvex::PixelModel::kRgb, Orvex::PixelModel::kGrey}) {
    Dataset tiff = make_geotiff(model);
    const std::string out =
        scratch_.file(model == Orvex::PixelModel::kRgb ? "rgb.sid" : "grey.sid");
    Dataset sid = copy(*tiff, out);
    ASSERT_TRUE(sid) << CPLGetLastErrorMsg();
    EXPECT_STREQ(sid->GetDriver()->GetDescription(), "OrvexSID");
    std::array<double, 6> transform{};
    ASSERT_EQ(sid->GetGeoTransform(transform.data()), CE_None);
    // Neighbouring doubles near 3751320 lie about 4.7e-10 apart, so 1e-9 forgives roughly two
    // rounding steps in the y origin and no real shift.
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(transform[i], kTransform[i], 1e-9) << i;
    int has = FALSE;
    EXPECT_EQ(sid->GetRasterBand(1)->GetNoDataValue(&has), 3.0);
    EXPECT_TRUE(has);
    // Fatal, because the next check dereferences the pointer.
    ASSERT_NE(sid->GetSpatialRef(), nullptr);
    EXPECT_TRUE(sid->GetSpatialRef()->IsSame(tiff->GetSpatialRef()));
    EXPECT_EQ(sid->GetRasterBand(1)->GetColorInterpretation(),
              model == Orvex::PixelModel::kRgb ? GCI_RedBand : GCI_GrayIndex);
    // The encoder's default step keeps a smooth picture above 40 dB.
    EXPECT_GT(Orvex::TestSupport::psnr(GdalTest::read_all(*sid), pixels_), 40.0);

    // `sid` is still open while the two programs read the file, so CreateCopy must have put the
    // complete picture on disk by the time it returns.
    const Orvex::TestSupport::Outcome info = Orvex::TestSupport::run_program(
        std::string(ORVEX_BINARY_DIR) + "/tools/sidtool", {"info", out}, scratch_.path());
    EXPECT_EQ(info.exit_code, 0) << info.err;
    // Only the exit code is checked; the bitmap that the host writes into the scratch folder is
    // not compared.
    const Orvex::TestSupport::Outcome host =
        Orvex::TestSupport::run_program(std::string(ORVEX_BINARY_DIR) + "/tools/sidhost",
                                        {std::string(ORVEX_BINARY_DIR) + "/plugin/orvex_sid.so",
                                         out, "-o", scratch_.file("host.bmp")},
                                        scratch_.path());
    EXPECT_EQ(host.exit_code, 0) << host.err;
  }
}

TEST_F(CreateCopyTest, CreationOptionsReachTheEncoder) {
  Dataset tiff = make_geotiff(Orvex::PixelModel::kRgb);
  // LEVELS shows directly as the overview count below. The other three options must at least be
  // accepted, and they shape the file that the BPP copy is measured against.
  const char* fine[] = {"QUALITY=0.5", "LEVELS=2", "CODE_BLOCK=32x16", "BIG_BLOCK=128", nullptr};
  Dataset sid = copy(*tiff, scratch_.file("fine.sid"), fine);
  ASSERT_TRUE(sid) << CPLGetLastErrorMsg();
  EXPECT_EQ(sid->GetRasterBand(1)->GetOverviewCount(), 2);
  const double fine_psnr = Orvex::TestSupport::psnr(GdalTest::read_all(*sid), pixels_);
  const char* small[] = {"BPP=0.5", nullptr};
  Dataset coarse = copy(*tiff, scratch_.file("small.sid"), small);
  ASSERT_TRUE(coarse) << CPLGetLastErrorMsg();
  // Size and PSNR are both compared with the fine copy of the same source: the rate-limited file
  // has to be smaller and also further from the original. Relations rather than fixed numbers
  // leave room for changes in the encoder's exact output.
  EXPECT_LT(Orvex::TestSupport::read_file_bytes(scratch_.file("small.sid")).size(),
            Orvex::TestSupport::read_file_bytes(scratch_.file("fine.sid")).size());
  EXPECT_LT(Orvex::TestSupport::psnr(GdalTest::read_all(*coarse), pixels_), fine_psnr);
}

// As the encoder's defaults: no dither unless asked for (a dithered file decodes exactly only
// with a decoder of the same pattern).
TEST_F(CreateCopyTest, DitherIsOffUnlessAskedFor) {
  Dataset tiff = make_geotiff(Orvex::PixelModel::kGrey);
  const char* dither[] = {"DITHER=YES", nullptr};
  const struct {
    const char* name;
    const char** options;
    bool dithered;
  } cases[] = {{"plain.sid", nullptr, false}, {"dithered.sid", dither, true}};
  for (const auto& c : cases) {
    // The dataset returned by copy() is a temporary that ends with this statement, so it is gone
    // before the decoder opens the same file.
    ASSERT_TRUE(copy(*tiff, scratch_.file(c.name), c.options)) << CPLGetLastErrorMsg();
    // The flag is read from the decoder's own image object, not through the GDAL dataset.
    Orvex::MrSIDFile file(Orvex::FileSpecification(scratch_.file(c.name).c_str()), 0);
    EXPECT_EQ(file.image()->dither_enabled(), c.dithered) << c.name;
  }
}

TEST_F(CreateCopyTest, RefusesOtherSourcesAndBadOptions) {
  struct Case {
    const char* what;
    Orvex::PixelModel model;
    GDALDataType type;
    std::vector<const char*> options;
    const char* message;
  };
  // Each case departs from an accepted copy in one respect. `message` is just a fragment of the
  // expected error, so the wording around it may change.
  const std::vector<Case> cases = {
      {"four bands", Orvex::PixelModel::kCmyk, GDT_Byte, {}, "one or three Byte bands"},
      {"16-bit", Orvex::PixelModel::kGrey, GDT_UInt16, {}, "Byte bands only"},
      {"bad level count", Orvex::PixelModel::kGrey, GDT_Byte, {"LEVELS=x"}, "LEVELS"},
      {"rate and PSNR", Orvex::PixelModel::kGrey, GDT_Byte, {"BPP=1", "PSNR=40"}, "exclude"},
  };
  for (const Case& c : cases) {
    Dataset tiff = make_geotiff(c.model, c.type);
    // A copy of the list, so that the terminating null can be added; a case without options
    // becomes a list holding the null alone.
    std::vector<const char*> options = c.options;
    options.push_back(nullptr);
    // Clears the message of the previous case, which could otherwise satisfy the search below. The
    // quiet handler only suppresses printing: GDAL still records the last error, and it stays
    // readable after the pop.
    CPLErrorReset();
    CPLPushErrorHandler(CPLQuietErrorHandler);
    Dataset sid = copy(*tiff, scratch_.file("refused.sid"), options.data());
    CPLPopErrorHandler();
    EXPECT_FALSE(sid) << c.what;
    EXPECT_NE(std::string(CPLGetLastErrorMsg()).find(c.message), std::string::npos)
        << c.what << ": " << CPLGetLastErrorMsg();
  }
}

// Progress rises to 1 through GDAL's callback; a callback that says stop ends
// the copy with an error and leaves no dataset.
TEST_F(CreateCopyTest, ReportsProgressAndStopsWhenAsked) {
  Dataset tiff = make_geotiff(Orvex::PixelModel::kRgb);
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("OrvexSID");
  struct Progress {
    std::vector<double> fractions;
    // Above the final fraction of 1, so by default the callback never asks to stop.
    double stop_after = 2.0;
  };
  // Without captures the lambda converts to GDAL's plain function pointer, and its state travels
  // through `data`. A non-zero result means go on: with stop_after 0.5, a call with 0.4 returns 1
  // and a call with 0.5 returns 0.
  const auto record = [](double fraction, const char*, void* data) -> int {
    auto* progress = static_cast<Progress*>(data);
    progress->fractions.push_back(fraction);
    return fraction < progress->stop_after;
  };
  Progress full;
  Dataset sid(driver->CreateCopy(scratch_.file("progress.sid").c_str(), tiff.get(), FALSE, nullptr,
                                 record, &full));
  ASSERT_TRUE(sid);
  ASSERT_FALSE(full.fractions.empty());
  // is_sorted accepts repeated fractions but no step backwards.
  EXPECT_TRUE(std::is_sorted(full.fractions.begin(), full.fractions.end()));
  EXPECT_EQ(full.fractions.back(), 1.0);

  Progress stopped;
  stopped.stop_after = 0.5;
  CPLPushErrorHandler(CPLQuietErrorHandler);
  Dataset none(driver->CreateCopy(scratch_.file("stopped.sid").c_str(), tiff.get(), FALSE, nullptr,
                                  record, &stopped));
  CPLPopErrorHandler();
  EXPECT_FALSE(none);
  EXPECT_EQ(CPLGetLastErrorNo(), CPLE_UserInterrupt);
  // The fraction is recorded before the callback answers, so the last entry shows how far the copy
  // went; reaching 1 would mean that the stop was ignored.
  EXPECT_LT(stopped.fractions.back(), 1.0);
}

TEST_F(CreateCopyTest, WritesToVirtualFiles) {
  Dataset tiff = make_geotiff(Orvex::PixelModel::kGrey);
  Dataset sid = copy(*tiff, "/vsimem/orvex_copy.sid");
  ASSERT_TRUE(sid) << CPLGetLastErrorMsg();
  EXPECT_GT(Orvex::TestSupport::psnr(GdalTest::read_all(*sid), pixels_), 40.0);
  // Closes the dataset before its file is removed. Files in /vsimem/ live as long as the process
  // and lie outside scratch_, so the test unlinks both names itself.
  sid.reset();
  VSIUnlink("/vsimem/orvex_copy.sid");
  VSIUnlink("/vsimem/orvex_copy.prj");
}

}  // namespace
