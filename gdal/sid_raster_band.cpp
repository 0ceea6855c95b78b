/*
 * Passes GDAL's band calls on to the dataset, which does the decoding. A window that the dataset
 * can serve goes straight to read_window; other requests take GDAL's own path, which fetches
 * blocks through IReadBlock and so read_block. The band keeps only its colour meaning and no-data
 * value, and finds its overviews through the dataset's.
 */
#include "gdal/sid_raster_band.h"

#include "gdal/sid_dataset.h"

namespace Orvex::Gdal {

// Sizes are copied once, so the dataset must have its raster size and a non-zero block_rows before
// it makes its bands: IRasterIO divides by nBlockYSize.
SIDRasterBand::SIDRasterBand(SIDDataset* dataset, int band, GDALDataType type,
                             GDALColorInterp interpretation, std::optional<double> no_data)
    : interpretation_(interpretation), no_data_(no_data) {
  poDS = dataset;
  nBand = band;
  eDataType = type;
  eAccess = GA_ReadOnly;
  nRasterXSize = dataset->GetRasterXSize();
  nRasterYSize = dataset->GetRasterYSize();
  nBlockXSize = nRasterXSize;
  nBlockYSize = dataset->block_rows();
}

SIDDataset& SIDRasterBand::dataset() const { return *static_cast<SIDDataset*>(poDS); }

CPLErr SIDRasterBand::IReadBlock(int, int block_y, void* data) {
  return dataset().read_block(nBand, block_y, data);
}

CPLErr SIDRasterBand::IRasterIO(GDALRWFlag rw, int x, int y, int width, int height, void* data,
                                int buffer_width, int buffer_height, GDALDataType buffer_type,
                                GSpacing pixel_space, GSpacing line_space,
                                GDALRasterIOExtraArg* extra) {
  // Whole strips of one band go through GDAL's block cache, where the first
  // band's strips bring the other bands' along (read_block): reading band
  // after band then decodes every strip once.
  const bool whole_strips = x == 0 && width == nRasterXSize && y % nBlockYSize == 0 &&
                            (height % nBlockYSize == 0 || y + height == nRasterYSize) &&
                            width == buffer_width && height == buffer_height;
  // With strips of 64 rows in a picture of 1000, a full-width read of rows 960 to 999 still counts
  // as whole strips: 40 is no multiple of 64, but 960 + 40 reaches the last row.
  if (rw != GF_Read || whole_strips ||
      !SIDDataset::serves(width, height, buffer_width, buffer_height, extra)) {
    return GDALPamRasterBand::IRasterIO(rw, x, y, width, height, data, buffer_width, buffer_height,
                                        buffer_type, pixel_space, line_space, extra);
  }
  // read_window takes a band map, so this band becomes a map of one entry; with a single band the
  // band spacing of 0 has no effect.
  const int band = nBand;
  return dataset().read_window(x, y, width, height, data, buffer_width, buffer_height, buffer_type,
                               1, &band, pixel_space, line_space, 0, extra);
}

GDALColorInterp SIDRasterBand::GetColorInterpretation() { return interpretation_; }

double SIDRasterBand::GetNoDataValue(int* success) {
  // Callers may pass null. Without a no-data value the answer is 0.0, which only this flag tells
  // from a real no-data value of 0.
  if (success) *success = no_data_.has_value();
  return no_data_.value_or(0.0);
}

int SIDRasterBand::GetOverviewCount() { return dataset().overview_count(); }

GDALRasterBand* SIDRasterBand::GetOverview(int index) {
  SIDDataset* overview = dataset().overview(index);
  return overview ? overview->GetRasterBand(nBand) : nullptr;
}

}  // namespace Orvex::Gdal
