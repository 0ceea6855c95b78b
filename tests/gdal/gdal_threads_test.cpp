// Separate datasets on one file, each read by a thread of its own (run under
// ThreadSanitizer by the tsan preset).
#include <gtest/gtest.h>

#include <thread>

#include "tests/gdal/gdal_fixture.h"

namespace {

TEST(GdalThreads, EightDatasetsReadWindowsInParallel) {
  // Our driver alone: registering all of GDAL's takes GDAL's own locks in an
  // order that ThreadSanitizer reports, although it runs on one thread.
  GDALRegister_OrvexSID();
  Orvex::TestSupport::ScratchFolder scratch;
  const std::string path = scratch.file("shared.sid");
  Orvex::TestSupport::write_file(
      path, Orvex::TestSupport::encode_picture(
                Orvex::TestSupport::synthetic_picture(256, 192, Orvex::PixelModel::kRgb), 3));
  std::vector<std::uint8_t> expected;
  {
    GdalTest::Dataset dataset = GdalTest::open(path);
    ASSERT_TRUE(dataset);
    expected = GdalTest::read_all(*dataset);
  }
  constexpr int kThreads = 8;
  constexpr int kWindow = 48;
  std::vector<int> mismatches(kThreads, -1);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      GdalTest::Dataset dataset = GdalTest::open(path);
      if (!dataset) return;
      int wrong = 0;
      std::vector<std::uint8_t> window(kWindow * kWindow * 3);
      for (int i = 0; i < 6; ++i) {
        const int x = (t * 29 + i * 37) % (256 - kWindow);
        const int y = (t * 17 + i * 23) % (192 - kWindow);
        if (dataset->RasterIO(GF_Read, x, y, kWindow, kWindow, window.data(), kWindow, kWindow,
                              GDT_Byte, 3, nullptr, 3, kWindow * 3, 1, nullptr) != CE_None) {
          ++wrong;
          continue;
        }
        for (int r = 0; r < kWindow; ++r) {
          for (int c = 0; c < kWindow * 3; ++c) {
            wrong += window[r * kWindow * 3 + c] != expected[((y + r) * 256 + x) * 3 + c];
          }
        }
      }
      mismatches[t] = wrong;
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

}  // namespace
