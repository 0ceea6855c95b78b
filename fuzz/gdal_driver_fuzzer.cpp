// Fuzzes the GDAL driver: the bytes become a /vsimem/ file that GDAL opens
// with the OrvexSID driver, which reads a window at full resolution and the
// whole coarsest overview. Failures must be GDAL errors, never crashes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include <cpl_error.h>
#include <cpl_vsi.h>
#include <gdal_priv.h>

#include "fuzz/fuzz_support.h"

extern "C" void GDALRegister_OrvexSID();

namespace {

// As in sid_file_fuzzer: what a viewer would never need.
constexpr std::int64_t kMaxDecodedPixels = 1 << 18;
constexpr int kWindowSide = 64;

bool read(GDALRasterBand* band, int x, int y, int width, int height) {
  std::vector<std::uint8_t> samples(static_cast<std::size_t>(width) * height * 4);
  return band->RasterIO(GF_Read, x, y, width, height, samples.data(), width, height, GDT_Byte, 0, 0,
                        nullptr) == CE_None;
}

bool fuzz_dataset(GDALDataset& dataset) {
  GDALRasterBand* band = dataset.GetRasterBand(1);
  if (!band) return false;
  const int overviews = band->GetOverviewCount();
  GDALRasterBand* coarsest = overviews > 0 ? band->GetOverview(overviews - 1) : band;
  if (std::int64_t{coarsest->GetXSize()} * coarsest->GetYSize() > kMaxDecodedPixels) {
    orvex_fuzz::last_outcome = orvex_fuzz::Outcome::kSkippedByCap;
    return true;
  }
  const int width = std::min(dataset.GetRasterXSize(), kWindowSide);
  const int height = std::min(dataset.GetRasterYSize(), kWindowSide);
  const int x = (dataset.GetRasterXSize() - width) / 2;
  const int y = (dataset.GetRasterYSize() - height) / 2;
  bool ok = true;
  for (int b = 1; b <= dataset.GetRasterCount(); ++b) {
    ok &= read(dataset.GetRasterBand(b), x, y, width, height);
  }
  ok &= read(coarsest, 0, 0, coarsest->GetXSize(), coarsest->GetYSize());
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered = [] {
    GDALRegister_OrvexSID();
    CPLSetErrorHandler(CPLQuietErrorHandler);
    return true;
  }();
  (void)registered;
  orvex_fuzz::last_outcome = orvex_fuzz::Outcome::kAccepted;
  const std::string path = "/vsimem/orvex_fuzz_" + std::to_string(getpid()) + ".sid";
  VSILFILE* file = VSIFileFromMemBuffer(path.c_str(), const_cast<GByte*>(data),
                                        static_cast<vsi_l_offset>(size), FALSE);
  if (!file) std::abort();
  VSIFCloseL(file);
  const char* const drivers[] = {"OrvexSID", nullptr};
  CPLErrorReset();
  auto* dataset = GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, drivers);
  const bool opened = dataset != nullptr;
  bool ok = opened;
  if (dataset) {
    ok = fuzz_dataset(*dataset);
    GDALClose(dataset);
  }
  // A read that fails must say why; an open may also fail silently, when
  // Identify does not take the bytes for a MrSID file.
  if (opened && !ok && CPLGetLastErrorType() == CE_None) std::abort();
  if (!ok) orvex_fuzz::last_outcome = orvex_fuzz::Outcome::kRejected;
  VSIUnlink(path.c_str());
  return 0;
}
