// Test helpers: MrSID files made with our own writers, in a temporary folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "encoder/container_parts.h"

namespace Orvex::testing {

// The parts of the smallest valid picture: num_bands bands of width x height
// samples, nlev levels, every subband without blocks.
ContainerParts empty_picture(std::int32_t num_bands = 1, std::int32_t nlev = 0,
                             std::int32_t width = 1, std::int32_t height = 1);

// A whole file of empty_picture(...) carrying metadata_block.
std::vector<std::uint8_t> file_with_metadata(const std::vector<std::uint8_t>& metadata_block,
                                             std::int32_t nlev = 0);

}  // namespace Orvex::testing
