// An inclusive integer rectangle in one z plane: the "support" of a region.
#include "decoder/foundation/rectangle.h"

#include <algorithm>
#include <limits>

namespace Orvex {
namespace {

// Builds rectangles from inclusive corners, clips them against each other and moves them. The
// constructors all pass through the one that takes six coordinates, which rejects extents outside
// 0 to this limit and corners in different z planes. Later changes are not checked in the same
// way: the corners are public and the moves do not validate, so dimension tests the extents again
// before it narrows them to 32 bits. Extents are worked out in 64 bits, so that even the full
// 32-bit coordinate range can be measured and refused.
constexpr std::int64_t kMaxExtent = std::numeric_limits<std::int32_t>::max();

// Takes 64 bits so that the test sees the true extent: corners at the two ends of the 32-bit range
// are 4294967296 apart inclusively, which is refused here and would become 0 if narrowed first.
bool valid_extent(std::int64_t extent) { return extent >= 0 && extent <= kMaxExtent; }

}  // namespace

_rectangle::_rectangle(std::int32_t ax0, std::int32_t ay0, std::int32_t az0, std::int32_t ax1,
                       std::int32_t ay1, std::int32_t az1)
    : x0(ax0), y0(ay0), z0(az0), x1(ax1), y1(ay1), z1(az1) {
  // The corners are already stored, since width and height read them. With x0 = 5, an x1 of 4
  // gives width 0 and passes as empty, while an x1 of 3 gives -1 and throws.
  if (!valid_extent(width()) || !valid_extent(height()))
    throw GeometryException(kInvalidRectangleText);
  // Tested after the extents, so a rectangle wrong in both ways reports the extent failure.
  if (z0 != z1) throw GeometryException(kRectangleZPlaneText);
}

_rectangle::_rectangle(const _point& start, const _point& end)
    : _rectangle(start.x, start.y, start.z, end.x, end.y, end.z) {}

// The fields of a size are public, so they may hold anything: a negative one
// must give the invalid-rectangle failure, not an overflow.
_rectangle::_rectangle(const _dimension<std::int32_t>& size)
    : _rectangle(0, 0, 0, wrapping_subtract(size.width, 1), wrapping_subtract(size.height, 1), 0) {}

// Repeats the constructor's extent test because the corners may have been changed since. After it
// both casts keep their value.
_dimension<std::int32_t> _rectangle::dimension() const {
  if (!valid_extent(width()) || !valid_extent(height()))
    throw GeometryException(kNegativeDimensionText);
  return _dimension<std::int32_t>(static_cast<std::int32_t>(width()),
                                  static_cast<std::int32_t>(height()));
}

// Clips x and y independently and leaves z alone, without comparing the planes of the two
// rectangles.
void _rectangle::intersect(const _rectangle& other) {
  // The larger start and the smaller end bound the common part: 0..9 with 5..14 gives 5..9.
  x0 = std::max(x0, other.x0);
  x1 = std::min(x1, other.x1);
  y0 = std::max(y0, other.y0);
  y1 = std::min(y1, other.y1);
  // A negative width means a gap between the two: 0..3 with 10..12 gives 10..3, width -6, which
  // dimension would reject, so it becomes 0..-1. Ranges that merely touch, such as 0..4 with 5..9,
  // give 5..4; that width is 0, so it stays as it is. Two empty results can therefore compare
  // unequal, and is_empty is the test to use.
  if (width() < 0) {
    x0 = 0;
    x1 = -1;
  }
  // Handled apart from x, so one axis may be reset while the other keeps its common part; is_empty
  // needs just one of them to be empty. The form 1..0 is the one a default rectangle has.
  if (height() < 0) {
    y0 = 1;
    y1 = 0;
  }
}

// Both corners move by the same offset, so width, height and the shared z plane are kept as long
// as no coordinate leaves the 32-bit range. The result is not validated here; a later call of
// dimension finds a negative extent.
_rectangle& _rectangle::operator+=(const _point& offset) {
  x0 = wrapping_add(x0, offset.x);
  y0 = wrapping_add(y0, offset.y);
  z0 = wrapping_add(z0, offset.z);
  x1 = wrapping_add(x1, offset.x);
  y1 = wrapping_add(y1, offset.y);
  z1 = wrapping_add(z1, offset.z);
  return *this;
}

// The counterpart of operator+=, again without validation. Subtracting its own start moves a
// rectangle to the origin: (5, 7, 0)-(9, 8, 0) less (5, 7, 0) is (0, 0, 0)-(4, 1, 0).
_rectangle& _rectangle::operator-=(const _point& offset) {
  x0 = wrapping_subtract(x0, offset.x);
  y0 = wrapping_subtract(y0, offset.y);
  z0 = wrapping_subtract(z0, offset.z);
  x1 = wrapping_subtract(x1, offset.x);
  y1 = wrapping_subtract(y1, offset.y);
  z1 = wrapping_subtract(z1, offset.z);
  return *this;
}

}  // namespace Orvex
