// Where a decode that streams its output puts finished strips of rows.
#pragma once

#include <cstdint>

namespace Orvex {

class StripSink {
 public:
  virtual ~StripSink() = default;
  // Rows first_row ... first_row + count - 1 of the decoded region, top row
  // first, row_bytes apart, laid out as the decode's buffer is.
  virtual void write_rows(std::int32_t first_row, const std::uint8_t* rows, std::int32_t count,
                          std::int32_t row_bytes) = 0;
};

}  // namespace Orvex
