// Opening images through the loaded module: sources, staging, level choice, information.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "encoder/container_writer.h"
#include "platform/win32_files.h"
#include "platform/win32_memory.h"
#include "tests/plugin/loaded_plugin.h"
#include "tests/support/container_fixture.h"
#include "tests/support/decode_fixture.h"
#include "tests/support/file_bytes.h"
#include "tests/support/user_folders.h"

namespace {

using PluginTest::FileSourceRecord;
using PluginTest::LoadedPlugIn;
using PluginTest::StreamSourceRecord;

// A container with a valid header and index; its coded bytes are not a
// picture, which opening never looks at.
std::vector<std::uint8_t> container(std::int32_t width, std::int32_t height, std::int32_t nlev,
                                    std::int32_t bands = 3) {
  return Orvex::write_container(
      Orvex::TestSupport::tiled_container(width, height, nlev, bands, 1 << 16, 1 << 16));
}

class PluginOpen : public ::testing::Test {
 protected:
  void init() {
    HostInitInfo host = PluginTest::host_record();
    ASSERT_EQ(plugin_->init(&host), 0);
  }
  std::string temp_folder() const {
    char buffer[MAX_PATH] = {};
    DWORD length = GetTempPathA(sizeof buffer, buffer);
    return std::string(buffer, length);
  }
  std::string staging_file(const char* name = "sid_temp.tem") const { return temp_folder() + name; }
  std::vector<std::string> staging_folder_entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(temp_folder()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Opens and reports the information; the image stays open in image_.
  std::int32_t open(const ImageSource* source) {
    close();
    return plugin_->open_image(source, &image_);
  }
  ImageInfo info() {
    ImageInfo out{};
    EXPECT_EQ(plugin_->get_image_info(image_, &out), 0);
    return out;
  }
  void close() {
    if (image_) plugin_->close_image(image_);
    image_ = nullptr;
  }
  void TearDown() override { close(); }

  Orvex::TestSupport::ScopedUserFolders folders_;
  std::unique_ptr<LoadedPlugIn> plugin_ = std::make_unique<LoadedPlugIn>();
  PlugInImage* image_ = nullptr;
};

struct LevelCase {
  const char* what;
  std::int32_t width, height, nlev, max_resolution_index;
  std::int32_t expected_width, expected_height;
};

class PluginLevelChoice : public PluginOpen, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(PluginLevelChoice, TheHostSeesTheChosenLevel) {
  const LevelCase& c = GetParam();
  if (c.max_resolution_index != 1) PluginTest::store_max_resolution_index(c.max_resolution_index);
  init();
  Orvex::TestSupport::ScratchFile file(container(c.width, c.height, c.nlev));
  FileSourceRecord source(file.path());
  ASSERT_EQ(open(source.get()), 0);
  ImageInfo image = info();
  EXPECT_EQ(image.width, c.expected_width);
  EXPECT_EQ(image.height, c.expected_height);
  EXPECT_EQ(image.reserved_0, 0);
  EXPECT_EQ(image.format_tag, 0x00444953u);
  EXPECT_EQ(image.bits_per_sample, 8);
  EXPECT_EQ(image.samples_per_pixel, 3);
  EXPECT_EQ(image.page_count, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, PluginLevelChoice,
    ::testing::Values(
        // 188 x 125 twice, 375 x 250, then 750 x 500 reaches 512: level 3.
        LevelCase{"finest level below the limit", 3000, 2000, 4, 1, 375, 250},
        // Level 1 (300 x 300) is below, so full resolution is taken unseen.
        LevelCase{"full resolution past level 1", 600, 600, 3, 1, 600, 600},
        // Even the coarsest level (3125 x 3125) reaches 256: the coarsest.
        LevelCase{"coarsest level reaching the limit", 100000, 100000, 5, 0, 3125, 3125},
        // 512 x 50 at level 2 reaches 512 in its width alone.
        LevelCase{"one dimension reaching the limit", 2048, 200, 3, 1, 256, 25},
        LevelCase{"the largest limit", 3000, 2000, 4, 4, 3000, 2000},
        // Level 2 of 1001 is 250 (250.25 rounded), below 256; level 1 is 501.
        LevelCase{"sizes round half up", 1001, 1001, 2, 0, 250, 250}),
    [](const ::testing::TestParamInfo<LevelCase>& info) {
      std::string name = info.param.what;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

TEST_F(PluginOpen, MaxResolutionFromTheRegistryIsCheckedBeforeUse) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::uint32_t type;
    std::int32_t expected_width;  // 3000 x 2000 with four levels
  };
  const Case cases[] = {
      {"index 2", {2, 0, 0, 0}, 3, 750},
      {"type plays no part", {0, 0, 0, 0}, 4, 188},
      {"index 5 is past the table", {5, 0, 0, 0}, 3, 375},
      {"index -1", {0xFF, 0xFF, 0xFF, 0xFF}, 3, 375},
      {"a value shorter than four bytes", {4, 0}, 3, 375},
      {"a value longer than four bytes", {4, 0, 0, 0, 0}, 3, 375},
  };
  Orvex::TestSupport::ScratchFile file(container(3000, 2000, 4));
  FileSourceRecord source(file.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    close();
    plugin_.reset();  // a fresh module starts at index 1
    plugin_ = std::make_unique<LoadedPlugIn>();
    PluginTest::store_max_resolution(c.bytes, c.type);
    init();
    ASSERT_EQ(open(source.get()), 0);
    EXPECT_EQ(info().width, c.expected_width);
  }
}

// A FIFO in place of the settings store would block a reading open for ever,
// with PlugInLock held; it counts as no store.
TEST_F(PluginOpen, AFifoInPlaceOfTheSettingsStoreNeitherBlocksInitNorCounts) {
  std::string store = folders_.config_home() + "/orvex/registry";
  std::filesystem::create_directories(folders_.config_home() + "/orvex");
  ASSERT_EQ(::mkfifo(store.c_str(), 0600), 0);
  HostInitInfo host = PluginTest::host_record();
  auto init_result = std::async(std::launch::async, [&] { return plugin_->init(&host); });
  if (init_result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    int fd = ::open(store.c_str(), O_WRONLY | O_NONBLOCK);  // releases the blocked open
    if (fd >= 0) ::close(fd);
    FAIL() << "IDP_Init waits for a writer of the FIFO";
  }
  EXPECT_EQ(init_result.get(), 0);
  Orvex::TestSupport::ScratchFile file(container(3000, 2000, 4));
  FileSourceRecord source(file.path());
  ASSERT_EQ(open(source.get()), 0);
  EXPECT_EQ(info().width, 375);  // the default limit
}

// The key is built from the host's names; a name that fills its field has no
// end there, and is not read past the field into whatever follows.
TEST_F(PluginOpen, RegistryNamesMustEndInsideTheirFields) {
  PluginTest::store_max_resolution_index(4);
  Orvex::TestSupport::ScratchFile file(container(3000, 2000, 4));
  FileSourceRecord source(file.path());
  struct Case {
    const char* what;
    HostInitInfo host;
    std::int32_t expected_width;
  };
  HostInitInfo unterminated = PluginTest::host_record();
  std::memset(unterminated.registry_name_2, 'V', sizeof unterminated.registry_name_2);
  const Case cases[] = {
      {"the test key", PluginTest::host_record(), 3000},
      {"another program's key", PluginTest::host_record("Orvex Tests", "Other"), 375},
      {"a name without its NUL", unterminated, 375},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    close();
    plugin_.reset();
    plugin_ = std::make_unique<LoadedPlugIn>();
    HostInitInfo host = c.host;
    ASSERT_EQ(plugin_->init(&host), 0);
    ASSERT_EQ(open(source.get()), 0);
    EXPECT_EQ(info().width, c.expected_width);
  }
  // Without a host record the plug-in still initialises, at the default limit.
  close();
  plugin_.reset();
  plugin_ = std::make_unique<LoadedPlugIn>();
  ASSERT_EQ(plugin_->init(nullptr), 0);
  ASSERT_EQ(open(source.get()), 0);
  EXPECT_EQ(info().width, 375);
}

TEST_F(PluginOpen, SourcesThatAreNoMrSIDImageAnswerMinusSix) {
  init();
  std::vector<std::uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0};
  Orvex::TestSupport::ScratchFile not_mrsid(gif);
  std::vector<std::uint8_t> damaged = {'m', 's', 'i', 'd', 9, 9, 9, 9, 9, 9, 9, 9};
  Orvex::TestSupport::ScratchFile bad_header(damaged);

