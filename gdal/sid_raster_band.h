// A band of a MrSID dataset. Its blocks are whole-width strips; reads go to
// the dataset, which decodes every band at once.
#pragma once

#include <optional>

#include <gdal_pam.h>

namespace Orvex::Gdal {

class SIDDataset;

class SIDRasterBand final : public GDALPamRasterBand {
 public:
  SIDRasterBand(SIDDataset* dataset, int band, GDALDataType type, GDALColorInterp interpretation,
                std::optional<double> no_data);

  CPLErr IReadBlock(int block_x, int block_y, void* data) override;
  CPLErr IRasterIO(GDALRWFlag rw, int x, int y, int width, int height, void* data, int buffer_width,
                   int buffer_height, GDALDataType buffer_type, GSpacing pixel_space,
                   GSpacing line_space, GDALRasterIOExtraArg* extra) override;
  GDALColorInterp GetColorInterpretation() override;
  double GetNoDataValue(int* success) override;
  int GetOverviewCount() override;
  GDALRasterBand* GetOverview(int index) override;

 private:
  SIDDataset& dataset() const;

  GDALColorInterp interpretation_;
  std::optional<double> no_data_;
};

}  // namespace Orvex::Gdal
