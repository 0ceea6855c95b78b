// The per-user store behind the registry stand-ins.
#include "platform/registry_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>

#include "tests/support/file_bytes.h"
#include "tests/support/user_folders.h"

namespace {

using Orvex::Platform::RegistryStore;
using Orvex::Platform::RegistryValue;

// Tests the store through its own interface and by putting other content at file_path(). Values
// make the round trip through set_value and value, while hand-written text, FIFOs, folders and
// links show how reading and changing differ on bad input. What cannot be read counts as empty,
// but a change to it fails and leaves the path as it was. The fixture's folders supply the
// configuration home that default_location() builds on, so a store is set up while they are in
// place.
class RegistryStoreTest : public ::testing::Test {
 protected:
  Orvex::TestSupport::ScopedUserFolders folders_;
};

TEST_F(RegistryStoreTest, LivesInTheUsersConfigurationFolder) {
  EXPECT_EQ(RegistryStore::default_location(), folders_.config_home() + "/orvex/registry");
  const char* old_home = std::getenv("HOME");
  // The setenv calls below can overwrite the storage getenv points into, so the old value is
  // copied first.
  std::string saved_home = old_home ? old_home : "";
  ::unsetenv("XDG_CONFIG_HOME");
  ::setenv("HOME", folders_.root().c_str(), 1);
  // With XDG_CONFIG_HOME unset, the location falls back to .config under HOME.
  EXPECT_EQ(RegistryStore::default_location(), folders_.root() + "/.config/orvex/registry");
  ::setenv("XDG_CONFIG_HOME", "relative/path", 1);  // not absolute: ignored
  EXPECT_EQ(RegistryStore::default_location(), folders_.root() + "/.config/orvex/registry");
  if (old_home) ::setenv("HOME", saved_home.c_str(), 1);
}

TEST_F(RegistryStoreTest, EveryByteOfKeysNamesAndDataSurvives) {
  RegistryStore store(RegistryStore::default_location());
  // The backslashes split this into three components: A, a middle one of awkward bytes, and K. The
  // space, = and % matter because the file format itself uses them.
  std::string odd_key = "A\\ \t=%\x01\xff\\K";
  // The explicit length keeps all four bytes; without it the name would end at the NUL and be just
  // "n".
  std::string odd_name("n\0m\n", 4);
  RegistryValue value{3, {0, 255, '\n', ' ', '%', '='}};
  ASSERT_EQ(store.set_value(odd_key, odd_name, value), 0u);
  // Storing the value also made the parent keys, and the lookup ignores case: "a" finds the
  // component written as "A".
  EXPECT_TRUE(store.key_exists("a"));
  EXPECT_TRUE(store.key_exists(RegistryStore::canonical(odd_key)));
  ASSERT_TRUE(store.value(odd_key, odd_name).has_value());
  EXPECT_EQ(*store.value(odd_key, odd_name), value);
  EXPECT_FALSE(store.value(odd_key, "other").has_value());
}

TEST_F(RegistryStoreTest, AForeignOrDamagedFileReadsAsEmpty) {
  RegistryStore store(RegistryStore::default_location());
  ASSERT_EQ(store.set_value("Software\\X", "v", RegistryValue{3, {1}}), 0u);
  {
    std::ofstream out(store.file_path(), std::ios::trunc);
    // The header is right, but each line after it is broken: a type that is no number, K and V
    // without fields, and plain garbage.
    out << "orvex registry 1\nV =Software =v notanumber =01\nK\nV\ngarbage\n";
  }
  EXPECT_FALSE(store.value("Software\\X", "v").has_value());
  {
    std::ofstream out(store.file_path(), std::ios::trunc);
    // Here the K line is well formed and only the header is wrong, so nothing below a foreign
    // header may count.
    out << "something else entirely\nK =Software\n";
  }
  EXPECT_FALSE(store.key_exists("Software"));
}

TEST_F(RegistryStoreTest, CrLfLineEndsAndAByteOrderMarkAreRead) {
  RegistryStore store(RegistryStore::default_location());
  ASSERT_EQ(store.set_value("Software\\Other", "kept", RegistryValue{3, {9}}), 0u);
  // The texts all hold the same value: %5C is an escaped backslash and %09 the single byte 9. They
  // differ in line ends, the byte order mark and one blank line.
  for (const char* text :
       {"orvex registry 1\r\nK =Software\r\nV =Software%5COther =kept 3 =%09\r\n",
        "\xEF\xBB\xBForvex registry 1\nV =Software%5COther =kept 3 =%09\n",
        "\xEF\xBB\xBForvex registry 1\r\n\r\nV =Software%5COther =kept 3 =%09\r\n"}) {
    SCOPED_TRACE(text);
    {
      std::ofstream out(store.file_path(), std::ios::binary | std::ios::trunc);
      out << text;
    }
    ASSERT_TRUE(store.value("Software\\Other", "kept").has_value());
    EXPECT_EQ(store.value("Software\\Other", "kept")->data, std::vector<std::uint8_t>{9});
    // A change keeps every other value.
    ASSERT_EQ(store.set_value("Software\\Mine", "v", RegistryValue{3, {1}}), 0u);
    EXPECT_EQ(store.value("Software\\Other", "kept")->data, std::vector<std::uint8_t>{9});
    EXPECT_EQ(store.value("Software\\Mine", "v")->data, std::vector<std::uint8_t>{1});
  }
}

// What the path holds, byte for byte, or the kind of thing it is.
std::string describe(const std::string& path) {
  // lstat reports a link as a link, and the kinds are sorted out before any read because opening a
  // FIFO would wait for a writer.
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return "missing";
  if (S_ISFIFO(info.st_mode)) return "fifo";
  if (S_ISDIR(info.st_mode)) return "folder";
  if (S_ISLNK(info.st_mode)) return "link";
  return Orvex::TestSupport::read_file(path);
}

TEST_F(RegistryStoreTest, AStoreThatCannotBeReadWholeIsNeverReplaced) {
  RegistryStore store(RegistryStore::default_location());
  const std::string& path = store.file_path();
  ASSERT_EQ(store.set_value("Software\\X", "v", RegistryValue{3, {1}}), 0u);
  std::string sound = Orvex::TestSupport::read_file(path);
  // Newlines pad the sound store to 16,777,217 bytes, one more than 16 << 20, so its size is what
  // is wrong with it.
  std::string too_large = sound + std::string((std::size_t{16} << 20) + 1 - sound.size(), '\n');
  struct Case {
    const char* what;
    // A std::function is needed because the lambdas capture the path and the prepared contents.
    std::function<void()> make;
  };
  const Case cases[] = {
      {"another header", [&] { std::ofstream(path) << "something else\nK =Software\n"; }},
      {"a line not understood",
       [&] { std::ofstream(path) << sound << "V =Software =v notanumber =01\n"; }},
      {"over 16 MiB", [&] { std::ofstream(path, std::ios::binary) << too_large; }},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
      {"a folder", [&] { ASSERT_EQ(::mkdir(path.c_str(), 0700), 0); }},
      {"a link to a sound store",
       [&] {
         // The target is a sound store, so the link itself is the only ground for refusing it.
         std::ofstream(path + ".real") << sound;
         ASSERT_EQ(::symlink((path + ".real").c_str(), path.c_str()), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // mkfifo, mkdir and symlink fail on an existing path, so whatever the previous case left must
    // go first.
    std::filesystem::remove_all(path);
    c.make();
    std::string before = describe(path);
    bool created = false;
    EXPECT_NE(store.create_key("Software\\New", &created), 0u);
    EXPECT_NE(store.set_value("Software\\X", "v", RegistryValue{3, {7}}), 0u);
    EXPECT_EQ(describe(path), before);
    EXPECT_FALSE(store.key_exists("Software\\New"));
  }
}

TEST_F(RegistryStoreTest, AFifoInPlaceOfTheStoreReadsAsEmptyAtOnce) {
  RegistryStore store(RegistryStore::default_location());
  // Nothing has been stored yet, so the store's folder does not exist and mkfifo would fail
  // without it.
  ASSERT_EQ(::mkdir(std::filesystem::path(store.file_path()).parent_path().c_str(), 0700), 0);
  ASSERT_EQ(::mkfifo(store.file_path().c_str(), 0600), 0);
  // The read runs on its own thread so that a blocking open shows up as a timeout.
  auto read = std::async(std::launch::async, [&] { return store.key_exists("Software"); });
  if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // A writer releases the blocked open, so that the test can end.
    int fd = ::open(store.file_path().c_str(), O_WRONLY | O_NONBLOCK);
    // The future's destructor waits for its thread, so the reader has to be released before FAIL
    // leaves the test.
    if (fd >= 0) ::close(fd);
    FAIL() << "reading the store waits for a writer of the FIFO";
  }
  EXPECT_FALSE(read.get());
}

TEST(RegistryStorePaths, ValidPathsHaveNoEmptyComponents) {
  // The empty path names the root. join adds no separator next to an empty side, so its result
  // stays valid.
  EXPECT_TRUE(RegistryStore::valid_key_path(""));
  EXPECT_TRUE(RegistryStore::valid_key_path("Software\\A"));
  EXPECT_FALSE(RegistryStore::valid_key_path("\\Software"));
  EXPECT_FALSE(RegistryStore::valid_key_path("Software\\"));
  EXPECT_FALSE(RegistryStore::valid_key_path("Software\\\\A"));
  EXPECT_EQ(RegistryStore::join("a\\b", "c"), "a\\b\\c");
  EXPECT_EQ(RegistryStore::join("", "c"), "c");
  EXPECT_EQ(RegistryStore::join("a", ""), "a");
}

}  // namespace
