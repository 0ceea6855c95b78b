// Raised by sizes and rectangles given impossible coordinates.
#include "decoder/foundation/geometry_exception.h"

namespace Orvex {

GeometryException::GeometryException(const char* text) : Exception(text) {}

GeometryException::~GeometryException() = default;

}  // namespace Orvex
