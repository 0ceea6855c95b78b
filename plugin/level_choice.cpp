// The resolution level a picture opens at.
#include "plugin/level_choice.h"

#include <algorithm>

LevelChoice choose_level(
    std::int32_t nlev,
    const std::function<Orvex::_dimension<std::int32_t>(std::int32_t)>& size_at_level,
    std::int32_t limit_width, std::int32_t limit_height) {
  std::int32_t level = nlev + 1;  // the file's level count
  for (;;) {
    if (level <= 0) {
      level = 0;
      break;
    }
    Orvex::_dimension<std::int32_t> size = size_at_level(level);
    if (size.width < limit_width && size.height < limit_height) {
      --level;
      continue;
    }
    ++level;
    break;
  }
  // Levels above the coarsest mean the coarsest; keeping the clamped value
  // lets the decode ask for exactly the level whose size the host was told.
  level = std::min(level, std::max(nlev, 0));
  return LevelChoice{level, size_at_level(level)};
}
