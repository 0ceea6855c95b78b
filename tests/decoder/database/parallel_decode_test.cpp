// The parallel decode: bands on worker threads give the bytes of one
// navigator, into memory and into a strip sink; stops, failures and progress.
#include "decoder/database/parallel_decode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include "decoder/color/transformer_registry.h"
#include "decoder/foundation/exception.h"
#include "decoder/foundation/geometry_exception.h"
#include "decoder/foundation/interrupt.h"
#include "decoder/foundation/random_access_file.h"
#include "decoder/mrsid/mrsid_file.h"
#include "plugin/page_decode.h"
#include "tests/support/decode_fixture.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"

namespace {

using Orvex::_rectangle;
using Orvex::PixelModel;
using Orvex::TestSupport::Decoded;
using Orvex::TestSupport::EncodeSettings;

_rectangle rect(int x0, int y0, int w, int h) {
  return _rectangle(x0, y0, 0, x0 + w - 1, y0 + h - 1, 0);
}

using Coded = Orvex::TestSupport::CodedPicture;

Orvex::ParallelDecodeRequest request_for(int level, const _rectangle& view, bool grey, int threads,
                                         int strip_rows) {
  Orvex::ParallelDecodeRequest request;
  request.level = level;
  request.region = view;
  request.layout = page_buffer_layout(grey);
  request.threads = threads;
  request.strip_rows = strip_rows;
  return request;
}

using Orvex::TestSupport::blank_decode;
using Orvex::TestSupport::clear_padding;

Decoded decode_into_memory(const Orvex::CountedPointer<Orvex::MrSIDImage>& image,
                           const Orvex::ParallelDecodeRequest& request, bool grey,
                           std::uint8_t fill) {
  Decoded decoded = blank_decode(request.region, grey, fill);
  Orvex::decode_parallel(image, request, decoded.bytes.data());
  clear_padding(decoded);
  return decoded;
}

// Collects strips from any thread; counts how often each row came.
class CollectingSink : public Orvex::StripSink {
 public:
  CollectingSink(Decoded& into) : into_(into), deliveries(std::size_t(into.height)) {}
  void write_rows(std::int32_t first_row, const std::uint8_t* rows, std::int32_t count,
                  std::int32_t row_bytes) override {
    std::lock_guard<std::mutex> hold(mutex_);
    ASSERT_GE(first_row, 0);
    ASSERT_LE(first_row + count, into_.height);
    ASSERT_EQ(row_bytes, into_.row_bytes);
    std::copy(rows, rows + std::size_t(count) * row_bytes,
              into_.bytes.begin() + std::size_t(first_row) * row_bytes);
    for (int r = first_row; r < first_row + count; ++r) ++deliveries[std::size_t(r)];
  }
  Decoded& into_;
  std::vector<int> deliveries;

 private:
  std::mutex mutex_;
};

struct Case {
  const char* name;
  int width;
  int height;
  PixelModel model;
  std::int32_t open_mode;
  // The workers read through a mapping of the file (the one navigator that
  // gives the expected bytes reads with positioned reads).
  bool mapped = false;
};

class ParallelDecodeTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override { Orvex::register_standard_factories(); }
};

