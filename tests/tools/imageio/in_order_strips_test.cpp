// Strips from several threads in any order, passed on from the top.
// Built with the image-file library, which the 32-bit build lacks.
#ifdef ORVEX_HAVE_IMAGEIO

#include "tools/imageio/in_order_strips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

namespace Orvex::ImageIO {
namespace {

// Takes strips only in order from row 0 and only from one thread at a time.
class StrictSink : public StripSink {
 public:
  explicit StrictSink(std::int32_t row_bytes) : row_bytes_(row_bytes) {}
  void write_rows(std::int32_t first_row, const std::uint8_t* rows, std::int32_t count,
                  std::int32_t row_bytes) override {
    EXPECT_EQ(inside_.fetch_add(1), 0) << "two threads at once";
    EXPECT_EQ(first_row, static_cast<std::int32_t>(bytes.size()) / row_bytes_);
    EXPECT_EQ(row_bytes, row_bytes_);
    bytes.insert(bytes.end(), rows, rows + std::int64_t{count} * row_bytes);
    if (fail_at_row >= 0 && first_row >= fail_at_row) {
      inside_.fetch_sub(1);
      throw std::runtime_error("disk full");
    }
    inside_.fetch_sub(1);
  }
  std::vector<std::uint8_t> bytes;
  std::int32_t fail_at_row = -1;

 private:
  std::int32_t row_bytes_;
  std::atomic<int> inside_{0};
};

constexpr std::int32_t kRowBytes = 5, kStripRows = 3, kStrips = 200;

// Row r holds bytes of r.
std::vector<std::uint8_t> strip_of(std::int32_t first_row) {
  std::vector<std::uint8_t> rows;
  for (std::int32_t r = first_row; r < first_row + kStripRows; ++r)
    rows.insert(rows.end(), kRowBytes, static_cast<std::uint8_t>(r * 7));
  return rows;
}

// Four threads, each with every fourth run of ten strips, in turn, from the top.
void deliver_from_four_threads(InOrderStrips& in_order) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      std::mt19937 random(static_cast<unsigned>(t));
      for (int run = t; run * 10 < kStrips; run += 4)
        for (int s = run * 10; s < std::min(kStrips, run * 10 + 10); ++s) {
          if (random() % 4 == 0) std::this_thread::yield();
          try {
            const std::vector<std::uint8_t> rows = strip_of(s * kStripRows);
            in_order.write_rows(s * kStripRows, rows.data(), kStripRows, kRowBytes);
          } catch (const std::runtime_error&) {
            return;
          }
        }
    });
  for (std::thread& thread : threads) thread.join();
}

TEST(InOrderStrips, StripsInAnyOrderReachTheSinkFromTheTopOnOneThreadAtATime) {
  StrictSink sink(kRowBytes);
  InOrderStrips in_order(sink);
  deliver_from_four_threads(in_order);
  std::vector<std::uint8_t> expected;
  for (int s = 0; s < kStrips; ++s) {
    const std::vector<std::uint8_t> rows = strip_of(s * kStripRows);
    expected.insert(expected.end(), rows.begin(), rows.end());
  }
  EXPECT_EQ(sink.bytes, expected);
  EXPECT_EQ(in_order.next_row(), kStrips * kStripRows);
  EXPECT_EQ(in_order.kept_bytes(), 0);
  EXPECT_GT(in_order.most_kept_bytes(), 0);
}

TEST(InOrderStrips, TheSinksFailureReachesEveryLaterStrip) {
  StrictSink sink(kRowBytes);
  sink.fail_at_row = 90;
  InOrderStrips in_order(sink);
  deliver_from_four_threads(in_order);
  EXPECT_EQ(in_order.next_row(), 90);
  const std::vector<std::uint8_t> rows = strip_of(0);
  EXPECT_THROW(in_order.write_rows(90, rows.data(), kStripRows, kRowBytes), std::runtime_error);
}

}  // namespace
}  // namespace Orvex::ImageIO

#endif  // ORVEX_HAVE_IMAGEIO
