// The image's georeferencing in GDAL's convention and back.
//
// World files and the georeferencing keys place the centre of the upper-left
// pixel (the library's WorldGeoreference); GDAL's geotransform places its
// outer corner.
#pragma once

#include <array>

#include "decoder/mrsid/world_georeference.h"

namespace Orvex {
class MrSIDImage;
}

namespace Orvex::Gdal {

using GeoTransform = std::array<double, 6>;

// The geotransform of a georeferenced image; false for one without georeferencing.
bool geotransform_of(const MrSIDImage& image, GeoTransform& transform);

GeoTransform to_geotransform(const WorldGeoreference& world);
WorldGeoreference to_world(const GeoTransform& transform);

}  // namespace Orvex::Gdal
