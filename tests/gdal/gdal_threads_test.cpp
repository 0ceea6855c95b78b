// Separate datasets on one file, each read by a thread of its own, and large reads decoded on
// the driver's threads (both run under ThreadSanitizer by the tsan preset).
#include <gtest/gtest.h>

#include <cpl_conv.h>
#include <cpl_error.h>

#include <optional>
#include <thread>

#include "decoder/database/parallel_decode.h"
#include "gdal/read_threads.h"
#include "tests/gdal/gdal_fixture.h"

namespace {

// One row of the table below; no expected value means that the text is refused as a thread count.
struct ThreadsCase {
  const char* value;
  std::optional<int> expected;
};

TEST(GdalReadThreads, ParsesACountOrAllCpus) {
  // The answer for all CPUs depends on the machine, so it is computed here under the same cap
  // instead of being written as a number.
  const int all = std::min(Orvex::available_cores(), Orvex::kMaxParallelThreads);
  // The keyword is matched in either case. A count over the limit is lowered to 256, not refused,
  // while zero, negative numbers and digits followed by other text give no count.
  const ThreadsCase cases[] = {{"ALL_CPUS", all},
                               {"all_cpus", all},
                               {"1", 1},
                               {"3", 3},
                               {"100000", 256},
                               {"0", std::nullopt},
                               {"-2", std::nullopt},
                               {"4x", std::nullopt},
                               {"", std::nullopt},
                               {nullptr, std::nullopt}};
  for (const ThreadsCase& c : cases)
    EXPECT_EQ(Orvex::Gdal::parse_read_threads(c.value), c.expected)
        << (c.value ? c.value : "(null)");
}

TEST(GdalReadThreads, TheOpenOptionComesBeforeTheConfigurationOption) {
  const char* const three[] = {"NUM_THREADS=3", nullptr};
  const char* const bogus[] = {"NUM_THREADS=many", nullptr};
  // The configuration option belongs to the whole process, so it is cleared before the first check
  // and again at the end, to keep the value 2 from reaching other tests.
  CPLSetConfigOption("GDAL_NUM_THREADS", nullptr);
  EXPECT_EQ(Orvex::Gdal::read_threads(nullptr), 1);
  CPLSetConfigOption("GDAL_NUM_THREADS", "2");
  EXPECT_EQ(Orvex::Gdal::read_threads(nullptr), 2);
  EXPECT_EQ(Orvex::Gdal::read_threads(three), 3);
  // Clearing the last error first ties the warning checked below to the bogus option. The quiet
  // handler only keeps the message off the output; the error type is still recorded after the
  // handler is popped.
  CPLErrorReset();
  CPLPushErrorHandler(CPLQuietErrorHandler);
  // An unreadable open option falls back to one thread, not to the 2 that the configuration option
  // still holds.
  EXPECT_EQ(Orvex::Gdal::read_threads(bogus), 1);
  CPLPopErrorHandler();
  EXPECT_EQ(CPLGetLastErrorType(), CE_Warning);
  CPLSetConfigOption("GDAL_NUM_THREADS", nullptr);
}

// The option string is a named local because the array holds only a pointer into it, which has to
// stay valid until the open returns. The list ends with a null pointer, as GDAL expects.
GdalTest::Dataset open_on_threads(const std::string& path, const char* threads) {
  const std::string option = std::string("NUM_THREADS=") + threads;
  const char* const options[] = {option.c_str(), nullptr};
  return GdalTest::Dataset(
      GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, options));
}

