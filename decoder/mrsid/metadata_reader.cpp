// The public face of a metadata collection: lookups by key and the listing.
#include "decoder/mrsid/metadata_reader.h"

#include <iostream>
#include <utility>

#include "decoder/foundation/null_pointer_exception.h"

namespace Orvex {

MetadataReader::MetadataReader(std::unique_ptr<MetadataReaderImp> imp) : imp_(std::move(imp)) {
  if (!imp_) throw NullPointerException();
}

MetadataReader::~MetadataReader() = default;

void MetadataReader::dump() const { imp_->dump(std::cout); }

}  // namespace Orvex
