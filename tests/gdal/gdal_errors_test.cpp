// Damaged and refused files, update access and Create: GDAL errors with a
// message, never a crash.
#include <gtest/gtest.h>

#include <cpl_vsi.h>

#include "tests/gdal/gdal_fixture.h"

namespace {

using GdalTest::Dataset;

class ErrorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GdalTest::register_drivers();
    picture_ = Orvex::TestSupport::encode_picture(
        Orvex::TestSupport::synthetic_picture(90, 70, Orvex::PixelModel::kRgb), 3);
  }
  Orvex::TestSupport::ScratchFolder scratch_;
  // A complete encoded file, made anew for each test; the tests cut or alter copies of it.
  std::vector<std::uint8_t> picture_;
};

// Opens the bytes (through /vsimem/) and reads the whole picture and an
// overview: either step may fail, with a message.
void open_and_read(const std::vector<std::uint8_t>& bytes, const std::string& what) {
  // `what` is part of the file name as well as of the failure message, so each damaged variant
  // gets its own path.
  const std::string path = "/vsimem/orvex_errors_" + what + ".sid";
  // FALSE means the virtual file uses the caller's bytes without owning them, so they must outlive
  // it until the unlink at the end.
  VSILFILE* file = VSIFileFromMemBuffer(path.c_str(), const_cast<GByte*>(bytes.data()),
                                        static_cast<vsi_l_offset>(bytes.size()), FALSE);
  ASSERT_NE(file, nullptr);
  VSIFCloseL(file);
  // With the old message cleared, any text found after a failure comes from this file.
  CPLErrorReset();
  CPLPushErrorHandler(CPLQuietErrorHandler);
  Dataset dataset = GdalTest::open(path);
  bool failed = !dataset;
  if (dataset) {
    // An empty result counts as a failed read. The overview is tried even then, since it takes
    // another path through the driver.
    failed = GdalTest::read_all(*dataset).empty();
    GDALRasterBand* band = dataset->GetRasterBand(1);
    if (band->GetOverviewCount() > 0) {
      // The last overview is the smallest one.
      GDALRasterBand* overview = band->GetOverview(band->GetOverviewCount() - 1);
      std::vector<std::uint8_t> samples(static_cast<std::size_t>(overview->GetXSize()) *
                                        overview->GetYSize());
      // Or-ing keeps an earlier failure when this read succeeds.
      failed |= overview->RasterIO(GF_Read, 0, 0, overview->GetXSize(), overview->GetYSize(),
                                   samples.data(), overview->GetXSize(), overview->GetYSize(),
                                   GDT_Byte, 0, 0, nullptr) != CE_None;
    }
  }
  CPLPopErrorHandler();
  // Success is accepted too, as damage may leave a file that still decodes; only a failure without
  // a message is wrong.
  if (failed) {
    EXPECT_STRNE(CPLGetLastErrorMsg(), "") << what;
  }
  VSIUnlink(path.c_str());
}

TEST_F(ErrorsTest, DamagedFilesGiveErrorsNotCrashes) {
  // Cuts range from the first 8 bytes to a file that lacks just its last byte.
  for (std::size_t length : {std::size_t{8}, std::size_t{24}, std::size_t{60}, std::size_t{200},
                             picture_.size() / 2, picture_.size() - 1}) {
    open_and_read(std::vector<std::uint8_t>(picture_.begin(), picture_.begin() + length),
                  "truncated_" + std::to_string(length));
  }
  // Two neighbouring bytes are changed at each offset. XOR with a non-zero constant always alters
  // a byte, so no variant equals the original. The largest offset touches bytes 300 and 301, so
  // the encoded picture must be longer than that.
  for (std::size_t at : {7, 11, 15, 19, 23, 40, 100, 300}) {
    std::vector<std::uint8_t> damaged = picture_;
    damaged[at] ^= 0xA5;
    damaged[at + 1] ^= 0x5A;
    open_and_read(damaged, "flipped_" + std::to_string(at));
  }
}

TEST_F(ErrorsTest, ATruncatedFileFailsWithTheLibrarysMessage) {
  const std::string path = scratch_.file("short.sid");
  // Forty bytes still include the seven that suffice for identification in the test below, so the
  // failure comes from opening the file, and its message must name the path.
  Orvex::TestSupport::write_file(
      path, std::vector<std::uint8_t>(picture_.begin(), picture_.begin() + 40));
  CPLPushErrorHandler(CPLQuietErrorHandler);
  Dataset dataset = GdalTest::open(path);
  CPLPopErrorHandler();
  EXPECT_FALSE(dataset);
  EXPECT_NE(std::string(CPLGetLastErrorMsg()).find(path), std::string::npos)
      << CPLGetLastErrorMsg();
}

TEST_F(ErrorsTest, IdentifyLooksAtMagicAndVersion) {
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("OrvexSID");
  ASSERT_NE(driver, nullptr);
  struct Case {
    std::vector<std::uint8_t> head;
    bool identified;
  };
  // Versions 1.0.0 and 0.7.3 are accepted, while 1.1.0 and 2.0.0 are refused. The last two cases
  // have a wrong fourth letter and a header that ends inside the version.
  const std::vector<Case> cases = {
      {{'m', 's', 'i', 'd', 1, 0, 0}, true},  {{'m', 's', 'i', 'd', 0, 7, 3}, true},
      {{'m', 's', 'i', 'd', 1, 1, 0}, false}, {{'m', 's', 'i', 'd', 2, 0, 0}, false},
      {{'m', 's', 'i', 'x', 1, 0, 0}, false}, {{'m', 's', 'i', 'd', 1}, false},
  };
  for (const Case& c : cases) {
    const std::string path = scratch_.file("head.sid");
    Orvex::TestSupport::write_file(path, c.head);
    // GDALOpenInfo reads the start of the file as it is constructed, so the bytes must be written
    // first. Calling pfnIdentify directly keeps other drivers out of the answer.
    GDALOpenInfo info(path.c_str(), GA_ReadOnly);
    EXPECT_EQ(driver->pfnIdentify(&info) != 0, c.identified) << int(c.head.size());
  }
}

TEST_F(ErrorsTest, UpdateAccessAndCreateAreRefused) {
  const std::string path = scratch_.file("picture.sid");
  Orvex::TestSupport::write_file(path, picture_);
  CPLPushErrorHandler(CPLQuietErrorHandler);
  // The file itself is intact, so update access is the only reason for a refusal.
  GDALDataset* updated = GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_UPDATE);
  CPLPopErrorHandler();
  EXPECT_EQ(updated, nullptr);
  EXPECT_NE(std::string(CPLGetLastErrorMsg()).find("does not support update"), std::string::npos)
      << CPLGetLastErrorMsg();

  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("OrvexSID");
  CPLPushErrorHandler(CPLQuietErrorHandler);
  // Size, band count and type are ordinary, so the refusal concerns Create itself, and the message
  // must point the caller to CreateCopy.
  GDALDataset* created =
      driver->Create(scratch_.file("new.sid").c_str(), 10, 10, 1, GDT_Byte, nullptr);
  CPLPopErrorHandler();
  EXPECT_EQ(created, nullptr);
  EXPECT_NE(std::string(CPLGetLastErrorMsg()).find("CreateCopy"), std::string::npos)
      << CPLGetLastErrorMsg();
}

}  // namespace