// Reads of a million pixels or more decode on the threads: every band at once (streamed), one
// band (kept for the next) and a window give the samples of one thread.
TEST(GdalReadThreads, LargeReadsOnThreadsGiveTheSamplesOfOne) {
  GDALRegister_OrvexSID();
  Orvex::TestSupport::ScratchFolder scratch;
  const std::string path = scratch.file("large.sid");
  // 1100 x 1000 is 1,100,000 pixels, just over the million from which reads are decoded on the
  // threads. A smaller picture would leave the threaded path untested.
  constexpr int kWidth = 1100, kHeight = 1000;
  Orvex::TestSupport::write_file(
      path,
      Orvex::TestSupport::encode_picture(
          Orvex::TestSupport::synthetic_picture(kWidth, kHeight, Orvex::PixelModel::kRgb), 4));
  GdalTest::Dataset one = open_on_threads(path, "1");
  GdalTest::Dataset four = open_on_threads(path, "4");
  ASSERT_TRUE(one && four);
  EXPECT_EQ(GdalTest::read_all(*four), GdalTest::read_all(*one));
  // Reads one band into tightly packed bytes: spacings of zero let GDAL use one byte per sample
  // and one width per row.
  auto read = [](GDALDataset& dataset, int band, int x, int y, int width, int height) {
    std::vector<std::uint8_t> samples(static_cast<std::size_t>(width) * height);
    EXPECT_EQ(dataset.GetRasterBand(band)->RasterIO(GF_Read, x, y, width, height, samples.data(),
                                                    width, height, GDT_Byte, 0, 0, nullptr),
              CE_None);
    return samples;
  };
  EXPECT_EQ(read(*four, 2, 0, 0, kWidth, kHeight), read(*one, 2, 0, 0, kWidth, kHeight));
  // The window is off the origin but still has 1050 x 999 = 1,048,950 pixels, enough for the
  // threads. It ends at column 1090 of 1100 and exactly at the last row.
  EXPECT_EQ(read(*four, 3, 40, 1, 1050, 999), read(*one, 3, 40, 1, 1050, 999));
}

TEST(GdalThreads, EightDatasetsReadWindowsInParallel) {
  // Our driver alone: registering all of GDAL's takes GDAL's own locks in an
  // order that ThreadSanitizer reports, although it runs on one thread.
  GDALRegister_OrvexSID();
  Orvex::TestSupport::ScratchFolder scratch;
  const std::string path = scratch.file("shared.sid");
  Orvex::TestSupport::write_file(
      path, Orvex::TestSupport::encode_picture(
                Orvex::TestSupport::synthetic_picture(256, 192, Orvex::PixelModel::kRgb), 3));
  // The reference is read by one thread, and its dataset is closed before the others start.
  // Afterwards the threads only read this vector, so they share it without a lock.
  std::vector<std::uint8_t> expected;
  {
    GdalTest::Dataset dataset = GdalTest::open(path);
    ASSERT_TRUE(dataset);
    expected = GdalTest::read_all(*dataset);
  }
  constexpr int kThreads = 8;
  constexpr int kWindow = 48;
  // The -1 stands for a thread that never finished, so a failed open also fails the final check
  // for 0. Each thread writes only its own element.
  std::vector<int> mismatches(kThreads, -1);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The index is captured by value because the loop goes on changing it. The other locals are
    // captured by reference and outlive the threads, which are joined below.
    threads.emplace_back([&, t] {
      GdalTest::Dataset dataset = GdalTest::open(path);
      if (!dataset) return;
      int wrong = 0;
      std::vector<std::uint8_t> window(kWindow * kWindow * 3);
      for (int i = 0; i < 6; ++i) {
        // The remainder keeps the window inside the picture: x is at most 207, so its last column
        // is at most 255. Thread 7 in round 5 gets x = 388 % 208 = 180 and y = 234 % 144 = 90.
        const int x = (t * 29 + i * 37) % (256 - kWindow);
        const int y = (t * 17 + i * 23) % (192 - kWindow);
        if (dataset->RasterIO(GF_Read, x, y, kWindow, kWindow, window.data(), kWindow, kWindow,
                              GDT_Byte, 3, nullptr, 3, kWindow * 3, 1, nullptr) != CE_None) {
          ++wrong;
          continue;
        }
        for (int r = 0; r < kWindow; ++r) {
          for (int c = 0; c < kWindow * 3; ++c) {
            // Row r of the window is row y + r of the picture. The column x is scaled by 3 with
            // the row, while c already counts samples and is added afterwards. Each differing
            // sample adds one.
            wrong += window[r * kWindow * 3 + c] != expected[((y + r) * 256 + x) * 3 + c];
          }
        }
      }
      mismatches[t] = wrong;
    });
  }
  // All threads must have ended before the counts are read, and a joinable thread object must not
  // be destroyed.
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

}  // namespace
