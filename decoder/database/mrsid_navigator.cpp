// Level changes, view placement and the decode bracket of the navigator.
#include "decoder/database/mrsid_navigator.h"

#include <cmath>
#include <cstdlib>

#include "decoder/database/mrsid_decoder.h"
#include "decoder/database/view_limits.h"
#include "decoder/foundation/geometry_exception.h"
#include "decoder/foundation/null_pointer_exception.h"
#include "decoder/foundation/orvex_default_callbacks.h"
#include "decoder/image/image_buffer.h"
#include "decoder/mrsid/mrsid_image.h"

namespace Orvex {
namespace {

// A view's corner x0 placed so that a size lies around a centre: trunc(c - 0.5 * size).
std::int64_t place_around(std::int64_t centre, std::int64_t size) {
  // Truncation goes toward zero, so an odd size around centre 9 and size 5 gives 6.5 and starts at
  // 6, while centre 2 gives -0.5 and starts at 0.
  return static_cast<std::int64_t>(std::trunc(static_cast<double>(centre) - 0.5 * size));
}

std::int64_t centre_of(std::int64_t low, std::int64_t size) { return low + size / 2; }

// Zero passes: an empty view is allowed, and view_at then gives it x1 = x0 - 1.
void check_not_negative(std::int64_t width, std::int64_t height) {
  if (width < 0 || height < 0) throw GeometryException(kNegativeDimensionText);
}

// The view x0..x0+w-1, y0..y0+h-1, refused when it leaves the coordinate range.
_rectangle view_at(std::int64_t x0, std::int64_t y0, std::int64_t width, std::int64_t height) {
  // Corners are inclusive, so x0 10 and width 5 end at 14. The sums stay in 64 bits until the
  // limits are checked, because the casts below would otherwise cut off high bits.
  const std::int64_t x1 = x0 + width - 1;
  const std::int64_t y1 = y0 + height - 1;
  if (!within_view_limits(x0) || !within_view_limits(y0) || !within_view_limits(x1) ||
      !within_view_limits(y1)) {
    throw GeometryException(kViewOutOfRangeText);
  }
  return _rectangle(static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0), 0,
                    static_cast<std::int32_t>(x1), static_cast<std::int32_t>(y1), 0);
}

}  // namespace

MrSIDNavigator::MrSIDNavigator(const CountedPointer<MrSIDImage>& image) : image_(image) {
  // The parameter hides the method, hence this->. The call also throws for an empty handle before
  // any size is read.
  const MrSIDImage& picture = this->image();
  level_ = picture.nlev();
  const std::int32_t width = side_at_level(picture.width(), level_);
  const std::int32_t height = side_at_level(picture.height(), level_);
  region_ = _rectangle(0, 0, 0, width - 1, height - 1, 0);
  // set_callbacks replaces only callbacks_; this default object stays held by own_callbacks_.
  own_callbacks_.adopt(new Orvex_DefaultCallbacks());
  callbacks_ = own_callbacks_;
}

// Defined here because destroying decoder_ needs the complete MrSIDDecoder, which the header only
// declares.
MrSIDNavigator::~MrSIDNavigator() = default;

MrSIDImage& MrSIDNavigator::image() const {
  MrSIDImage* picture = image_.get();
  if (!picture) throw NullPointerException();
  return *picture;
}

std::int32_t MrSIDNavigator::finest_level() const {
  const MrSIDImage& picture = image();
  // Magnified levels are negative, so the larger value is the less magnified one: -100 against -12
  // gives -12.
  return std::max(min_level_, finest_magnified_level(picture.width(), picture.height()));
}

void MrSIDNavigator::set_level(std::int32_t new_level) {
  // Computed wide: a far-off request must clamp, not overflow.
  const std::int64_t steps = std::int64_t{level_} - new_level;
  // The clamp only makes the cast fit; zoom then limits the steps to the levels that exist.
  zoom(static_cast<std::int32_t>(std::clamp<std::int64_t>(steps, INT32_MIN, INT32_MAX)));
}

