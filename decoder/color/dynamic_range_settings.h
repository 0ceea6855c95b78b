// The four window and level values that a transformer applies to one conversion.
#pragma once

#include "decoder/image/dynamic_range.h"

namespace Orvex {

struct DynamicRangeSettings {
  float source_window = kUnsetDynamicRangeWindow;
  float source_level = kUnsetDynamicRangeLevel;
  float destination_window = kUnsetDynamicRangeWindow;
  float destination_level = kUnsetDynamicRangeLevel;
};

}  // namespace Orvex
