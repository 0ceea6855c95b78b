// How the samples of a block are arranged.
#pragma once

#include <cstdint>

namespace Orvex {

// Band-interleaved by pixel: the samples of a pixel are adjacent, and pixels
// are samples_per_pixel samples apart.
constexpr std::int32_t BIP = 0;
// Band-sequential: each band is a plane of its own; pixels are one sample apart.
constexpr std::int32_t BSQ = 2;

}  // namespace Orvex