void MrSIDNavigator::zoom(std::int32_t levels) {
  if (levels == 0) return;
  const std::int64_t width = region_.width();
  const std::int64_t height = region_.height();
  check_not_negative(width, height);
  std::int64_t cx = centre_of(region_.x0, width);
  std::int64_t cy = centre_of(region_.y0, height);

  std::int64_t steps = levels;
  const std::int64_t finest = finest_level();
  const std::int64_t coarsest = image().nlev();
  // Steps are cut to land exactly on the limit: from level 2 with finest -1, 5 steps become 3;
  // with coarsest 4, -5 becomes -2.
  if (level_ - steps < finest) {
    steps = level_ - finest;
  } else if (level_ - steps > coarsest) {
    steps = level_ - coarsest;
  }
  // The sign of steps lets at most one of the two loops run. Each finer level doubles the grid, so
  // centre 100 is at 400 after two steps.
  for (std::int64_t i = 0; i < steps; ++i) {
    cx *= 2;
    cy *= 2;
    // A view far beyond the picture would overflow long before the loop ends.
    if (!within_view_limits(cx) || !within_view_limits(cy)) {
      throw GeometryException(kViewOutOfRangeText);
    }
  }
  // Halving cannot leave the range, so only the finished view is checked. Odd centres truncate
  // toward zero: 7 becomes 3, -7 becomes -3.
  for (std::int64_t i = 0; i > steps; --i) {
    cx /= 2;
    cy /= 2;
  }
  // view_at throws before either member is assigned, so a refused zoom leaves view and level as
  // they were.
  region_ = view_at(place_around(cx, width), place_around(cy, height), width, height);
  level_ = static_cast<std::int32_t>(std::max<std::int64_t>(level_ - steps, min_level_));
}

void MrSIDNavigator::set_size(std::int32_t width, std::int32_t height, std::int32_t placement) {
  check_not_negative(width, height);
  const std::int64_t old_width = region_.width();
  const std::int64_t old_height = region_.height();
  check_not_negative(old_width, old_height);
  if (old_width == width && old_height == height) return;

  const std::int64_t cx = centre_of(region_.x0, old_width);
  const std::int64_t cy = centre_of(region_.y0, old_height);
  const std::int64_t centred_x = place_around(cx, width);
  const std::int64_t centred_y = place_around(cy, height);
  // The right and bottom anchors end the new view one pixel inside the old one.
  const std::int64_t right_x = std::int64_t{region_.x1} - width;
  // An old view of rows 0 to 99 resized to 50 rows starts at 49 and ends at 98.
  const std::int64_t bottom_y = std::int64_t{region_.y1} - height;
  // Starting from the old corner, each case overrides only the coordinates its anchor moves; 4 and
  // unknown placements keep both.
  std::int64_t x0 = region_.x0;
  std::int64_t y0 = region_.y0;
  switch (placement) {
    case 1:
      x0 = centred_x;
      y0 = centred_y;
      break;
    case 2:
      y0 = centred_y;
      break;
    case 3:
      x0 = right_x;
      y0 = centred_y;
      break;
    case 4:
      break;
    case 5:
      x0 = centred_x;
      break;
    case 6:
      x0 = right_x;
      break;
    case 7:
      y0 = bottom_y;
      break;
    case 8:
      x0 = centred_x;
      y0 = bottom_y;
      break;
    case 9:
      x0 = right_x;
      y0 = bottom_y;
      break;
    default:
      break;
  }
  region_ = view_at(x0, y0, width, height);
}

void MrSIDNavigator::set_region(const _rectangle& region) {
  check_not_negative(region.width(), region.height());
  region_ = view_at(region.x0, region.y0, region.width(), region.height());
}

void MrSIDNavigator::set_callbacks(const CountedPointer<Orvex_ProcessCallbacks>& callbacks) {
  callbacks_ = callbacks;
}

void MrSIDNavigator::decode(ImageBuffer& buffer) {
  // Made on the first decode and kept for later ones, so level, region, callbacks and mode are
  // handed over again each time.
  if (!decoder_) decoder_ = std::make_unique<MrSIDDecoder>(image_);
  if (decoder_->can_reduce() && (level_ >= 0 || decoder_->can_magnify())) {
    decoder_->set_level(level_);
  }
  decoder_->set_region(region_);
  decoder_->set_callbacks(callbacks_);
  decoder_->set_rolling(rolling_decode_);
  const std::int64_t width = region_.width();
  const std::int64_t height = region_.height();
  check_not_negative(width, height);

  // The support starts at (0, 0) wherever the view lies: a 300 by 200 view gives (0, 0) to (299,
  // 199).
  buffer.support = _rectangle(0, 0, 0, static_cast<std::int32_t>(width - 1),
                              static_cast<std::int32_t>(height - 1), 0);
  buffer.begin_decode();
  // Outside the try, so end() is called only after a begin() that returned.
  decoder_->begin();
  try {
    decoder_->decode(buffer);
  } catch (...) {
    // The decoder must unlock the database whatever happened; the caller hears
    // of the first failure, not of one in the clean-up.
    try {
      decoder_->end();
    } catch (...) {
    }
    throw;
  }
  // Here a failure of end() does reach the caller, and end_decode() is then not run.
  decoder_->end();
  buffer.end_decode();
}

}  // namespace Orvex