  FileSourceRecord gif_file(not_mrsid.path());
  image_ = reinterpret_cast<PlugInImage*>(0x1234);
  EXPECT_EQ(plugin_->open_image(gif_file.get(), &image_), -6);
  EXPECT_EQ(image_, nullptr);
  FileSourceRecord damaged_file(bad_header.path());
  EXPECT_EQ(open(damaged_file.get()), -6);
  // The buffer says MrSID, the path names nothing.
  ImageSource missing = *damaged_file.get();
  missing.name = "/no/such/file.sid";
  EXPECT_EQ(open(&missing), -6);
  ImageSource nameless = *damaged_file.get();
  nameless.name = nullptr;
  EXPECT_EQ(open(&nameless), -6);

  StreamSourceRecord gif_stream("gif stream", gif);
  EXPECT_EQ(open(gif_stream.get()), -6);
  StreamSourceRecord damaged_stream("damaged stream", damaged);
  EXPECT_EQ(open(damaged_stream.get()), -6);
  StreamSourceRecord tiny("tiny", {'m', 's', 'i'});
  EXPECT_EQ(open(tiny.get()), -6);
  EXPECT_EQ(tiny.calls(), 0);  // fewer bytes than the magic are not even read
  EXPECT_EQ(open(nullptr), -6);
}

TEST_F(PluginOpen, AStreamIsStagedExactlyAndOnlyOncePerName) {
  init();
  init();  // the staging path is computed afresh, not appended to
  std::vector<std::uint8_t> bytes = container(3000, 2000, 4);
  StreamSourceRecord first("picture.sid", bytes, 1000);
  ASSERT_EQ(open(first.get()), 0);
  EXPECT_GT(first.calls(), 0);
  EXPECT_EQ(info().width, 375);
  EXPECT_EQ(Orvex::TestSupport::read_file_bytes(staging_file()), bytes);
  EXPECT_EQ(staging_folder_entries(), std::vector<std::string>{"sid_temp.tem"});

  // The same name again: neither read nor checked, even with other bytes.
  StreamSourceRecord again("picture.sid", std::vector<std::uint8_t>(bytes.size(), 0), 1000);
  ASSERT_EQ(open(again.get()), 0);
  EXPECT_EQ(again.calls(), 0);
  EXPECT_EQ(info().width, 375);
}

TEST_F(PluginOpen, AFailingOrLyingCallbackStagesNothing) {
  init();
  std::vector<std::uint8_t> bytes = container(3000, 2000, 4);
  StreamSourceRecord failing("broken.sid", bytes, 100);
  failing.fail_after(500);
  EXPECT_EQ(open(failing.get()), -6);
  EXPECT_GT(failing.calls(), 0);
  StreamSourceRecord lying("lying.sid", bytes);
  lying.lie();
  EXPECT_EQ(open(lying.get()), -6);
  EXPECT_TRUE(staging_folder_entries().empty());

  // The staged name is unchanged by a rejected stream.
  StreamSourceRecord good("good.sid", bytes);
  ASSERT_EQ(open(good.get()), 0);
  StreamSourceRecord rejected("other.sid", {'G', 'I', 'F', '8', '9'});
  EXPECT_EQ(open(rejected.get()), -6);
  StreamSourceRecord good_again("good.sid", bytes);
  ASSERT_EQ(open(good_again.get()), 0);
  EXPECT_EQ(good_again.calls(), 0);
}

TEST_F(PluginOpen, AnOpenImageKeepsItsStagedBytes) {
  init();
  std::vector<std::uint8_t> large = container(3000, 2000, 4);
  std::vector<std::uint8_t> small = container(600, 600, 3);
  ASSERT_GT(large.size(), small.size());

  StreamSourceRecord a("a.sid", large);
  PlugInImage* image_a = nullptr;
  ASSERT_EQ(plugin_->open_image(a.get(), &image_a), 0);
  StreamSourceRecord b("b.sid", small);
  PlugInImage* image_b = nullptr;
  ASSERT_EQ(plugin_->open_image(b.get(), &image_b), 0);
  EXPECT_EQ(Orvex::TestSupport::read_file_bytes(staging_file()), large);
  EXPECT_EQ(Orvex::TestSupport::read_file_bytes(staging_file("sid_temp-2.tem")), small);

  // Once a's image is closed its file takes the next stream, cut to its size.
  plugin_->close_image(image_a);
  StreamSourceRecord c("c.sid", small);
  PlugInImage* image_c = nullptr;
  ASSERT_EQ(plugin_->open_image(c.get(), &image_c), 0);
  EXPECT_EQ(Orvex::TestSupport::read_file_bytes(staging_file()), small);
  EXPECT_EQ(staging_folder_entries().size(), 2u);
  ImageInfo out{};
  EXPECT_EQ(plugin_->get_image_info(image_b, &out), 0);
  EXPECT_EQ(out.width, 600);
  plugin_->close_image(image_b);
  plugin_->close_image(image_c);
}

TEST(PluginUnload, UnloadingRemovesEveryStagingFile) {
  EXPECT_TRUE(PluginTest::in_child_process([] {
    Orvex::TestSupport::ScopedUserFolders folders;
    LoadedPlugIn plugin;
    HostInitInfo host = PluginTest::host_record();
    ASSERT_EQ(plugin.init(&host), 0);
    StreamSourceRecord a("a.sid", container(600, 600, 3));
    StreamSourceRecord b("b.sid", container(600, 600, 3));
    PlugInImage* image_a = nullptr;
    PlugInImage* image_b = nullptr;
    ASSERT_EQ(plugin.open_image(a.get(), &image_a), 0);
    ASSERT_EQ(plugin.open_image(b.get(), &image_b), 0);
    plugin.close_image(image_b);
    char buffer[MAX_PATH] = {};
    std::string folder(buffer, GetTempPathA(sizeof buffer, buffer));
    EXPECT_TRUE(Orvex::TestSupport::file_exists(folder + "sid_temp.tem"));
    EXPECT_TRUE(Orvex::TestSupport::file_exists(folder + "sid_temp-2.tem"));
    // An image left open does not keep its file.
    EXPECT_TRUE(plugin.unload());
    EXPECT_TRUE(std::filesystem::is_empty(folder));
  }));
}

// The user's own staging folder in the shared temporary folder.
std::string own_staging_folder(const Orvex::TestSupport::ScopedUserFolders& folders) {
  return folders.tmpdir() + "/orvex-" + std::to_string(::geteuid());
}

// Decodes the open image: the library reads the staged bytes again.
bool decodes(LoadedPlugIn& plugin, PlugInImage* image) {
  PageBitmap bitmap{};
  if (plugin.page_decode(image, 0, &bitmap) != 0 || bitmap.bitmap == nullptr) return false;
  GlobalFree(bitmap.bitmap);
  return true;
}

std::vector<std::uint8_t> small_picture() {
  return Orvex::TestSupport::encode_picture(
      Orvex::TestSupport::synthetic_picture(40, 30, Orvex::PixelModel::kRgb), 1);
}

// Whoever owns the temporary folder can replace the user's folder by a link
// once IDP_Init has checked it; the staged bytes still go to the folder that
// was checked, and the library reads them from there.
TEST_F(PluginOpen, AStagingFolderSwappedForALinkAfterInitIsNotFollowed) {
  init();
  std::string own = own_staging_folder(folders_);
  std::string elsewhere = folders_.root() + "/elsewhere";
  std::filesystem::create_directory(elsewhere);
  ASSERT_EQ(::rename(own.c_str(), (own + ".checked").c_str()), 0);
  ASSERT_EQ(::symlink(elsewhere.c_str(), own.c_str()), 0);

  StreamSourceRecord stream("swapped.sid", small_picture());
  ASSERT_EQ(open(stream.get()), 0);
  EXPECT_TRUE(decodes(*plugin_, image_));
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
  EXPECT_EQ(Orvex::TestSupport::read_file_bytes(own + ".checked/sid_temp.tem"), small_picture());
}

struct PlantedFolder {
  const char* what;
  void (*plant)(const std::string& own, const std::string& root);
};

class PluginStagingFallback : public PluginOpen,
                              public ::testing::WithParamInterface<PlantedFolder> {};

// Another user may make the folder's name first; it is never used, and a
// fresh private folder beside it serves instead, removed again at unload.
TEST_P(PluginStagingFallback, AFolderThatCannotBeUsedGivesWayToAFreshOne) {
  std::string own = own_staging_folder(folders_);
  GetParam().plant(own, folders_.root());
  Orvex::TestSupport::ScopedVariable no_runtime_folder("XDG_RUNTIME_DIR", std::nullopt);
  auto entries = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folders_.tmpdir()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  std::vector<std::string> before = entries();
  init();  // makes the fresh folder
  StreamSourceRecord stream("planted.sid", small_picture());
  EXPECT_EQ(open(stream.get()), 0);
  EXPECT_TRUE(decodes(*plugin_, image_));
  std::vector<std::string> during = entries();
  ASSERT_EQ(during.size(), before.size() + 1);
  std::string fresh;
  std::set_difference(during.begin(), during.end(), before.begin(), before.end(), &fresh);
  std::string fresh_folder = folders_.tmpdir() + "/" + fresh;
  EXPECT_EQ(fresh.rfind("orvex-" + std::to_string(::geteuid()) + "-", 0), 0u) << fresh;
  EXPECT_EQ(std::filesystem::status(fresh_folder).permissions(), std::filesystem::perms::owner_all);
  EXPECT_EQ(Orvex::TestSupport::read_file_bytes(fresh_folder + "/sid_temp.tem"), small_picture());
  close();
  EXPECT_TRUE(plugin_->unload());
  EXPECT_EQ(entries(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Planted, PluginStagingFallback,
    ::testing::Values(
        PlantedFolder{"OpenToOthers",
                      [](const std::string& own, const std::string&) {
                        std::filesystem::create_directory(own);
                        std::filesystem::permissions(own, std::filesystem::perms::all);
                      }},
        PlantedFolder{"AFile", [](const std::string& own,
                                  const std::string&) { std::ofstream(own) << "not a folder"; }},
        PlantedFolder{"ALink",
                      [](const std::string& own, const std::string& root) {
                        std::filesystem::create_directory(root + "/target");
                        std::filesystem::permissions(root + "/target",
                                                     std::filesystem::perms::owner_all);
                        std::filesystem::create_directory_symlink(root + "/target", own);
                      }}),
    [](const ::testing::TestParamInfo<PlantedFolder>& info) { return info.param.what; });

TEST_F(PluginOpen, WithoutTheOwnFolderTheRuntimeFolderServes) {
  std::string own = own_staging_folder(folders_);
  std::filesystem::create_directory(own);
  std::filesystem::permissions(own, std::filesystem::perms::all);
  std::string runtime = folders_.root() + "/run";
  std::filesystem::create_directory(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  Orvex::TestSupport::ScopedVariable runtime_folder("XDG_RUNTIME_DIR", runtime);
  init();
  StreamSourceRecord stream("runtime.sid", small_picture());
  EXPECT_EQ(open(stream.get()), 0);
  EXPECT_EQ(Orvex::TestSupport::read_file_bytes(runtime + "/orvex/sid_temp.tem"), small_picture());
  EXPECT_TRUE(std::filesystem::is_empty(own));
}

TEST_F(PluginOpen, NamesLongerThanTheirBuffersAreRefused) {
  init();
  std::vector<std::uint8_t> bytes = container(600, 600, 3);
  StreamSourceRecord fits(std::string(259, 'n'), bytes);
  EXPECT_EQ(open(fits.get()), 0);
  StreamSourceRecord too_long(std::string(260, 'n'), bytes);
  EXPECT_EQ(open(too_long.get()), -6);
  EXPECT_EQ(too_long.calls(), 0);
  StreamSourceRecord empty("", bytes);
  EXPECT_EQ(open(empty.get()), -6);
}

TEST_F(PluginOpen, AStagingFolderTooDeepForItsBufferRefusesStreams) {
  // Made first: the scratch file lives in the temporary folder too.
  Orvex::TestSupport::ScratchFile file(container(600, 600, 3));
  std::string deep = folders_.tmpdir();
  while (deep.size() < MAX_PATH) deep += "/deeper";
  std::filesystem::create_directories(deep);
  ::setenv("TMPDIR", deep.c_str(), 1);
  init();
  StreamSourceRecord stream("deep.sid", container(600, 600, 3));
  EXPECT_EQ(open(stream.get()), -6);
  // File sources need no staging.
  FileSourceRecord source(file.path());
  EXPECT_EQ(open(source.get()), 0);
}

// Hosts with a bug hand back handles that are stale or were never theirs:
// they are refused and never followed.
TEST_F(PluginOpen, HandlesThatAreNotLiveImagesAreRefusedAndNeverFollowed) {
  init();
  Orvex::TestSupport::ScratchFile file(container(600, 600, 3));
  FileSourceRecord source(file.path());
  PlugInImage* closed = nullptr;
  ASSERT_EQ(plugin_->open_image(source.get(), &closed), 0);
  ASSERT_EQ(open(source.get()), 0);  // a live image beside the stale handle
  ASSERT_EQ(plugin_->close_image(closed), 0);
  // Bytes that are no object at all: following them would crash.
  alignas(PlugInImage) unsigned char forged_bytes[64];
  std::memset(forged_bytes, 0xA5, sizeof forged_bytes);
  auto* forged = reinterpret_cast<PlugInImage*>(forged_bytes);
  for (PlugInImage* handle : {closed, forged}) {
    ImageInfo image_info{};
    PageInfo page{};
    PageBitmap bitmap{};
    EXPECT_EQ(plugin_->get_image_info(handle, &image_info), -1);
    EXPECT_EQ(plugin_->get_page_info(handle, 0, &page), -1);
    EXPECT_EQ(plugin_->page_decode(handle, 0, &bitmap), -1);
    EXPECT_EQ(bitmap.bitmap, nullptr);
    EXPECT_EQ(plugin_->page_decode_start(handle, 0, 0), -1);
    EXPECT_EQ(plugin_->page_decode_step(handle, 0), -1);
    EXPECT_EQ(plugin_->page_decode_stop(handle), -1);
    EXPECT_EQ(plugin_->close_image(handle), 0);  // ignored
  }
  // The live image is untouched by all of it.
  EXPECT_EQ(info().width, 600);
  EXPECT_EQ(plugin_->page_decode_start(image_, 0, 0), -4);
  EXPECT_EQ(plugin_->page_decode_step(image_, 0), 0);
  EXPECT_EQ(plugin_->page_decode_stop(image_), 0);
}

TEST_F(PluginOpen, PageInfoHasOnePage) {
  init();
  Orvex::TestSupport::ScratchFile file(container(3000, 2000, 4));
  FileSourceRecord source(file.path());
  ASSERT_EQ(open(source.get()), 0);
  PageInfo page;
  std::memset(&page, 0x55, sizeof page);
  EXPECT_EQ(plugin_->get_page_info(image_, 1, &page), -9);
  EXPECT_EQ(page.width, 0x55555555);  // nothing written
  EXPECT_EQ(plugin_->get_page_info(image_, 0, &page), 0);
  EXPECT_EQ(page.reserved_0, 0);
  EXPECT_EQ(page.width, 375);
  EXPECT_EQ(page.height, 250);
  EXPECT_EQ(page.bits_per_sample, 8);
  EXPECT_EQ(page.samples_per_pixel, 3);
  for (std::uint8_t byte : page.reserved) EXPECT_EQ(byte, 0);
  EXPECT_EQ(plugin_->page_decode_start(image_, 0, 0), -4);
  EXPECT_EQ(plugin_->page_decode_step(image_, 0), 0);
  EXPECT_EQ(plugin_->page_decode_stop(image_), 0);
}

}  // namespace
