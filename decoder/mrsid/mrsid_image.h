// The opened MrSID image: header values, level sizes, colour scheme and the
// properties that its metadata and a world file give it.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>

#include "decoder/foundation/dimension.h"
#include "decoder/image/clut.h"
#include "decoder/image/color_space.h"
#include "decoder/image/pixel.h"
#include "decoder/mrsid/world_georeference.h"

namespace Orvex {

class DBInfo;
class MetadataReader;

// Shared by the file object, navigators and decoders through CountedPointer;
// read-only once a concrete image has derived its properties.
class MrSIDImage {
 public:
  virtual ~MrSIDImage();
  MrSIDImage(const MrSIDImage&) = delete;
  MrSIDImage& operator=(const MrSIDImage&) = delete;

  // The block database is locked and read by decoders, hence not const.
  virtual DBInfo& block_database() const = 0;
  virtual const MetadataReader& metadata() const = 0;
  // The description: header values, georeferencing, version, metadata keys.
  virtual void dump(std::ostream& out) const;
  // Fills the six values from georeferencing outside the file; true when it
  // found a complete set. The base image has none.
  virtual bool read_georeference(double* x_res, double* y_res, double* x_ul, double* y_ul,
                                 double* x_rot, double* y_rot) const;

  std::int32_t width() const;
  std::int32_t height() const;
  std::int32_t num_bands() const;
  std::int32_t nlev() const;
  std::int32_t level_count() const { return nlev() + 1; }
  std::array<std::uint8_t, 3> version() const;

  // Size of the picture at level (0 full size; above nlev means nlev; negative
  // levels magnify), each side rounded half up from the halved extent.
  _dimension<int> size_at_level(std::int32_t level) const;
  // Colour-space code and component count; code -1 when the band count
  // suggests none. Throws for "IMAGE::COLOR_SCHEME" 0xFFFFFFFF on an image of
  // neither 1 nor 3 bands.
  ColorSpace color_scheme() const;

  bool dither_enabled() const { return dither_; }
  bool georeferenced() const { return georeferenced_; }
  const WorldGeoreference& georeference() const { return georeference_; }
  double x_res() const { return georeference_.x_res; }
  double y_res() const { return georeference_.y_res; }
  double x_ul() const { return georeference_.x_ul; }
  double y_ul() const { return georeference_.y_ul; }
  double x_rot() const { return georeference_.x_rot; }
  double y_rot() const { return georeference_.y_rot; }

  const Clut& input_lut() const { return input_lut_; }
  // The background value; without default samples it still carries the
  // dynamic-range window and level.
  Pixel default_pixel() const { return default_pixel_; }
  bool has_default_pixel() const { return default_pixel_.has_samples(); }
  float dynamic_range_window() const { return default_pixel_.dynamic_range_window(); }
  float dynamic_range_level() const { return default_pixel_.dynamic_range_level(); }

 protected:
  MrSIDImage();
  // An image with the properties that source derived (a view of the same file).
  struct SamePropertiesAs {
    const MrSIDImage& source;
  };
  explicit MrSIDImage(SamePropertiesAs same);
  // Reads the properties from the metadata and the world file; a concrete
  // image calls it once its block database and metadata exist.
  void derive_properties();

 private:
  void read_metadata_georeference();
  // read_georeference into this image's values.
  bool read_outside_georeference();
  void load_input_lut();
  void load_default_pixel();
  void load_dynamic_range();

  bool georeferenced_ = false;
  WorldGeoreference georeference_;
  bool dither_ = true;
  Clut input_lut_;
  Pixel default_pixel_;
};

}  // namespace Orvex
