#include "gdal/georeference.h"

#include "decoder/mrsid/mrsid_image.h"

namespace Orvex::Gdal {

bool geotransform_of(const MrSIDImage& image, GeoTransform& transform) {
  if (!image.georeferenced()) return false;
  transform = to_geotransform(image.georeference());
  return true;
}

// As GDAL reads a world file: A = x_res, D = x_rot, B = y_rot, E = -y_res,
// and the corner half a pixel up and left of the centre.
GeoTransform to_geotransform(const WorldGeoreference& w) {
  const double a = w.x_res;
  const double b = w.y_rot;
  const double d = w.x_rot;
  const double e = -w.y_res;
  return {w.x_ul - 0.5 * a - 0.5 * b, a, b, w.y_ul - 0.5 * d - 0.5 * e, d, e};
}

WorldGeoreference to_world(const GeoTransform& t) {
  WorldGeoreference w;
  w.x_res = t[1];
  w.y_rot = t[2];
  w.x_rot = t[4];
  w.y_res = -t[5];
  w.x_ul = t[0] + 0.5 * t[1] + 0.5 * t[2];
  w.y_ul = t[3] + 0.5 * t[4] + 0.5 * t[5];
  return w;
}

}  // namespace Orvex::Gdal
