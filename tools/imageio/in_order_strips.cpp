// Strips kept until the strips above them are passed on.
#include "tools/imageio/in_order_strips.h"

#include <algorithm>
#include <utility>

namespace Orvex::ImageIO {

void InOrderStrips::write_rows(std::int32_t first_row, const std::uint8_t* rows, std::int32_t count,
                               std::int32_t row_bytes) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (failure_) std::rethrow_exception(failure_);
  if (passing_ || first_row != next_row_) {
    // The thread passing strips on takes this one when its turn comes.
    Kept kept{{}, count, row_bytes};
    if (!spare_.empty()) {
      kept.rows = std::move(spare_.back());
      spare_.pop_back();
    }
    // Copies whole strides, so the caller's buffer must hold count * row_bytes bytes, any padding
    // after the last row included.
    kept.rows.assign(rows, rows + std::int64_t{count} * row_bytes);
    kept_bytes_ += static_cast<std::int64_t>(kept.rows.size());
    most_kept_bytes_ = std::max(most_kept_bytes_, kept_bytes_);
    kept_.emplace(first_row, std::move(kept));
    return;
  }
  passing_ = true;
  pass_on(lock, first_row, rows, count, row_bytes);
  passing_ = false;
}

// For example, with strips of 8 rows and those at 8 and 24 kept, the arrival of row 0 passes on 0,
// then 8, and stops with next_row_ at 16; the strip at 24 stays until 16 comes.
void InOrderStrips::pass_on(std::unique_lock<std::mutex>& lock, std::int32_t first_row,
                            const std::uint8_t* rows, std::int32_t count, std::int32_t row_bytes) {
  Kept taken;
  for (;;) {
    // The sink runs unlocked so that other threads can leave their strips meanwhile; passing_
    // keeps them out of the sink.
    lock.unlock();
    try {
      sink_.write_rows(first_row, rows, count, row_bytes);
    } catch (...) {
      lock.lock();
      failure_ = std::current_exception();
      // Cleared here because the throw skips the reset in write_rows.
      passing_ = false;
      throw;
    }
    lock.lock();
    next_row_ = first_row + count;
    if (!taken.rows.empty()) spare_.push_back(std::move(taken.rows));
    const auto next = kept_.find(next_row_);
    // The lock stays held from this lookup until write_rows clears passing_, so no strip can be
    // kept in between and left behind.
    if (next == kept_.end()) return;
    taken = std::move(next->second);
    kept_.erase(next);
    kept_bytes_ -= static_cast<std::int64_t>(taken.rows.size());
    first_row = next_row_;
    rows = taken.rows.data();
    count = taken.count;
    row_bytes = taken.row_bytes;
  }
}

std::int32_t InOrderStrips::next_row() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return next_row_;
}

std::int64_t InOrderStrips::kept_bytes() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return kept_bytes_;
}

std::int64_t InOrderStrips::most_kept_bytes() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return most_kept_bytes_;
}

}  // namespace Orvex::ImageIO
