// A named metadata entry: one value, a row of values or a table of them.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "decoder/foundation/dimension.h"
#include "decoder/foundation/serializable.h"
#include "decoder/mrsid/metadata_value.h"

namespace Orvex {

class MetadataElement : public Serializable {
 public:
  enum Dimensionality : std::int32_t { Single = 1, Array = 2, Table = 3 };

  using Row = std::vector<MetadataValue>;

  // The null element: empty key, Single, 0 x 0, no rows.
  MetadataElement();
  // height rows of width unset values. Negative sizes raise GeometryException,
  // a size that does not fit the dimensionality InvalidArgumentException.
  MetadataElement(std::string key, std::int32_t dimensionality, std::int32_t width,
                  std::int32_t height);
  virtual ~MetadataElement();

  MetadataElement(const MetadataElement&) = default;
  MetadataElement& operator=(const MetadataElement&) = default;
  MetadataElement(MetadataElement&&) = default;
  MetadataElement& operator=(MetadataElement&&) = default;

  const std::string& key() const { return key_; }
  std::int32_t dimensionality() const { return dimensionality_; }
  std::int32_t width() const { return size_.width; }
  std::int32_t height() const { return size_.height; }
  const _dimension<int>& size() const { return size_; }
  bool is_null() const { return key_.empty(); }

  // Rows and values are checked: an index outside the element raises
  // InvalidArgumentException instead of reading past it.
  const Row& row(std::int32_t i) const;
  Row& row(std::int32_t i);
  const MetadataValue& value(std::int32_t row_index, std::int32_t column) const;
  MetadataValue& value(std::int32_t row_index, std::int32_t column);
  const MetadataValue& first() const { return value(0, 0); }

  // Rows (row count, then each row's length and values), key (length plus one,
  // text, NUL), dimensionality, size. A loaded element must be consistent.
  void save(std::ostream& stream, std::int32_t byte_order) const override;
  void load(std::istream& stream, std::int32_t byte_order) override;

 private:
  static void check_shape(std::int32_t dimensionality, std::int32_t width, std::int32_t height);

  std::vector<Row> rows_;
  std::string key_;
  std::int32_t dimensionality_ = Single;
  _dimension<int> size_;
};

}  // namespace Orvex
