// Strips that arrive from several threads in any order, passed on from the top.
#pragma once

#include <cstdint>
#include <exception>
#include <map>
#include <mutex>
#include <vector>

#include "decoder/image/strip_sink.h"

namespace Orvex::ImageIO {

// Passes strips on to a sink that takes them in order from row 0 (a PNG
// writer, a pipe). A strip that comes before its turn is copied and kept; the
// thread that passes on the strip above it then passes it on too, so no thread
// waits for another, and the sink is called by one thread at a time. What is
// kept is bounded by how far ahead of the oldest unwritten strip the callers
// decode (ParallelDecodeRequest::bands_ahead). Once the sink has failed, every
// later call throws that failure.
class InOrderStrips : public StripSink {
 public:
  explicit InOrderStrips(StripSink& sink) : sink_(sink) {}

  void write_rows(std::int32_t first_row, const std::uint8_t* rows, std::int32_t count,
                  std::int32_t row_bytes) override;

  // The row that the sink takes next: all rows above it are passed on.
  std::int32_t next_row() const;
  // The bytes of the strips kept now, and the most that were kept at once.
  std::int64_t kept_bytes() const;
  std::int64_t most_kept_bytes() const;

 private:
  struct Kept {
    std::vector<std::uint8_t> rows;
    std::int32_t count;
    std::int32_t row_bytes;
  };

  // Passes on the strip, then the kept ones that follow it; called with the lock held and
  // passing_ set, and returns so.
  void pass_on(std::unique_lock<std::mutex>& lock, std::int32_t first_row, const std::uint8_t* rows,
               std::int32_t count, std::int32_t row_bytes);

  StripSink& sink_;
  mutable std::mutex mutex_;
  std::map<std::int32_t, Kept> kept_;  // by first row
  // Memory of strips passed on, for the next ones kept: each thread's heap would otherwise
  // keep what it once gave a copy.
  std::vector<std::vector<std::uint8_t>> spare_;
  std::int64_t kept_bytes_ = 0;
  std::int64_t most_kept_bytes_ = 0;
  std::int32_t next_row_ = 0;
  bool passing_ = false;  // a thread is passing strips on
  std::exception_ptr failure_;
};

}  // namespace Orvex::ImageIO
