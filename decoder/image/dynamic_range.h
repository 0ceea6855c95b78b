// The window and level that describe which sample values fill an output range.
#pragma once

#include <limits>

namespace Orvex {

// A window of the largest float means "no window"; a level of 0 means "no level".
inline constexpr float kUnsetDynamicRangeWindow = std::numeric_limits<float>::max();
inline constexpr float kUnsetDynamicRangeLevel = 0.0f;

inline bool is_window_set(float window) { return window != kUnsetDynamicRangeWindow; }
inline bool is_level_set(float level) { return level != kUnsetDynamicRangeLevel; }

}  // namespace Orvex
