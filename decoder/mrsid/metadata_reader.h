// The public face of a metadata collection: lookups by key and the listing.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>

#include "decoder/mrsid/metadata_element.h"
#include "decoder/mrsid/metadata_reader_imp.h"
#include "decoder/mrsid/metadata_reader_imp_const_iterator.h"

namespace Orvex {

class MetadataReader {
 public:
  // Takes ownership of imp, which must not be null.
  explicit MetadataReader(std::unique_ptr<MetadataReaderImp> imp);
  virtual ~MetadataReader();
  MetadataReader(const MetadataReader&) = delete;
  MetadataReader& operator=(const MetadataReader&) = delete;

  // The first element of key in key order, or an element with an empty key.
  const MetadataElement& lookup(const std::string& key) const { return imp_->lookup(key); }
  bool has(const std::string& key) const { return imp_->has(key); }
  bool is_empty() const { return imp_->is_empty(); }

  MetadataReaderImp_const_iterator begin() const { return imp_->begin(); }
  MetadataReaderImp_const_iterator end() const { return imp_->end(); }

  // The listing of every element, on standard output or on out.
  void dump() const;
  void dump(std::ostream& out) const { imp_->dump(out); }

 private:
  std::unique_ptr<MetadataReaderImp> imp_;
};

}  // namespace Orvex
