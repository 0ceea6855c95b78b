// A band of a parallel decode streamed to a sink, which a worker that has run out of bands may
// split: it takes the rows below a strip boundary near the middle of what remains, and the band
// then stops there. The bands of an even cut finish tens of milliseconds apart on a loaded
// machine; splitting lets the workers that finish first take over the rest.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

#include "decoder/database/band_cut.h"
#include "decoder/image/strip_sink.h"

namespace Orvex {

// Thrown by a claim's sink once the band has delivered the rows left to it: its decode ends there.
struct BandEnded {};

class BandClaim {
 public:
  // band: rows of the region; strip_rows: the height of its strips from its first row.
  BandClaim(const Band& band, std::int32_t strip_rows);
  BandClaim(const BandClaim&) = delete;
  BandClaim& operator=(const BandClaim&) = delete;

  const Band& band() const { return band_; }

  // Passes rows first .. first + count - 1 of the region to sink, those before the claim's end
  // only (rows being written are the band's: no split takes them). Throws BandEnded once a split
  // has ended the band and its rows are all written.
  void deliver(StripSink& sink, std::int32_t first, const std::uint8_t* rows, std::int32_t count,
               std::int32_t row_bytes);
  // The rows not yet written (none once finished).
  std::int64_t rows_left() const;
  // Splits off the rows from the first strip boundary at or below the middle of those not yet
  // written, when at least least_rows are left and the boundary lies inside them: the band
  // they form, which the caller decodes.
  std::optional<Band> split(std::int64_t least_rows);
  // No more rows to write or split (its decode has returned).
  void finish();
  // Rows written or being written.
  std::int64_t rows_done() const;

 private:
  const Band band_;
  const std::int32_t strip_rows_;
  mutable std::mutex mutex_;
  std::int32_t end_;      // one past the last row the band may write
  std::int32_t written_;  // one past the last row written or being written
  bool finished_ = false;
};

}  // namespace Orvex
