// The resolution level a picture opens at, against the user's preferred maximum.
#pragma once

#include <cstdint>
#include <functional>

#include "decoder/foundation/dimension.h"

struct LevelChoice {
  std::int32_t level;
  Orvex::_dimension<std::int32_t> size;
};

// Walks from one above the coarsest level toward full resolution and stops at
// the finest level whose width and height are both strictly below the limit.
// When level 1 is below it, full resolution is taken without comparing its
// size; when even the coarsest level reaches it, the coarsest level is taken.
// size_at_level clamps levels above nlev to nlev.
LevelChoice choose_level(
    std::int32_t nlev,
    const std::function<Orvex::_dimension<std::int32_t>(std::int32_t)>& size_at_level,
    std::int32_t limit_width, std::int32_t limit_height);
