// Staging files of the Windows module: locked against other writers while
// in use, never written through another name of someone else's file, gone
// once the module unloads.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "encoder/container_writer.h"
#include "tests/plugin/loaded_plugin.h"
#include "tests/support/container_fixture.h"
#include "tests/support/file_bytes.h"
#include "tests/support/user_folders.h"

namespace {

using PluginTest::LoadedPlugIn;
using PluginTest::StreamSourceRecord;

// A block size of 65536 exceeds any subband of a 600 x 600 picture, so each of the 10 subbands (3
// * 3 + 1) gets one block with one code block per band. The same bytes come back on every call,
// which lets tests compare a staged file with a fresh call.
std::vector<std::uint8_t> container() {
  return Orvex::write_container(
      Orvex::TestSupport::tiled_container(600, 600, 3, 3, 1 << 16, 1 << 16));
}

// GetTempPathA ends its path with a backslash, so callers append a file name directly.
std::string temp_folder() {
  char buffer[MAX_PATH] = {};
  DWORD length = GetTempPathA(sizeof buffer, buffer);
  return std::string(buffer, length);
}

class WindowsStaging : public ::testing::Test {
 protected:
  // A failed assertion here keeps the test body from running, so no test opens an image on a
  // module that refused init.
  void SetUp() override {
    HostInitInfo host = PluginTest::host_record();
    ASSERT_EQ(plugin_->init(&host), 0);
  }

  // Declared before plugin_, so the folders are set up before the module object is made and go
  // away only after it is destroyed.
  Orvex::TestSupport::ScopedUserFolders folders_;
  std::unique_ptr<LoadedPlugIn> plugin_ = std::make_unique<LoadedPlugIn>();
};

TEST_F(WindowsStaging, AStagedFileRefusesOtherWritersButNotReaders) {
  StreamSourceRecord stream("a.sid", container());
  PlugInImage* image = nullptr;
  ASSERT_EQ(plugin_->open_image(stream.get(), &image), 0);
  std::string path = temp_folder() + "sid_temp.tem";
  // Sharing both reading and writing keeps this open from failing merely because the module itself
  // reads or writes the file.
  HANDLE writer = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
  // OPEN_EXISTING also yields an invalid handle when the file is missing, so the error code is
  // what shows that it exists and is locked.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
  // Read by path with the C run-time's sharing, as the library reads it.
  EXPECT_EQ(Orvex::TestSupport::read_file_bytes(path), container());
  plugin_->close_image(image);
}

TEST_F(WindowsStaging, ANameThatIsAnotherFilesHardLinkIsNotWritten) {
  std::string other = folders_.root() + "\\someone_else.bin";
  { std::ofstream(other, std::ios::binary) << "not yours"; }
  std::string planted = temp_folder() + "sid_temp.tem";
  // Both names now lead to the same data, so a write through the planted name would change what
  // other reads back. Hard links work only within one volume, and the call fails if the planted
  // name already exists.
  ASSERT_TRUE(CreateHardLinkA(planted.c_str(), other.c_str(), nullptr));
  StreamSourceRecord stream("a.sid", container());
  PlugInImage* image = nullptr;
  ASSERT_EQ(plugin_->open_image(stream.get(), &image), 0);
  EXPECT_EQ(Orvex::TestSupport::read_file(other), "not yours");
  // With the first name taken, the staged copy is expected under the next one, marked -2.
  EXPECT_EQ(Orvex::TestSupport::read_file_bytes(temp_folder() + "sid_temp-2.tem"), container());
  plugin_->close_image(image);
}

TEST_F(WindowsStaging, UnloadingRemovesTheStagingFilesOfOpenImages) {
  StreamSourceRecord a("a.sid", container());
  StreamSourceRecord b("b.sid", container());
  PlugInImage* image_a = nullptr;
  PlugInImage* image_b = nullptr;
  ASSERT_EQ(plugin_->open_image(a.get(), &image_a), 0);
  ASSERT_EQ(plugin_->open_image(b.get(), &image_b), 0);
  std::string folder = temp_folder();
  // Without these two checks, the ones after unload would also pass if nothing had been staged.
  EXPECT_TRUE(Orvex::TestSupport::file_exists(folder + "sid_temp.tem"));
  EXPECT_TRUE(Orvex::TestSupport::file_exists(folder + "sid_temp-2.tem"));
  // Neither image is closed first, so removal has to come from the unload itself. Both pointers
  // are useless afterwards.
  EXPECT_TRUE(plugin_->unload());
  EXPECT_FALSE(Orvex::TestSupport::file_exists(folder + "sid_temp.tem"));
  EXPECT_FALSE(Orvex::TestSupport::file_exists(folder + "sid_temp-2.tem"));
}

}  // namespace
