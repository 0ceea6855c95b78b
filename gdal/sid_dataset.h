// The GDAL dataset of a MrSID file: one resolution level of the picture. The
// full-resolution dataset owns one dataset per coarser level as its overviews.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gdal_pam.h>
#include <ogr_spatialref.h>

#include "gdal/georeference.h"
#include "gdal/opened_image.h"
#include "gdal/region_decoder.h"

namespace Orvex::Gdal {

class SIDRasterBand;

// One thread at a time per dataset, as GDAL requires: the last decoded region
// is the dataset's own.
class SIDDataset final : public GDALPamDataset {
 public:
  static int Identify(GDALOpenInfo* info);
  static GDALDataset* Open(GDALOpenInfo* info);

  SIDDataset(std::shared_ptr<OpenedImage> image, std::int32_t level);
  ~SIDDataset() override;

  CPLErr GetGeoTransform(double* transform) override;
  const OGRSpatialReference* GetSpatialRef() const override;
  CPLErr IRasterIO(GDALRWFlag rw, int x, int y, int width, int height, void* data, int buffer_width,
                   int buffer_height, GDALDataType buffer_type, int band_count, int* band_map,
                   GSpacing pixel_space, GSpacing line_space, GSpacing band_space,
                   GDALRasterIOExtraArg* extra) override;

  std::int32_t level() const { return level_; }
  int overview_count() const { return static_cast<int>(overviews_.size()); }
  SIDDataset* overview(int index) const;
  int block_rows() const { return block_rows_; }

  // Whether read_window serves a request itself: reads with nearest
  // resampling, or at the window's own size; GDAL resamples the others.
  static bool serves(int width, int height, int buffer_width, int buffer_height,
                     const GDALRasterIOExtraArg* extra);
  // Reads a window of this level's grid into GDAL's buffer for the bands in
  // band_map (1-based), decoding once for every band at the coarsest level
  // that still has at least the buffer's resolution.
  CPLErr read_window(int x, int y, int width, int height, void* data, int buffer_width,
                     int buffer_height, GDALDataType buffer_type, int band_count,
                     const int* band_map, GSpacing pixel_space, GSpacing line_space,
                     GSpacing band_space, const GDALRasterIOExtraArg* extra);
  // Fills block row block_y (whole-width strips) of band (1-based) and puts
  // the same strip of every other band into GDAL's block cache.
  CPLErr read_block(int band, int block_y, void* data);

 private:
  void describe_bands();
  void make_overviews();
  void read_side_files(const std::string& path);
  // The region at level holding rect, from the last decode or a new one.
  const DecodedRegion* region(std::int32_t level, const _rectangle& rect);
  // Decodes rect strip by strip straight into GDAL's buffer.
  void stream_window(std::int32_t level, const _rectangle& rect, GByte* out, GDALDataType type,
                     int band_count, const int* band_map, GSpacing pixel_space, GSpacing line_space,
                     GSpacing band_space) const;
  void copy_band(const DecodedRegion& region, int band, int x, int y, int width, int height,
                 void* data, GDALDataType type, GSpacing pixel_space, GSpacing line_space) const;

  std::shared_ptr<OpenedImage> image_;
  std::int32_t level_;
  int block_rows_ = 0;
  GDALDataType native_type_ = GDT_Byte;
  std::vector<std::unique_ptr<SIDDataset>> overviews_;
  DecodedRegion last_;
  bool has_geotransform_ = false;
  GeoTransform geotransform_{};
  OGRSpatialReference srs_;
};

}  // namespace Orvex::Gdal
