/*
 * Gives the driver's tests two routes to the same pixels: datasets read through GDAL, and
 * reference pictures decoded without it. Files are opened or translated into owning dataset
 * handles, and a dataset is flattened into interleaved bytes that compare directly with the pixels
 * of a reference picture. References come from the sidtool program, run as a child process and
 * read back from its output file, or from the library itself for CMYK. Drivers have to be
 * registered in the process before a file is opened.
 */
#include "tests/gdal/gdal_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>

#include <gdal_utils.h>

#include "decoder/database/mrsid_navigator.h"
#include "decoder/foundation/file_specification.h"
#include "decoder/image/color_space.h"
#include "decoder/image/image_buffer.h"
#include "decoder/mrsid/mrsid_file.h"
#include "tests/support/program_run.h"
#include "tools/imageio/image_file.h"

namespace GdalTest {

void register_drivers() {
  static std::once_flag once;
  std::call_once(once, [] {
    GDALAllRegister();
    GDALRegister_OrvexSID();
  });
}

// A file that GDAL cannot open gives an empty handle, for which the closer is not run, so callers
// test the result before using it.
Dataset open(const std::string& path) {
  return Dataset(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
}

std::vector<std::uint8_t> read_all(GDALDataset& dataset) {
  const int width = dataset.GetRasterXSize();
  const int height = dataset.GetRasterYSize();
  const int bands = dataset.GetRasterCount();
  std::vector<std::uint8_t> samples(static_cast<std::size_t>(width) * height * bands);
  // Samples lie one byte apart within a pixel, pixels by the band count and rows by a full packed
  // row. With 256 columns and 3 bands, band 2 of pixel (1, 0) is byte 4 and the second row starts
  // at byte 768.
  if (dataset.RasterIO(GF_Read, 0, 0, width, height, samples.data(), width, height, GDT_Byte, bands,
                       nullptr, bands, GSpacing{width} * bands, 1, nullptr) != CE_None) {
    return {};
  }
  return samples;
}

Orvex::TestSupport::Picture sidtool_decode(const std::string& file, int level,
                                           const std::vector<int>& region, bool grey,
                                           const Orvex::TestSupport::ScratchFolder& scratch) {
  const std::string out = scratch.file(grey ? "sidtool.pgm" : "sidtool.ppm");
  std::vector<std::string> args{"decode", file, "-o", out, "--level", std::to_string(level)};
  // An empty region means the whole level; otherwise four values are read, in the order x, y,
  // width, height.
  if (!region.empty()) {
    args.push_back("--region");
    args.push_back(std::to_string(region[0]) + "," + std::to_string(region[1]) + "," +
                   std::to_string(region[2]) + "," + std::to_string(region[3]));
  }
  const Orvex::TestSupport::Outcome run = Orvex::TestSupport::run_program(
      std::string(ORVEX_BINARY_DIR) + "/tools/sidtool", args, scratch.path());
  // Throwing ends the calling test with the program's own error text instead of comparing against
  // a file that was not written.
  if (run.exit_code != 0) throw std::runtime_error("sidtool decode failed: " + run.err);
  const Orvex::ImageIO::Image image = Orvex::ImageIO::read_image(out);
  return {image.width, image.height, image.model, image.pixels};
}

Orvex::TestSupport::Picture library_decode_cmyk(const std::string& file, int level,
                                                const std::vector<int>& region) {
  Orvex::MrSIDFile sid(Orvex::FileSpecification(file.c_str()));
  const Orvex::_dimension<int> size = sid.size_at_level(level);
  const std::vector<int> r =
      region.empty() ? std::vector<int>{0, 0, size.width, size.height} : region;
  Orvex::MrSIDNavigator navigator(sid.image());
  navigator.set_level(level);
  // The rectangle takes inclusive corners, hence the minus one: the region 10, 20, 30, 40 runs
  // from (10, 20) to (39, 59).
  navigator.set_region(Orvex::_rectangle(r[0], r[1], 0, r[0] + r[2] - 1, r[1] + r[3] - 1, 0));
  Orvex::ImageBufferInfo layout;
  layout.set_colorspace(Orvex::ColorSpace(Orvex::COLORSPACE_CMYK, 4));
  Orvex::TestSupport::Picture decoded{
      r[2], r[3], Orvex::PixelModel::kCmyk,
      std::vector<std::uint8_t>(static_cast<std::size_t>(r[2]) * r[3] * 4)};
  // The buffer works on the vector's own storage, so the vector gets its full size beforehand and
  // must not be resized until the decode is done.
  Orvex::ImageBuffer buffer(layout, decoded.pixels.data());
  navigator.decode(buffer);
  return decoded;
}

Dataset translate(GDALDataset& source, const std::vector<std::string>& args) {
  CPLStringList words;
  words.AddString("-of");
  words.AddString("MEM");
  for (const std::string& a : args) words.AddString(a.c_str());
  GDALTranslateOptions* options = GDALTranslateOptionsNew(words.List(), nullptr);
  int usage_error = FALSE;
  GDALDatasetH result = GDALTranslate("", GDALDataset::ToHandle(&source), options, &usage_error);
  // The options are freed before the result is looked at, so a failed translation, which comes
  // back as an empty handle, does not leak them.
  GDALTranslateOptionsFree(options);
  return Dataset(GDALDataset::FromHandle(result));
}

}  // namespace GdalTest
