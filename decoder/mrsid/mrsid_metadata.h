// The metadata of a MrSID file, read once when the image is opened.
#pragma once

#include <cstdint>

#include "decoder/foundation/file_specification.h"
#include "decoder/mrsid/metadata_reader.h"

namespace Orvex {

class MrSIDMetadata : public MetadataReader {
 public:
  // nlev locates the block: its offset follows the end-of-data marker that
  // stands behind the subband table.
  MrSIDMetadata(const FileSpecification& file, std::int32_t nlev);
  ~MrSIDMetadata() override;
};

}  // namespace Orvex
