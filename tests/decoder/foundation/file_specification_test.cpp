// Path rules of FileSpecification, and opening the file it names.
#include "decoder/foundation/file_specification.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "decoder/foundation/io_exception.h"
#include "decoder/foundation/typed_stream.h"

namespace Orvex {
namespace {

// Checks how a path is split and rewritten as text, and then how the file it names is opened. Each
// PathCase row gives one path with the results expected from four operations, and PathRules
// applies each change to a fresh copy so that no step affects the next. Separate tests cover the
// marker for an unset path, null texts and copies. OpenTest writes a small real file for the
// stream and handle functions, and the last tests open a path that does not exist.
struct PathCase {
  const char* path;
  const char* file_name;
  const char* with_sdw;           // after set_extension("SDW")
  const char* without_extension;  // path of without_extension()
  const char* with_file_name_b;   // after set_file_name("b.sid")
};

class PathRules : public testing::TestWithParam<PathCase> {};

TEST_P(PathRules, NameExtensionAndFileNameFollowTheLastSeparator) {
  const PathCase& c = GetParam();
  const FileSpecification spec(c.path);
  EXPECT_EQ(spec.file_name(), c.file_name);

  FileSpecification sdw(spec);
  sdw.set_extension("SDW");
  EXPECT_STREQ(sdw.path(), c.with_sdw);

  EXPECT_STREQ(spec.without_extension().path(), c.without_extension);
  FileSpecification removed(spec);
  // A null extension removes the old one, so the result must equal that of without_extension().
  removed.set_extension(nullptr);
  EXPECT_STREQ(removed.path(), c.without_extension);

  FileSpecification renamed(spec);
  renamed.set_file_name("b.sid");
  EXPECT_STREQ(renamed.path(), c.with_file_name_b);
  EXPECT_STREQ(spec.path(), c.path);  // the original is untouched
}

// Both slashes separate, and the last of either kind counts: "C:\x/y\a.sid" has the name "a.sid".
// A folder path lends its own name to the new file, so "/tmp/d.x/" with SDW becomes
// "/tmp/d.x/d.SDW", the ".x" being taken as the extension. Removing the extension from it gives
// "/tmp/d.x/d", but "C:\dir\" has none to remove and stays as it is.
INSTANTIATE_TEST_SUITE_P(
    Paths, PathRules,
    testing::Values(
        PathCase{"C:\\img\\a.sid", "a.sid", "C:\\img\\a.SDW", "C:\\img\\a", "C:\\img\\b.sid"},
        PathCase{"/data/img/a.sid", "a.sid", "/data/img/a.SDW", "/data/img/a", "/data/img/b.sid"},
        PathCase{"images/a.sid", "a.sid", "images/a.SDW", "images/a", "images/b.sid"},
        PathCase{"C:\\x/y\\a.sid", "a.sid", "C:\\x/y\\a.SDW", "C:\\x/y\\a", "C:\\x/y\\b.sid"},
        PathCase{"a.b.sid", "a.b.sid", "a.b.SDW", "a.b", "b.sid"},
        PathCase{"C:\\img\\noext", "noext", "C:\\img\\noext.SDW", "C:\\img\\noext",
                 "C:\\img\\b.sid"},
        // a full stop in a folder name is not an extension of the file
        PathCase{"C:\\v1.2\\noext", "noext", "C:\\v1.2\\noext.SDW", "C:\\v1.2\\noext",
                 "C:\\v1.2\\b.sid"},
        // folder paths: the name is the folder's, but every new name, the
        // extension's too, goes inside the folder
        PathCase{"C:\\dir\\", "dir", "C:\\dir\\dir.SDW", "C:\\dir\\", "C:\\dir\\b.sid"},
        PathCase{"dir\\", "dir", "dir\\dir.SDW", "dir\\", "dir\\b.sid"},
        PathCase{"/tmp/d.x/", "d.x", "/tmp/d.x/d.SDW", "/tmp/d.x/d", "/tmp/d.x/b.sid"},
        PathCase{"", "", ".SDW", "", "b.sid"}, PathCase{"\\", "", "\\.SDW", "\\", "\\b.sid"}));

TEST(FileSpecification, FileNameWithSeveralFullStopsLosesOnlyTheLastPart) {
  FileSpecification spec("a.b.sid");
  spec.set_extension("x");
  EXPECT_STREQ(spec.path(), "a.b.x");
}

TEST(FileSpecification, UninitialisedMarker) {
  const FileSpecification unset;
  EXPECT_TRUE(unset.is_uninitialized());
  EXPECT_EQ(std::string(unset.path()), "///:::\\\\\\UNITIALIZED_FILESPEC");
  EXPECT_EQ(std::string(unset.path()).size(), 29u);
  // The state lies in the path text itself, so a path built from the marker text also counts as
  // unset.
  EXPECT_TRUE(FileSpecification("///:::\\\\\\UNITIALIZED_FILESPEC").is_uninitialized());
  EXPECT_FALSE(FileSpecification("C:\\a.sid").is_uninitialized());

  FileSpecification named;
  // The marker contains separators, but it is not treated as a folder: the new name replaces all
  // of it and does not follow "///:::\\\".
  named.set_file_name("x.sid");
  EXPECT_STREQ(named.path(), "x.sid");
  EXPECT_FALSE(named.is_uninitialized());
}

TEST(FileSpecification, NullTextsCountAsEmpty) {
  const FileSpecification spec(static_cast<const char*>(nullptr));
  EXPECT_STREQ(spec.path(), "");
  FileSpecification renamed("C:\\a.sid");
  // A null name is an empty name, so only the folder part with its separator remains.
  renamed.set_file_name(nullptr);
  EXPECT_STREQ(renamed.path(), "C:\\");
}

TEST(FileSpecification, CopiesOwnTheirPath) {
  FileSpecification original("C:\\a.sid");
  FileSpecification copy(original);
  FileSpecification assigned("x");
  assigned = original;
  original.set_file_name("b.sid");
  EXPECT_STREQ(copy.path(), "C:\\a.sid");
  EXPECT_STREQ(assigned.path(), "C:\\a.sid");
}

class OpenTest : public testing::Test {
 protected:
  // The running test's name is part of the file name, so two tests of this fixture never share a
  // file, even when they run at the same time.
  void SetUp() override {
    const std::string name = std::string("orvex_filespec_") +
                             testing::UnitTest::GetInstance()->current_test_info()->name();
    path_ = std::filesystem::temp_directory_path() / name;
    std::ofstream out(path_, std::ios::binary);
    // The five bytes are 01 02 0D 0A 03. The CR LF pair would be altered by a stream in text mode
    // on platforms that translate line ends, so the file is written in binary mode.
    out.write("\x01\x02\r\n\x03", 5);
  }
  void TearDown() override { std::filesystem::remove(path_); }