// Levels, views inside and beyond the picture, strip heights that leave
// short bands and more threads than strips: always the bytes of one
// navigator, in memory and through the sink, whatever the database kind.
TEST_P(ParallelDecodeTest, BandsGiveTheBytesOfOneNavigator) {
  const Case& c = GetParam();
  EncodeSettings settings;
  settings.code_block_height = 32;
  settings.big_block_size = 96;
  Coded coded(Orvex::TestSupport::synthetic_picture(c.width, c.height, c.model, 3), settings,
              c.open_mode);
  const bool grey = c.model == PixelModel::kGrey;
  const Orvex::MrSIDFile mapped(Orvex::FileSpecification(coded.path().c_str()), c.open_mode,
                                Orvex::RandomAccessFile::Access::kMapWherePossible);
  const auto& image = c.mapped ? mapped.image() : coded.image();
  for (int level = 0; level <= 2; ++level) {
    const Orvex::_dimension<int> size = coded.image()->size_at_level(level);
    const _rectangle views[] = {rect(0, 0, size.width, size.height),
                                rect(5, 3, size.width / 2 + 1, size.height - 4),
                                rect(-7, -9, size.width + 20, size.height + 30)};
    for (const _rectangle& view : views) {
      for (int strip_rows : {16, 37, 128}) {
        const Decoded expected =
            Orvex::TestSupport::decode_view(coded.image(), level, view, grey, strip_rows, {}, 0x5A);
        for (int threads : {1, 2, 3, 16}) {
          const auto request = request_for(level, view, grey, threads, strip_rows);
          const std::string what = std::string(c.name) + " level " + std::to_string(level) +
                                   " view x0 " + std::to_string(view.x0) + " strips of " +
                                   std::to_string(strip_rows) + ", " + std::to_string(threads) +
                                   " threads";
          EXPECT_EQ(decode_into_memory(image, request, grey, 0x5A), expected) << what;
          // Streamed strips reuse their memory; what the picture does not
          // cover stays as the cleared strip had it.
          Decoded streamed = blank_decode(view, grey, 0);
          CollectingSink sink(streamed);
          Orvex::decode_parallel(image, request, sink);
          clear_padding(streamed);
          const Decoded expected_streamed =
              Orvex::TestSupport::decode_view(coded.image(), level, view, grey, strip_rows, {}, 0);
          EXPECT_EQ(streamed, expected_streamed) << what;
          EXPECT_TRUE(std::all_of(sink.deliveries.begin(), sink.deliveries.end(), [](int n) {
            return n == 1;
          })) << what;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, ParallelDecodeTest,
    ::testing::Values(Case{"colour, gridded", 90, 300, PixelModel::kRgb, 0},
                      Case{"grey, plain database", 61, 257, PixelModel::kGrey, 1},
                      Case{"colour, kept blocks", 40, 200, PixelModel::kRgb, 3},
                      Case{"cmyk", 33, 150, PixelModel::kCmyk, 2},
                      Case{"colour, mapped", 90, 300, PixelModel::kRgb, 0, true},
                      Case{"grey, plain database, mapped", 61, 257, PixelModel::kGrey, 1, true}),
    [](const ::testing::TestParamInfo<Case>& info) { return "case" + std::to_string(info.index); });

// Asks to stop at the stop_at-th query; records the threads it is called on.
class StoppingCallbacks : public Orvex::Orvex_ProcessCallbacks {
 public:
  explicit StoppingCallbacks(int stop_at) : stop_at_(stop_at) {}
  bool interrupted() override {
    threads.push_back(std::this_thread::get_id());
    return ++queries_ == stop_at_;
  }
  std::int32_t progress(float fraction) override {
    threads.push_back(std::this_thread::get_id());
    reports.push_back(fraction);
    return 0;
  }
  std::vector<std::thread::id> threads;
  std::vector<float> reports;

 private:
  int stop_at_;
  int queries_ = 0;
};

class ParallelStopTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Orvex::register_standard_factories();
    // Tall enough that the workers are still busy at the first query.
    coded_ = new Coded(Orvex::TestSupport::synthetic_picture(600, 2400, PixelModel::kRgb, 8));
  }
  static void TearDownTestSuite() {
    delete coded_;
    coded_ = nullptr;
  }
  static Orvex::ParallelDecodeRequest whole(int threads) {
    const Orvex::_dimension<int> size = coded_->image()->size_at_level(0);
    return request_for(0, rect(0, 0, size.width, size.height), false, threads, 128);
  }
  static Coded* coded_;
};

Coded* ParallelStopTest::coded_ = nullptr;

TEST_F(ParallelStopTest, CallbacksAreCalledOnTheCallingThreadAndEndAtOne) {
  auto* callbacks = new StoppingCallbacks(0);
  Orvex::ParallelDecodeRequest request = whole(4);
  request.callbacks.adopt(callbacks);
  Decoded decoded = blank_decode(request.region, false, 0);
  Orvex::decode_parallel(coded_->image(), request, decoded.bytes.data());
  for (std::thread::id id : callbacks->threads) EXPECT_EQ(id, std::this_thread::get_id());
  ASSERT_FALSE(callbacks->reports.empty());
  EXPECT_TRUE(std::is_sorted(callbacks->reports.begin(), callbacks->reports.end()));
  EXPECT_EQ(callbacks->reports.back(), 1.0f);
}

// Holds the first strip until the callbacks have asked to stop, so that the
// stop comes while every worker is in the middle of its band. The workers go
// on only at the next progress report, which the calling thread makes after
// it has passed the stop on: no worker can run ahead of the stop, however the
// threads are scheduled.
class StopAfterFirstStrip : public Orvex::Orvex_ProcessCallbacks, public Orvex::StripSink {
 public:
  bool interrupted() override {
    std::lock_guard<std::mutex> hold(mutex_);
    asked_ = first_strip_came_;
    return asked_;
  }
  std::int32_t progress(float) override {
    std::lock_guard<std::mutex> hold(mutex_);
    if (asked_) {
      released_ = true;
      stopped_.notify_all();
    }
    return 0;
  }
  void write_rows(std::int32_t, const std::uint8_t*, std::int32_t, std::int32_t) override {
    std::unique_lock<std::mutex> hold(mutex_);
    ++strips;
    first_strip_came_ = true;
    stopped_.wait(hold, [this] { return released_; });
  }
  int strips = 0;

 private:
  std::mutex mutex_;
  std::condition_variable stopped_;
  bool first_strip_came_ = false;
  bool asked_ = false;
  bool released_ = false;
};

// Holds the band at the top after its first strip until the other worker, done with its own
// band, has taken rows of the top band's rest and written them (rows above its own first).
class SplitWatchingSink : public Orvex::StripSink {
 public:
  explicit SplitWatchingSink(Decoded& into) : collect(into) {}
  void write_rows(std::int32_t first_row, const std::uint8_t* rows, std::int32_t count,
                  std::int32_t row_bytes) override {
    collect.write_rows(first_row, rows, count, row_bytes);
    std::unique_lock<std::mutex> hold(mutex_);
    const std::thread::id me = std::this_thread::get_id();
    if (first_row == 0) {
      top_ = me;
      taken_.wait_for(hold, std::chrono::seconds(20), [this] { return split_taken; });
      return;
    }
    if (me == top_) return;
    const auto [first, added] = first_rows_.try_emplace(me, first_row);
    if (!added && first_row < first->second) {
      split_taken = true;
      taken_.notify_all();
    }
  }
  CollectingSink collect;
  bool split_taken = false;

 private:
  std::mutex mutex_;
  std::condition_variable taken_;
  std::thread::id top_;
  std::map<std::thread::id, std::int32_t> first_rows_;
};

// With the rolling decode and with a tree per strip.
TEST_F(ParallelStopTest, AWorkerOutOfBandsTakesTheRestOfABandThatLags) {
  for (const bool rolling : {true, false}) {
    Orvex::ParallelDecodeRequest request = whole(2);
    request.least_pixels_to_split = 1;
    request.rolling = rolling;
    Decoded streamed = blank_decode(request.region, false, 0);
    SplitWatchingSink sink(streamed);
    Orvex::decode_parallel(coded_->image(), request, sink);
    EXPECT_TRUE(sink.split_taken) << "rolling " << rolling;
    clear_padding(streamed);
    EXPECT_EQ(streamed, Orvex::TestSupport::decode_view(coded_->image(), 0, request.region, false,
                                                        128, {}, 0))
        << "rolling " << rolling;
    EXPECT_TRUE(std::all_of(sink.collect.deliveries.begin(), sink.collect.deliveries.end(),
                            [](int n) { return n == 1; }))
        << "rolling " << rolling;
  }
}

// Bands no further ahead than the window: with one band of it, each band starts only once the
// one above has finished, so the strips reach the sink from the top, whatever the threads; with
// more, the bytes stay those of one navigator.
TEST_F(ParallelStopTest, BandsAheadKeepTheBandsNearTheirOrder) {
  for (const int ahead : {1, 3}) {
    Orvex::ParallelDecodeRequest request = whole(4);
    request.strip_rows = 64;
    request.bands_per_thread = 3;
    request.bands_ahead = ahead;
    request.least_pixels_to_split = 0;
    Decoded streamed = blank_decode(request.region, false, 0);
    struct InOrderSink : CollectingSink {
      using CollectingSink::CollectingSink;
      void write_rows(std::int32_t first_row, const std::uint8_t* rows, std::int32_t count,
                      std::int32_t row_bytes) override {
        {
          std::lock_guard<std::mutex> hold(order_mutex);
          if (first_row != next_row) out_of_order = true;
          next_row = first_row + count;
        }
        CollectingSink::write_rows(first_row, rows, count, row_bytes);
      }
      std::mutex order_mutex;
      std::int32_t next_row = 0;
      bool out_of_order = false;
    } sink(streamed);
    Orvex::decode_parallel(coded_->image(), request, sink);
    if (ahead == 1) {
      EXPECT_FALSE(sink.out_of_order);
    }
    clear_padding(streamed);
    EXPECT_EQ(streamed,
              Orvex::TestSupport::decode_view(coded_->image(), 0, request.region, false, 64, {}, 0))
        << ahead;
    EXPECT_TRUE(std::all_of(sink.deliveries.begin(), sink.deliveries.end(), [](int n) {
      return n == 1;
    })) << ahead;
  }
}

TEST_F(ParallelStopTest, EachWorkerStartsOnItsOwnThreadOnce) {
  std::mutex mutex;
  std::vector<std::thread::id> starts;
  Orvex::ParallelDecodeRequest request = whole(3);
  request.on_worker_start = [&] {
    std::lock_guard<std::mutex> hold(mutex);
    starts.push_back(std::this_thread::get_id());
  };
  Decoded decoded = blank_decode(request.region, false, 0);
  Orvex::decode_parallel(coded_->image(), request, decoded.bytes.data());
  ASSERT_EQ(starts.size(), 3u);
  std::sort(starts.begin(), starts.end());
  EXPECT_EQ(std::unique(starts.begin(), starts.end()), starts.end());
  EXPECT_EQ(std::find(starts.begin(), starts.end(), std::this_thread::get_id()), starts.end());
}

TEST_F(ParallelStopTest, AStopEndsEveryWorkerAndTheNextDecodeIsWhole) {
  Orvex::ParallelDecodeRequest request = whole(4);
  auto* stopper = new StopAfterFirstStrip;
  request.callbacks.adopt(stopper);
  EXPECT_THROW(Orvex::decode_parallel(coded_->image(), request, *stopper), Orvex::Interrupt);
  // Each worker stops at its next check: at most a strip or two each of 19.
  EXPECT_LT(stopper->strips, 12);
  // The database is free again and every worker's state is gone.
  const Decoded expected =
      Orvex::TestSupport::decode_view(coded_->image(), 0, whole(1).region, false, 128, {}, 0);
  EXPECT_EQ(decode_into_memory(coded_->image(), whole(4), false, 0), expected);
}

TEST_F(ParallelStopTest, AStopAskedForBeforeTheStartDecodesNothing) {
  Orvex::ParallelDecodeRequest request = whole(4);
  auto* callbacks = new StoppingCallbacks(1);
  request.callbacks.adopt(callbacks);
  Decoded stopped = blank_decode(request.region, false, 0x77);
  EXPECT_THROW(Orvex::decode_parallel(coded_->image(), request, stopped.bytes.data()),
               Orvex::Interrupt);
  EXPECT_TRUE(std::all_of(stopped.bytes.begin(), stopped.bytes.end(),
                          [](std::uint8_t b) { return b == 0x77; }));
}

// A sink that fails on the strip that holds row 1280, from whichever worker delivers it.
class FailingSink : public Orvex::StripSink {
 public:
  void write_rows(std::int32_t first_row, const std::uint8_t*, std::int32_t count,
                  std::int32_t) override {
    if (first_row <= 1280 && 1280 < first_row + count) throw std::runtime_error("disk full");
  }
};

TEST_F(ParallelStopTest, AWorkersFailureReachesTheCallerAndStopsTheOthers) {
  FailingSink sink;
  try {
    Orvex::decode_parallel(coded_->image(), whole(3), sink);
    FAIL() << "the sink's failure was lost";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "disk full");
  }
  const Decoded expected =
      Orvex::TestSupport::decode_view(coded_->image(), 0, whole(1).region, false, 128, {}, 0);
  EXPECT_EQ(decode_into_memory(coded_->image(), whole(3), false, 0), expected);
}

// Damaged files: the parallel decode, its bands moved and split, fails where one navigator fails
// and gives its bytes where that one does not.
TEST(ParallelDecodeDamageTest, FailsWhereOneNavigatorFailsAndGivesItsBytesElsewhere) {
  Orvex::register_standard_factories();
  EncodeSettings settings;
  settings.code_block_height = 32;
  settings.big_block_size = 96;
  const std::vector<std::uint8_t> good = Orvex::TestSupport::encode_picture_bytes(
      Orvex::TestSupport::synthetic_picture(120, 640, PixelModel::kRgb, 5), settings);
  Orvex::TestSupport::ScratchFolder scratch;
  std::mt19937 random(7);
  int opened = 0, failed = 0;
  for (int variant = 0; variant < 40; ++variant) {
    std::vector<std::uint8_t> bytes = good;
    const std::size_t header = bytes.size() / 8;
    for (int k = 0; k < 3; ++k)
      bytes[header + random() % (bytes.size() - header)] ^=
          static_cast<std::uint8_t>(1 + random() % 255);
    const std::string path = scratch.file("damaged" + std::to_string(variant) + ".sid");
    Orvex::TestSupport::write_file(path, bytes);
    std::unique_ptr<Orvex::MrSIDFile> file;
    try {
      file = std::make_unique<Orvex::MrSIDFile>(Orvex::FileSpecification(path.c_str()), 0);
    } catch (const Orvex::Exception&) {
      continue;
    }
    ++opened;
    const Orvex::_dimension<int> size = file->image()->size_at_level(0);
    const _rectangle view = rect(0, 0, size.width, size.height);
    std::optional<Decoded> expected;
    try {
      expected = Orvex::TestSupport::decode_view(file->image(), 0, view, false, 16, {}, 0);
    } catch (const Orvex::Exception&) {
    }
    Orvex::ParallelDecodeRequest request = request_for(0, view, false, 3, 16);
    request.least_pixels_to_split = 1;
    Decoded streamed = blank_decode(view, false, 0);
    CollectingSink sink(streamed);
    bool threw = false;
    try {
      Orvex::decode_parallel(file->image(), request, sink);
    } catch (const Orvex::Exception&) {
      threw = true;
    }
    failed += threw;
    EXPECT_EQ(threw, !expected) << "variant " << variant;
    if (threw || !expected) continue;
    clear_padding(streamed);
    EXPECT_EQ(streamed, *expected) << "variant " << variant;
  }
  EXPECT_GT(opened, 20);
  EXPECT_GT(failed, 0);
}

TEST(ParallelDecodeRequestTest, ANegativeRegionIsRefused) {
  Orvex::register_standard_factories();
  Coded coded(Orvex::TestSupport::synthetic_picture(20, 20, PixelModel::kGrey));
  Orvex::ParallelDecodeRequest request = request_for(0, rect(5, 5, 4, 4), true, 2, 128);
  request.region.x1 = 2;
  std::vector<std::uint8_t> memory(1024);
  EXPECT_THROW(Orvex::decode_parallel(coded.image(), request, memory.data()),
               Orvex::GeometryException);
}

}  // namespace
