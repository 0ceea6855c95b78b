// A host that calls the exports from eight threads at once: four decode file
// and stream sources from open to close, while the others initialise again,
// read the description records, ask for help and run the settings dialog.
// It is the test that the tsan preset runs under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop/desktop_script.h"
#include "platform/desktop/win32_dialog.h"
#include "platform/win32_memory.h"
#include "tests/plugin/loaded_plugin.h"
#include "tests/support/container_fixture.h"
#include "tests/support/decode_fixture.h"
#include "tests/support/user_folders.h"

namespace {

using Orvex::Platform::DesktopScript;
using Orvex::Platform::UserAction;
using PluginTest::FileSourceRecord;
using PluginTest::LoadedPlugIn;
using PluginTest::StreamSourceRecord;

constexpr int kDecodesPerThread = 6;
constexpr int kDecodingThreads = 4;
constexpr int kResolutionComboBox = 1000;

// The bitmap of a decode, taken over from the host's side; empty on failure.
std::vector<std::uint8_t> decode_bitmap(const LoadedPlugIn& plugin, const ImageSource* source) {
  PlugInImage* image = nullptr;
  if (plugin.open_image(source, &image) != 0) return {};
  std::vector<std::uint8_t> bytes;
  ImageInfo info{};
  PageInfo page{};
  PageBitmap bitmap{};
  if (plugin.get_image_info(image, &info) == 0 && plugin.get_page_info(image, 0, &page) == 0 &&
      page.width == info.width && plugin.page_decode(image, 0, &bitmap) == 0) {
    const auto* block = static_cast<const std::uint8_t*>(GlobalLock(bitmap.bitmap));
    bytes.assign(block, block + GlobalSize(bitmap.bitmap));
    GlobalUnlock(bitmap.bitmap);
    GlobalFree(bitmap.bitmap);
  }
  plugin.close_image(image);
  return bytes;
}

// What a host reads from the record the plug-in hands out, at any moment.
void expect_final_records(const LoadedPlugIn& plugin) {
  PlugInInfo* info = nullptr;
  ASSERT_EQ(plugin.get_plugin_info(&info), 0);
  PlugInInfo copy;
  std::memcpy(&copy, info, sizeof copy);
  EXPECT_EQ(copy.host_constant, 100);
  EXPECT_STREQ(copy.description, "Orvex MrSID Image Import Library");
  ASSERT_EQ(copy.format_count, 1);
  ASSERT_NE(copy.formats, nullptr);
  EXPECT_EQ(copy.formats->format_tag, kSidFormatTag);
  EXPECT_STREQ(copy.formats->description, "Orvex MrSID File");
}

class PluginThreads : public ::testing::Test {
 protected:
  PluginThreads() { DesktopScript::reset(); }
  ~PluginThreads() override { DesktopScript::reset(); }

  Orvex::TestSupport::ScopedUserFolders folders_;
  std::unique_ptr<LoadedPlugIn> plugin_ = std::make_unique<LoadedPlugIn>();
};

TEST_F(PluginThreads, EightThreadsOfAHostDecodeCorrectlyWhileOthersInitHelpAndSet) {
  HostInitInfo host = PluginTest::host_record();
  ASSERT_EQ(plugin_->init(&host), 0);
  // 200 x 150 with two levels: the 512 limit takes full size.
  std::vector<std::uint8_t> bytes = Orvex::TestSupport::encode_picture(
      Orvex::TestSupport::synthetic_picture(200, 150, Orvex::PixelModel::kRgb), 2);
  Orvex::TestSupport::ScratchFile file(bytes);
  FileSourceRecord file_source(file.path());
  const std::vector<std::uint8_t> expected = decode_bitmap(*plugin_, file_source.get());
  ASSERT_FALSE(expected.empty());

  std::atomic<int> decoders_running{kDecodingThreads};
  std::atomic<int> good_decodes{0};
  auto until_decoders_end = [&](auto step) {
    // Each side thread runs at least a few times, and as long as decodes run.
    for (int round = 0; round < 3 || decoders_running.load() > 0; ++round) step();
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kDecodingThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kDecodesPerThread; ++i) {
        // Files and streams, and streams of two names that threads share.
        std::vector<std::uint8_t> bitmap;
        if ((t + i) % 2 == 0) {
          bitmap = decode_bitmap(*plugin_, file_source.get());
        } else {
          StreamSourceRecord stream("stream-" + std::to_string(i % 2), bytes, 777);
          bitmap = decode_bitmap(*plugin_, stream.get());
        }
        EXPECT_EQ(bitmap, expected) << "thread " << t << ", decode " << i;
        if (bitmap == expected) ++good_decodes;
      }
      --decoders_running;
    });
  }
  threads.emplace_back([&] {
    until_decoders_end([&] {
      HostInitInfo again = PluginTest::host_record();
      EXPECT_EQ(plugin_->init(&again), 0);
      expect_final_records(*plugin_);
    });
  });
  threads.emplace_back([&] { until_decoders_end([&] { expect_final_records(*plugin_); }); });
  threads.emplace_back([&] {
    until_decoders_end([&] {
      EXPECT_EQ(plugin_->help(nullptr, 1, 0), 0);
      EXPECT_EQ(plugin_->help(nullptr, 2, 0), 0);
      EXPECT_EQ(plugin_->help(nullptr, 3, 0), -3);
    });
  });
  threads.emplace_back([&] {
    until_decoders_end([&] {
      // OK on the entry already chosen: the store is written, the level of
      // the decodes stays.
      DesktopScript::set_user_actions(
          {UserAction::select(kResolutionComboBox, 1), UserAction::press(IDOK)});
      EXPECT_EQ(plugin_->show_plugin_dialog(nullptr), 0);
    });
  });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(good_decodes.load(), kDecodingThreads * kDecodesPerThread);
}

}  // namespace
