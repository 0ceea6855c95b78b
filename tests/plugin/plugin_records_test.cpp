// The exports' fixed answers and the records they hand out, through the loaded module.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/win32_files.h"
#include "tests/plugin/loaded_plugin.h"
#include "tests/support/user_folders.h"

namespace {

using PluginTest::LoadedPlugIn;

// The test framework builds a new fixture object for each test, so every test starts with a
// freshly loaded module on which init has not run. Members are destroyed in reverse order: the
// module goes first, while the scratch user folders are still in place.
class PluginRecords : public ::testing::Test {
 protected:
  Orvex::TestSupport::ScopedUserFolders folders_;
  std::unique_ptr<LoadedPlugIn> plugin_ = std::make_unique<LoadedPlugIn>();
};

// Used where a string comparison would stop at the first NUL, to check padding and the bytes
// behind a text. A size of 0 gives true.
bool all_zero(const void* bytes, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  for (std::size_t i = 0; i < size; ++i) {
    if (p[i] != 0) return false;
  }
  return true;
}

// The record can be fetched before init: the call succeeds and hands out a real pointer, only with
// nothing filled in yet.
TEST_F(PluginRecords, PlugInInfoIsAllZeroBeforeInit) {
  PlugInInfo* info = nullptr;
  ASSERT_EQ(plugin_->get_plugin_info(&info), 0);
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(all_zero(info, sizeof *info));
#if defined(__i386__)
  // The formats pointer sits at offset 56 in a 32-bit build and takes 4 bytes, which ends the
  // record at 60.
  EXPECT_EQ(sizeof *info, 60u);
#endif
}

TEST_F(PluginRecords, InitFillsThePlugInAndFormatRecords) {
  HostInitInfo host = PluginTest::host_record();
  ASSERT_EQ(plugin_->init(&host), 0);
  PlugInInfo* info = nullptr;
  ASSERT_EQ(plugin_->get_plugin_info(&info), 0);
  EXPECT_EQ(info->reserved_0, 0);
  EXPECT_EQ(info->host_constant, 100);
  EXPECT_STREQ(info->description, "Orvex MrSID Image Import Library");
  // The text has 32 characters and its NUL is at index 32, so the unused tail starts at 33.
  EXPECT_TRUE(all_zero(info->description + 33, sizeof info->description - 33));
  EXPECT_EQ(info->reserved_48, 0);
  EXPECT_EQ(info->format_count, 1);
  ASSERT_NE(info->formats, nullptr);

  const FormatInfo& format = *info->formats;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&format);
  EXPECT_EQ(format.reserved_0, 0);
  EXPECT_EQ(std::memcmp(&format.format_tag, "SID\0", 4), 0);  // tag 0x00444953, little-endian
  EXPECT_EQ(format.format_tag, 0x00444953u);
  EXPECT_STREQ(format.description, "Orvex MrSID File");
  EXPECT_TRUE(all_zero(format.description + 17, sizeof format.description - 17));
  // Comparing all 8 bytes also proves the padding after the text is zero, which EXPECT_STREQ would
  // not see.
  EXPECT_EQ(std::memcmp(format.extension, "SID\0\0\0\0\0", 8), 0);
  EXPECT_STREQ(format.extension_text, "SID");
  EXPECT_EQ(std::memcmp(format.short_name, "SID\0", 4), 0);
  EXPECT_EQ(format.reserved_64, 0);  // nothing spills out of the short name
  EXPECT_EQ(format.host_flags, 14135255);
  EXPECT_EQ(format.reserved_72, 0);
  EXPECT_EQ(format.reserved_76, 0);
#if defined(__i386__)
  // The host reads these offsets.
  EXPECT_EQ(std::memcmp(bytes + 60, "SID\0", 4), 0);
  EXPECT_TRUE(all_zero(bytes + 64, 4));
  // Puts the little-endian bytes together by hand: 215 + 175 * 256 + 215 * 65536 + 0 = 14135255.
  EXPECT_EQ(bytes[68] | bytes[69] << 8 | bytes[70] << 16 | bytes[71] << 24, 14135255);
  const auto* info_bytes = reinterpret_cast<const std::uint8_t*>(info);
  std::uint32_t format_address = 0;
  std::memcpy(&format_address, info_bytes + 56, 4);
  EXPECT_EQ(format_address, reinterpret_cast<std::uintptr_t>(&format));
#else
  (void)bytes;
#endif
}