  std::filesystem::path path_;
};

// The first four bytes, read most significant first, give 0x01020D0A, which proves that CR LF came
// through unchanged. The next byte is 3, and the read after it meets the end of the file and
// throws.
TEST_F(OpenTest, OpenInputStreamReadsRawBytes) {
  const FileSpecification spec(path_.string());
  auto stream = open_input_stream(spec, std::ios::binary);
  ASSERT_TRUE(stream);
  std::uint32_t value = 0;
  read_uint32(*stream, value, 1, spec.path());
  EXPECT_EQ(value, 0x01020D0Au);
  std::uint8_t last = 0;
  read_uint8(*stream, last, 1);
  EXPECT_EQ(last, 3);
  EXPECT_THROW(read_uint8(*stream, last, 1), IOException);
}

TEST_F(OpenTest, OpenFileReturnsAHandle) {
  std::FILE* file = open_file(FileSpecification(path_.string()), "rb");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(std::fgetc(file), 1);
  // The caller owns the handle and must close it before TearDown removes the file.
  std::fclose(file);
}

TEST(OpenFile, MissingFileGivesNull) {
  EXPECT_EQ(open_file(FileSpecification("/nonexistent/orvex/a.sid"), "rb"), nullptr);
  // A null mode gives a null handle here too.
  EXPECT_EQ(open_file(FileSpecification("/nonexistent/orvex/a.sid"), nullptr), nullptr);
}

TEST(OpenInputStream, MissingFileThrowsAReadIOExceptionNamingThePath) {
  try {
    open_input_stream(FileSpecification("/nonexistent/orvex/a.sid"), std::ios::binary);
    FAIL() << "no exception";
  } catch (const IOException& e) {
    // A failed open is reported with the read kind, 1, and so as "Cannot read file", not with the
    // open kind.
    EXPECT_EQ(e.kind(), 1u);
    EXPECT_STREQ(e.message(),
                 "An I/O problem has occurred. Cannot read file /nonexistent/orvex/a.sid");
  }
}

}  // namespace
}  // namespace Orvex
