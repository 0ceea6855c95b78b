// Reads of a random-access file, mapped and with positioned reads: the same
// bytes, the same refusals, and reads from several threads at once.
#include "decoder/foundation/random_access_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <thread>
#include <vector>

#include "decoder/foundation/io_exception.h"
#include "tests/support/container_fixture.h"

namespace {

using Access = Orvex::RandomAccessFile::Access;

// Gives the scratch files a pattern that exposes misplaced reads. i * 7 alone would repeat every
// 256 bytes, because 7 * 256 is 0 modulo 256; adding i / 256 shifts each block, so byte 0 is 0 and
// byte 256 is 1. The tests compare what the file returns with these same bytes.
std::vector<std::uint8_t> numbered_bytes(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
  return bytes;
}

// Runs each TEST_P once per access, so both ways of reading must give the same bytes and the same
// refusals.
class RandomAccessFileTest : public ::testing::TestWithParam<Access> {};

TEST_P(RandomAccessFileTest, ReadsEveryRangeOfTheFile) {
  const std::vector<std::uint8_t> bytes = numbered_bytes(10000);
  Orvex::TestSupport::ScratchFile scratch(bytes);
  const Orvex::RandomAccessFile file(Orvex::FileSpecification(scratch.path().c_str()), GetParam());
  EXPECT_EQ(file.size(), bytes.size());
  EXPECT_EQ(file.mapped(), GetParam() == Access::kMapWherePossible);
  std::vector<std::uint8_t> scratch_bytes;
  // The whole file, its first and last byte, then 4095 to 8192 inclusive, which crosses the 4 KiB
  // marks at 4096 and 8192. The empty ranges show that size 0 is allowed inside the file and
  // exactly at its end.
  const struct {
    std::uint64_t offset, size;
  } ranges[] = {{0, 10000}, {0, 1}, {9999, 1}, {4095, 4098}, {10000, 0}, {1234, 0}};
  for (const auto& r : ranges) {
    const std::span<const std::uint8_t> got = file.read(r.offset, r.size, scratch_bytes);
    EXPECT_EQ(
        std::vector<std::uint8_t>(got.begin(), got.end()),
        std::vector<std::uint8_t>(bytes.begin() + r.offset, bytes.begin() + r.offset + r.size))
        << r.offset << " + " << r.size;
  }
}

TEST_P(RandomAccessFileTest, RefusesBytesBeyondTheEnd) {
  Orvex::TestSupport::ScratchFile scratch(numbered_bytes(100));
  const Orvex::RandomAccessFile file(Orvex::FileSpecification(scratch.path().c_str()), GetParam());
  std::vector<std::uint8_t> scratch_bytes;
  // The last two sums wrap around in 64 bits: 1 + UINT64_MAX is 0 and UINT64_MAX + 2 is 1, so a
  // plain test of offset + size against 100 would let them through. {101, 0} shows that an empty
  // range is refused too once it starts past the end.
  const struct {
    std::uint64_t offset, size;
  } ranges[] = {{0, 101}, {100, 1}, {101, 0}, {1, UINT64_MAX}, {UINT64_MAX, 2}};
  for (const auto& r : ranges) {
    try {
      file.read(r.offset, r.size, scratch_bytes);
      ADD_FAILURE() << r.offset << " + " << r.size << " was read";
    } catch (const Orvex::IOException& error) {
      EXPECT_EQ(error.kind(), Orvex::IOException::KIND_READ);
    }
  }
}

TEST_P(RandomAccessFileTest, AnEmptyFileHasNothingToRead) {
  // mmap rejects a length of zero, so kMapWherePossible too must open an empty file without
  // failing.
  Orvex::TestSupport::ScratchFile scratch({});
  const Orvex::RandomAccessFile file(Orvex::FileSpecification(scratch.path().c_str()), GetParam());
  std::vector<std::uint8_t> scratch_bytes;
  EXPECT_EQ(file.size(), 0u);
  EXPECT_TRUE(file.read(0, 0, scratch_bytes).empty());
  EXPECT_THROW(file.read(0, 1, scratch_bytes), Orvex::IOException);
}

TEST_P(RandomAccessFileTest, ThreadsReadAtOnceWithoutASharedCursor) {
  const std::vector<std::uint8_t> bytes = numbered_bytes(1 << 16);
  Orvex::TestSupport::ScratchFile scratch(bytes);
  const Orvex::RandomAccessFile file(Orvex::FileSpecification(scratch.path().c_str()), GetParam());
  // Each thread counts only in its own element, so the counters need no lock; they are read after
  // the joins.
  std::vector<int> mismatches(4, 0);
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&, t] {
      // One buffer per thread, because a read may fill it; a shared one would be a data race.
      std::vector<std::uint8_t> own;
      // The threads start at 0, 97, 194 and 291, so their ranges overlap without being equal. A
      // position shared between reads would hand one thread the bytes of another.
      for (std::uint64_t offset = std::uint64_t(t) * 97; offset + 300 <= bytes.size();
           offset += 1013) {
        const std::span<const std::uint8_t> got = file.read(offset, 300, own);
        if (!std::equal(got.begin(), got.end(), bytes.begin() + offset)) ++mismatches[t];
      }
    });
  }
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

INSTANTIATE_TEST_SUITE_P(Accesses, RandomAccessFileTest,
                         ::testing::Values(Access::kMapWherePossible, Access::kPositionedReads),
                         [](const ::testing::TestParamInfo<Access>& info) {
                           // gtest allows only letters, digits and underscores in these names, and
                           // they must differ.
                           return info.param == Access::kMapWherePossible ? "Mapped"
                                                                          : "PositionedReads";
                         });

// A file that another process cuts short during a decode must end the read
// with an IOException: a mapping would answer the lost pages with a bus error.
TEST(RandomAccessFileDefaultTest, AFileCutShortAfterTheOpenGivesAnIOException) {
  Orvex::TestSupport::ScratchFile scratch(numbered_bytes(1 << 16));
  // No access is named, so this also pins the default: positioned reads, not a mapping.
  const Orvex::RandomAccessFile file(Orvex::FileSpecification(scratch.path().c_str()));
  EXPECT_FALSE(file.mapped());
  ASSERT_EQ(::truncate(scratch.path().c_str(), 100), 0);
  std::vector<std::uint8_t> scratch_bytes;
  // The range fits the 65536 bytes present at the open but lies past the 100 that remain, so the
  // size at opening cannot be relied on to catch it.
  EXPECT_THROW(file.read(40000, 300, scratch_bytes), Orvex::IOException);
}

TEST(RandomAccessFileOpenTest, AMissingFileOrAFolderCannotBeRead) {
  Orvex::TestSupport::ScratchFile scratch(numbered_bytes(10));
  // A POSIX open for reading succeeds on a folder, so a successful open alone does not prove that
  // there is a file to read.
  for (const std::string& path : {scratch.path() + ".missing", scratch.folder()}) {
    try {
      Orvex::RandomAccessFile file{Orvex::FileSpecification(path.c_str())};
      ADD_FAILURE() << path << " was opened";
    } catch (const Orvex::IOException& error) {
      EXPECT_EQ(error.kind(), Orvex::IOException::KIND_READ) << path;
    }
  }
}

}  // namespace
