// Sizes, points and rectangles in one include.
#pragma once

#include "decoder/foundation/dimension.h"
#include "decoder/foundation/point.h"
#include "decoder/foundation/rectangle.h"
