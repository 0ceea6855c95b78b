// Shared set-up of the driver's tests: GDAL with the OrvexSID driver registered
// in the process, a scratch folder, encoder-made files and sidtool's decodes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gdal_priv.h>

#include "tests/support/decode_fixture.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"

extern "C" void GDALRegister_OrvexSID();

namespace GdalTest {

struct DatasetCloser {
  void operator()(GDALDataset* dataset) const { GDALClose(dataset); }
};
using Dataset = std::unique_ptr<GDALDataset, DatasetCloser>;

// Registers GDAL's drivers and ours once per process.
void register_drivers();

Dataset open(const std::string& path);

// Pixel-interleaved samples of the whole dataset (every band), as Byte.
std::vector<std::uint8_t> read_all(GDALDataset& dataset);

// What `sidtool decode FILE --level L [--region X,Y,W,H]` writes, as
// interleaved samples (grey pictures as one sample per pixel).
Orvex::TestSupport::Picture sidtool_decode(const std::string& file, int level,
                                           const std::vector<int>& region, bool grey,
                                           const Orvex::TestSupport::ScratchFolder& scratch);

// The library's decode of a level or region of a four-band file as C, M, Y, K
// samples, for the pictures that sidtool cannot write.
Orvex::TestSupport::Picture library_decode_cmyk(const std::string& file, int level,
                                                const std::vector<int>& region);

// gdal_translate in the process, into a MEM dataset.
Dataset translate(GDALDataset& source, const std::vector<std::string>& args);

}  // namespace GdalTest
