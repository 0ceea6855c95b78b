// The elements of a metadata reader, kept in key order.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <map>
#include <string>

#include "decoder/mrsid/metadata_element.h"
#include "decoder/mrsid/metadata_reader_imp_const_iterator.h"

namespace Orvex {

// Keys are ordered by their byte values; several elements may share a key,
// and a lookup answers the first of them.
class MetadataReaderImp {
 public:
  using Elements = std::multimap<std::string, MetadataElement>;

  MetadataReaderImp();
  virtual ~MetadataReaderImp();
  MetadataReaderImp(const MetadataReaderImp&) = delete;
  MetadataReaderImp& operator=(const MetadataReaderImp&) = delete;

  void insert(MetadataElement element);

  // The first element of key, or the null element.
  const MetadataElement& lookup(const std::string& key) const;
  bool has(const std::string& key) const { return !lookup(key).is_null(); }
  bool is_empty() const { return elements_.empty(); }
  std::size_t size() const { return elements_.size(); }

  MetadataReaderImp_const_iterator begin() const;
  MetadataReaderImp_const_iterator end() const;

  // The text listing of every element in key order.
  void dump(std::ostream& out) const;

 private:
  Elements elements_;
  MetadataElement null_element_;
};

}  // namespace Orvex
