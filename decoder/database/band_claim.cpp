// A streamed band of a parallel decode that another worker may split.
#include "decoder/database/band_claim.h"

#include <algorithm>

namespace Orvex {

BandClaim::BandClaim(const Band& band, std::int32_t strip_rows)
    : band_(band),
      strip_rows_(std::max(strip_rows, 1)),
      end_(band.first_row + band.rows),
      written_(band.first_row) {}

void BandClaim::deliver(StripSink& sink, std::int32_t first, const std::uint8_t* rows,
                        std::int32_t count, std::int32_t row_bytes) {
  std::int32_t n = 0;
  bool cut = false;
  {
    // The rows are claimed before they are written, outside the lock, so that a split meanwhile
    // begins below them.
    std::lock_guard<std::mutex> hold(mutex_);
    n = std::clamp(end_ - first, 0, count);
    written_ = std::max(written_, first + n);
    cut = end_ < band_.first_row + band_.rows && written_ >= end_;
  }
  if (n > 0) sink.write_rows(first, rows, n, row_bytes);
  if (cut) throw BandEnded{};
}

std::int64_t BandClaim::rows_left() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return finished_ ? 0 : std::int64_t{end_} - written_;
}

std::optional<Band> BandClaim::split(std::int64_t least_rows) {
  std::lock_guard<std::mutex> hold(mutex_);
  const std::int64_t left = std::int64_t{end_} - written_;
  if (finished_ || left < std::max<std::int64_t>(least_rows, 2)) return std::nullopt;
  // The first strip boundary of the band at or below the middle of what is left: the band's
  // last strip then ends there, whole.
  const std::int64_t middle = written_ + left / 2;
  const std::int64_t from_first = middle - band_.first_row;
  const std::int64_t at =
      band_.first_row + (from_first + strip_rows_ - 1) / strip_rows_ * strip_rows_;
  if (at <= written_ || at >= end_) return std::nullopt;
  const Band rest{static_cast<std::int32_t>(at), static_cast<std::int32_t>(end_ - at)};
  end_ = static_cast<std::int32_t>(at);
  return rest;
}

void BandClaim::finish() {
  std::lock_guard<std::mutex> hold(mutex_);
  finished_ = true;
}

std::int64_t BandClaim::rows_done() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return std::int64_t{written_} - band_.first_row;
}

}  // namespace Orvex
