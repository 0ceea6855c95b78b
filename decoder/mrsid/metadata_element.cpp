// A named metadata entry: one value, a row of values or a table of them.
#include "decoder/mrsid/metadata_element.h"

#include <istream>
#include <ostream>
#include <utility>

#include "decoder/foundation/data_format_exception.h"
#include "decoder/foundation/invalid_argument_exception.h"
#include "decoder/foundation/typed_stream.h"

namespace Orvex {

// Holds metadata values in rows, together with a key, a dimensionality and a size, and writes them
// to or reads them from a stream. check_shape ties the dimensionality to the width and height it
// permits, both on construction and on load. Element access goes through the const row(), which
// checks the index, and value() adds the column check. save and load must keep the same field
// order: rows, key, dimensionality, size.
MetadataElement::MetadataElement() = default;

MetadataElement::MetadataElement(std::string key, std::int32_t dimensionality, std::int32_t width,
                                 std::int32_t height)
    : key_(std::move(key)), dimensionality_(dimensionality), size_(width, height) {
  check_shape(dimensionality, width, height);
  // check_shape has let through only sizes of at least 1, so neither cast can turn a negative
  // number into a huge count.
  rows_.assign(static_cast<std::size_t>(height), Row(static_cast<std::size_t>(width)));
}

MetadataElement::~MetadataElement() = default;

void MetadataElement::check_shape(std::int32_t dimensionality, std::int32_t width,
                                  std::int32_t height) {
  // Width 5 and height 1 make an Array, width 5 and height 3 a Table. Width 1 and height 5 fit no
  // dimensionality, so a single column is refused.
  switch (dimensionality) {
    case Single:
      if (width != 1 || height != 1)
        throw InvalidArgumentException("Single value MetadataElement must have width, height == 1");
      break;
    case Array:
      if (width <= 1 || height != 1)
        throw InvalidArgumentException("Array MetadataElement must have width > 1, height==1");
      break;
    case Table:
      if (width <= 1 || height <= 1)
        throw InvalidArgumentException("Table MetadataElement must have width > 1, height > 1 ");
      break;
    default:
      throw InvalidArgumentException("Illegal dimensionality specified for MetadataElement");
  }
}

const MetadataElement::Row& MetadataElement::row(std::int32_t i) const {
  // The limit is the number of rows actually held, so the null element refuses even index 0, and
  // first() throws on it.
  if (i < 0 || static_cast<std::size_t>(i) >= rows_.size())
    throw InvalidArgumentException("MetadataElement row index out of range");
  return rows_[static_cast<std::size_t>(i)];
}

MetadataElement::Row& MetadataElement::row(std::int32_t i) {
  // as_const selects the const overload; without it this call would recurse forever. Casting const
  // away is valid because the object itself is not const here.
  return const_cast<Row&>(std::as_const(*this).row(i));
}

const MetadataValue& MetadataElement::value(std::int32_t row_index, std::int32_t column) const {
  const Row& values = row(row_index);
  if (column < 0 || static_cast<std::size_t>(column) >= values.size())
    throw InvalidArgumentException("MetadataElement column index out of range");
  return values[static_cast<std::size_t>(column)];
}

MetadataValue& MetadataElement::value(std::int32_t row_index, std::int32_t column) {
  return const_cast<MetadataValue&>(std::as_const(*this).value(row_index, column));
}

void MetadataElement::save(std::ostream& stream, std::int32_t byte_order) const {
  write_uint32(stream, static_cast<std::uint32_t>(rows_.size()), byte_order);
  for (const Row& values : rows_) {
    write_uint32(stream, static_cast<std::uint32_t>(values.size()), byte_order);
    for (const MetadataValue& value : values) value.save(stream, byte_order);
  }
  MetadataValue::of_string(key_).save(stream, byte_order);
  write_uint32(stream, static_cast<std::uint32_t>(dimensionality_), byte_order);
  // The size repeats what the row count and lengths already say, and load compares the two.
  size_.save(stream, byte_order);
}

void MetadataElement::load(std::istream& stream, std::int32_t byte_order) {
  // Rows grow value by value as they are read: a forged count runs into the
  // end of the data instead of into a huge allocation.
  std::vector<Row> rows;
  std::uint32_t row_count = 0;
  read_uint32(stream, row_count, byte_order);
  for (std::uint32_t r = 0; r < row_count; ++r) {
    std::uint32_t length = 0;
    read_uint32(stream, length, byte_order);
    Row values;
    for (std::uint32_t c = 0; c < length; ++c) {
      MetadataValue value;
      value.load(stream, byte_order);
      values.push_back(std::move(value));
    }
    rows.push_back(std::move(values));
  }
  MetadataValue key;
  key.load(stream, byte_order);
  if (key.type() != MetadataValue::TYPE_STRING)
    throw DataFormatException("metadata element key is not a text");
  std::int32_t dimensionality = 0;
  // save writes this as an unsigned word; the permitted values 1 to 3 read the same as signed, and
  // others are refused below.
  read_int32(stream, dimensionality, byte_order);
  _dimension<int> size;
  size.load(stream, byte_order);

  // A default-constructed element is Single but 0 x 0, which check_shape refuses. Without this
  // exception it could be saved but not loaded again. An empty key alone does not qualify.
  const bool null_element = key.as_string().empty() && rows.empty() && size.width == 0 &&
                            size.height == 0 && dimensionality == Single;
  if (!null_element) {
    check_shape(dimensionality, size.width, size.height);
    // The height is at least 1 after check_shape, so the cast keeps its value. A Table of width 3
    // and height 2 needs 2 rows of 3 values each.
    if (rows.size() != static_cast<std::size_t>(size.height))
      throw DataFormatException("metadata element rows do not match its height");
    for (const Row& values : rows)
      if (values.size() != static_cast<std::size_t>(size.width))
        throw DataFormatException("metadata element row does not match its width");
  }
  // Members change only from here on, so a failed read or check above leaves the element as it
  // was.
  rows_ = std::move(rows);
  key_ = key.as_string();
  dimensionality_ = dimensionality;
  size_ = size;
}

}  // namespace Orvex
