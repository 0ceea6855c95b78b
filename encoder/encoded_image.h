// A coded picture held whole in memory: the container's header values and its subbands.
#pragma once

#include <cstdint>
#include <vector>

#include "encoder/container_parts.h"

namespace Orvex {

struct EncodedImage {
  ContainerHeader header;
  std::vector<SubbandPart> subbands;  // 3 * nlev + 1, in file order
};

// Bytes of one subband's share of the file: its record and block entries, its
// band records and code blocks.
std::uint64_t subband_file_bytes(const SubbandPart& subband, int num_bands);

// Bytes of the file before the subband records: header, subband table, end-of-data marker.
std::uint64_t header_file_bytes(int nlev);

}  // namespace Orvex
