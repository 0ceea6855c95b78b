// Walks the elements of a metadata reader in key order.
#pragma once

#include <map>
#include <string>

#include "decoder/mrsid/metadata_element.h"

namespace Orvex {

// Walks a multimap of metadata elements by wrapping its const iterator and handing out only the
// element of each pair, which leaves the key to be read from the element itself.
class MetadataReaderImp_const_iterator {
 public:
  using Position = std::multimap<std::string, MetadataElement>::const_iterator;

  // A default-built iterator belongs to no reader and must be assigned before it is dereferenced
  // or advanced.
  MetadataReaderImp_const_iterator() = default;
  explicit MetadataReaderImp_const_iterator(Position position) : position_(position) {}

  const MetadataElement& operator*() const { return position_->second; }
  const MetadataElement* operator->() const { return &position_->second; }
  MetadataReaderImp_const_iterator& operator++() {
    ++position_;
    return *this;
  }
  bool operator==(const MetadataReaderImp_const_iterator& other) const = default;

 private:
  Position position_;
};

}  // namespace Orvex
