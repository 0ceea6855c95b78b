// The metadata of a MrSID file, read once when the image is opened.
#include "decoder/mrsid/mrsid_metadata.h"

#include <memory>

#include "decoder/mrsid/mrsid_metadata_imp.h"

namespace Orvex {

MrSIDMetadata::MrSIDMetadata(const FileSpecification& file, std::int32_t nlev)
    : MetadataReader(std::make_unique<MrSIDMetadataImp>(file, nlev)) {}

MrSIDMetadata::~MrSIDMetadata() = default;

}  // namespace Orvex
