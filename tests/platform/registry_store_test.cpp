// The per-user store behind the registry stand-ins.
#include "platform/registry_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/user_folders.h"

namespace {

using Orvex::Platform::RegistryStore;
using Orvex::Platform::RegistryValue;

class RegistryStoreTest : public ::testing::Test {
 protected:
  UserFolders::ScopedUserFolders folders_;
};

TEST_F(RegistryStoreTest, LivesInTheUsersConfigurationFolder) {
  EXPECT_EQ(RegistryStore::default_location(), folders_.config_home() + "/orvex/registry");
  const char* old_home = std::getenv("HOME");
  std::string saved_home = old_home ? old_home : "";
  ::unsetenv("XDG_CONFIG_HOME");
  ::setenv("HOME", folders_.root().c_str(), 1);
  EXPECT_EQ(RegistryStore::default_location(), folders_.root() + "/.config/orvex/registry");
  ::setenv("XDG_CONFIG_HOME", "relative/path", 1);  // not absolute: ignored
  EXPECT_EQ(RegistryStore::default_location(), folders_.root() + "/.config/orvex/registry");
  if (old_home) ::setenv("HOME", saved_home.c_str(), 1);
}

TEST_F(RegistryStoreTest, EveryByteOfKeysNamesAndDataSurvives) {
  RegistryStore store(RegistryStore::default_location());
  std::string odd_key = "A\\ \t=%\x01\xff\\K";
  std::string odd_name("n\0m\n", 4);
  RegistryValue value{3, {0, 255, '\n', ' ', '%', '='}};
  ASSERT_EQ(store.set_value(odd_key, odd_name, value), 0u);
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
    out << "orvex registry 1\nV =Software =v notanumber =01\nK\nV\ngarbage\n";
  }
  EXPECT_FALSE(store.value("Software\\X", "v").has_value());
  {
    std::ofstream out(store.file_path(), std::ios::trunc);
    out << "something else entirely\nK =Software\n";
  }
  EXPECT_FALSE(store.key_exists("Software"));
  // A later write replaces the damaged file with a sound one.
  ASSERT_EQ(store.set_value("Software\\X", "v", RegistryValue{3, {7}}), 0u);
  EXPECT_EQ(store.value("Software\\X", "v")->data, std::vector<std::uint8_t>{7});
}

TEST(RegistryStorePaths, ValidPathsHaveNoEmptyComponents) {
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
