// The elements of a metadata reader, kept in key order.
#include "decoder/mrsid/metadata_reader_imp.h"

#include <algorithm>
#include <ostream>
#include <utility>

namespace Orvex {

namespace {

// Values go out in decimal, except signed chars, which are written as the
// character they hold.
void write_value(std::ostream& out, const MetadataValue& value) {
  switch (value.type()) {
    case MetadataValue::TYPE_UCHAR:
      // A std::uint8_t streams as a character, so it is widened first: 65 is listed as 65, not as
      // A.
      out << static_cast<unsigned>(value.as_uchar());
      break;
    case MetadataValue::TYPE_USHORT:
      out << value.as_ushort();
      break;
    case MetadataValue::TYPE_ULONG:
      out << value.as_ulong();
      break;
    case MetadataValue::TYPE_FLOAT:
      out << value.as_float();
      break;
    case MetadataValue::TYPE_DOUBLE:
      out << value.as_double();
      break;
    case MetadataValue::TYPE_SCHAR:
      out << static_cast<char>(value.as_schar());
      break;
    case MetadataValue::TYPE_SHORT:
      out << value.as_short();
      break;
    case MetadataValue::TYPE_LONG:
      out << value.as_long();
      break;
    case MetadataValue::TYPE_STRING:
      out << value.as_string();
      break;
    default:  // none and unset have nothing to show
      break;
  }
}

// Lists one element: its key, its width, then the values of row 0 and their type. A text element
// prints only its first value, and rows after the first are not listed.
void dump_element(std::ostream& out, const MetadataElement& element) {
  const std::int32_t width = element.width();
  out << "Key: " << element.key() << "\n\t--- " << width << " Value(s): ";
  // An element without rows or columns has no first value to ask for its type, so it is treated as
  // TYPE_NONE and gets only the key line.
  const bool has_values = element.height() > 0 && width > 0;
  const std::int32_t type = has_values ? element.first().type() : MetadataValue::TYPE_NONE;
  if (type == MetadataValue::TYPE_STRING) {
    out << element.first().as_string() << "\n\t--- Type: "
        << "ascii string" << std::endl;
  } else if (type != MetadataValue::TYPE_NONE) {
    const MetadataElement::Row& values = element.row(0);
    for (std::int32_t i = 0; i < width; ++i) {
      // A new range heading starts at every tenth value. With a width of 12 the headings read 0 to
      // 9 and 10 to 11, the min keeping the last one inside the row.
      if (i % 10 == 0)
        out << "\n\t Values( " << i << " to " << std::min(i + 9, width - 1) << " ):  ";
      write_value(out, values[static_cast<std::size_t>(i)]);
      out << " ";
    }
    out << "\n\t--- Type: " << MetadataValue::type_name(type) << std::endl;
  }
  out << std::endl;
}

}  // namespace

MetadataReaderImp::MetadataReaderImp() = default;

MetadataReaderImp::~MetadataReaderImp() = default;

void MetadataReaderImp::insert(MetadataElement element) {
  // The key is taken before element is moved from. Among equal keys the multimap puts the new
  // element last, so the one inserted first stays the one that lookup answers.
  std::string key = element.key();
  elements_.emplace(std::move(key), std::move(element));
}

const MetadataElement& MetadataReaderImp::lookup(const std::string& key) const {
  // lower_bound lands on the first element of the key, not on any of them.
  const auto found = elements_.lower_bound(key);
  // For an absent key lower_bound gives the next greater key or the end, so both are ruled out
  // before the element is returned.
  if (found == elements_.end() || found->first != key) return null_element_;
  return found->second;
}

MetadataReaderImp_const_iterator MetadataReaderImp::begin() const {
  return MetadataReaderImp_const_iterator(elements_.begin());
}

MetadataReaderImp_const_iterator MetadataReaderImp::end() const {
  return MetadataReaderImp_const_iterator(elements_.end());
}

void MetadataReaderImp::dump(std::ostream& out) const {
  for (const auto& [key, element] : elements_) dump_element(out, element);
}

}  // namespace Orvex
