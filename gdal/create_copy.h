// Writing a MrSID file from any GDAL raster of one or three Byte bands, through our encoder.
#pragma once

#include <gdal_priv.h>

namespace Orvex::Gdal {

// The creation options, as GDAL lists them for the driver.
extern const char* const kCreationOptionList;

// GDAL's CreateCopy: refuses sources of another band count or type; puts the
// geotransform (in the world file's convention), no-data and the colour
// scheme into the file's metadata and a projection into a .prj beside it.
GDALDataset* create_copy(const char* filename, GDALDataset* source, int strict, char** options,
                         GDALProgressFunc progress, void* progress_data);

// Create() cannot work for a format that is coded as a whole: a clear error.
GDALDataset* refuse_create(const char* filename, int width, int height, int bands,
                           GDALDataType type, char** options);

}  // namespace Orvex::Gdal