// The value 0x1234 is only a marker and is never followed. Once init has run, a refused open sets
// the out pointer to null instead; before init it must stay as the caller left it.
TEST_F(PluginRecords, OpenBeforeInitAnswersMinusOneAndLeavesOutAlone) {
  ImageSource source{};
  PlugInImage* image = reinterpret_cast<PlugInImage*>(0x1234);
  EXPECT_EQ(plugin_->open_image(&source, &image), -1);
  EXPECT_EQ(image, reinterpret_cast<PlugInImage*>(0x1234));
}

// None of these answers needs init. For the three stepwise decode calls a null handle gets the
// same answers as a live image, not the -1 of a stale handle.
TEST_F(PluginRecords, FixedAnswersOfTheOtherExports) {
  EXPECT_EQ(plugin_->close_image(nullptr), 0);
  EXPECT_EQ(plugin_->page_decode_start(nullptr, 7, 9), -4);
  EXPECT_EQ(plugin_->page_decode_step(nullptr, 1), 0);
  EXPECT_EQ(plugin_->page_decode_stop(nullptr), 0);
  // Of the values tried as second argument, 1 and 2 are accepted, while 0 and 3 on either side
  // give -3.
  EXPECT_EQ(plugin_->help(nullptr, 3, 0), -3);
  EXPECT_EQ(plugin_->help(nullptr, 0, 0), -3);
  EXPECT_EQ(plugin_->help(nullptr, 1, 0), 0);
  EXPECT_EQ(plugin_->help(nullptr, 2, 0), 0);
  EXPECT_EQ(plugin_->show_plugin_dialog(nullptr), 0);
  // Null handles and records are refused, never followed.
  ImageInfo info{};
  PageInfo page{};
  PageBitmap bitmap{};
  EXPECT_EQ(plugin_->get_image_info(nullptr, &info), -1);
  EXPECT_EQ(plugin_->get_page_info(nullptr, 0, &page), -1);
  EXPECT_EQ(plugin_->page_decode(nullptr, 0, &bitmap), -1);
  EXPECT_EQ(plugin_->get_plugin_info(nullptr), -1);
}

TEST_F(PluginRecords, OnlyTheTwelveEntryPointsAreExported) {
  // The last name is the mangled deleting destructor of Orvex::Exception, so a C++ symbol is
  // probed as well as the C-style names.
  for (const char* internal : {"DllMain", "GlobalAlloc", "LoadStringA", "RegOpenKeyExA",
                               "InitializeCriticalSection", "_ZN5Orvex9ExceptionD0Ev"}) {
    EXPECT_EQ(plugin_->symbol(internal), nullptr) << internal;
  }
}

TEST(PluginUnload, UnloadingWithoutInitCompletes) {
  EXPECT_TRUE(PluginTest::in_child_process([] {
    LoadedPlugIn plugin;
    EXPECT_TRUE(plugin.unload());
  }));
}

// The pointer fetched after the first init is read again after the second, so the record has to
// stay at its address and be refilled in place. The damage done in between shows that init
// overwrites fields that already hold values.
TEST_F(PluginRecords, InitAgainRebuildsTheRecordsFromScratch) {
  HostInitInfo host = PluginTest::host_record();
  ASSERT_EQ(plugin_->init(&host), 0);
  PlugInInfo* info = nullptr;
  plugin_->get_plugin_info(&info);
  info->format_count = 5;
  std::memset(info->formats->short_name, 'x', 4);
  ASSERT_EQ(plugin_->init(&host), 0);
  EXPECT_EQ(info->format_count, 1);
  EXPECT_EQ(std::memcmp(info->formats->short_name, "SID\0", 4), 0);
}

}  // namespace
