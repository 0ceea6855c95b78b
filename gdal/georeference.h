// The image's georeferencing in GDAL's convention and back.
//
// World files and the georeferencing keys place the centre of the upper-left
// pixel; GDAL's geotransform places its outer corner. x_rot is the world
// file's second line (the row term of y per column), y_rot its third (the
// column term of x per row); y_res is positive for north-up pictures.
#pragma once

#include <array>

namespace Orvex {
class MrSIDImage;
}

namespace Orvex::Gdal {

using GeoTransform = std::array<double, 6>;

struct WorldGeoreference {
  double x_ul = 0.0;
  double y_ul = 0.0;
  double x_res = 1.0;
  double y_res = 1.0;
  double x_rot = 0.0;
  double y_rot = 0.0;
};

// The geotransform of a georeferenced image; false for one without georeferencing.
bool geotransform_of(const MrSIDImage& image, GeoTransform& transform);

GeoTransform to_geotransform(const WorldGeoreference& world);
WorldGeoreference to_world(const GeoTransform& transform);

}  // namespace Orvex::Gdal
