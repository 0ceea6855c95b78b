// Where a picture lies on the ground: the six values of a world file.
#pragma once

namespace Orvex {

// The centre of the upper-left pixel (x_ul, y_ul), the pixel size (x_res,
// y_res; y_res is positive for north-up pictures) and the rotation terms:
// x_rot is a world file's second line (the row term of y per column), y_rot
// its third (the column term of x per row).
struct WorldGeoreference {
  double x_res = 1.0;
  double y_res = 1.0;
  double x_ul = 0.0;
  double y_ul = 0.0;
  double x_rot = 0.0;
  double y_rot = 0.0;
};

}  // namespace Orvex
