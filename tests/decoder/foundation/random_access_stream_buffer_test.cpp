// An istream over a random-access file: reads across refills, seeks from the
// start, the current place and the end, the end of the file, and the windows
// it keeps for going back.
#include "decoder/foundation/random_access_stream_buffer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <istream>
#include <vector>

#include "tests/support/container_fixture.h"

namespace {

using Access = Orvex::RandomAccessFile::Access;

class RandomAccessStreamBufferTest : public ::testing::TestWithParam<Access> {
 protected:
  RandomAccessStreamBufferTest()
      : bytes_(make_bytes()),
        scratch_(bytes_),
        file_(Orvex::FileSpecification(scratch_.path().c_str()), GetParam()),
        buffer_(file_),
        in_(&buffer_) {}

  static std::vector<std::uint8_t> make_bytes() {
    std::vector<std::uint8_t> bytes(5000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = static_cast<std::uint8_t>(i ^ (i >> 8));
    return bytes;
  }
  std::vector<std::uint8_t> read(std::size_t n) {
    std::vector<std::uint8_t> out(n);
    in_.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(n));
    out.resize(static_cast<std::size_t>(in_.gcount()));
    return out;
  }
  std::vector<std::uint8_t> expected(std::size_t at, std::size_t n) const {
    return {bytes_.begin() + at, bytes_.begin() + at + n};
  }

  std::vector<std::uint8_t> bytes_;
  Orvex::TestSupport::ScratchFile scratch_;
  Orvex::RandomAccessFile file_;
  Orvex::RandomAccessStreamBuffer buffer_;
  std::istream in_;
};

TEST_P(RandomAccessStreamBufferTest, ReadsTheFileInOrderAcrossRefills) {
  EXPECT_EQ(read(3), expected(0, 3));
  EXPECT_EQ(read(2000), expected(3, 2000));
  EXPECT_EQ(in_.get(), bytes_[2003]);
  EXPECT_EQ(in_.tellg(), std::streampos(2004));
}

TEST_P(RandomAccessStreamBufferTest, SeeksFromEachBase) {
  in_.seekg(4090);
  EXPECT_EQ(read(20), expected(4090, 20));
  in_.seekg(-1000, std::ios::cur);
  EXPECT_EQ(in_.tellg(), std::streampos(3110));
  EXPECT_EQ(read(5), expected(3110, 5));
  in_.seekg(-10, std::ios::end);
  EXPECT_EQ(read(10), expected(4990, 10));
  in_.seekg(10);  // back into an earlier window
  EXPECT_EQ(read(4), expected(10, 4));
  in_.seekg(0, std::ios::end);
  EXPECT_EQ(in_.tellg(), std::streampos(5000));
}

TEST_P(RandomAccessStreamBufferTest, TheEndAndPlacesBeyondItFailTheStream) {
  in_.seekg(4998);
  EXPECT_EQ(read(10), expected(4998, 2));
  EXPECT_TRUE(in_.eof());
  in_.clear();
  in_.seekg(5001);
  EXPECT_TRUE(in_.fail());
  in_.clear();
  in_.seekg(-1);
  EXPECT_TRUE(in_.fail());
}

// More places than the buffer keeps windows for, visited one way and back again: whatever it
// keeps and lets go, every byte is the file's.
TEST_P(RandomAccessStreamBufferTest, GivesTheFilesBytesWhereverItGoesBackTo) {
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t i = 0; i < bytes_.size(); i += 3) {
      const std::size_t at = pass == 0 ? i : bytes_.size() - 1 - i;
      in_.seekg(static_cast<std::streamoff>(at));
      ASSERT_EQ(in_.get(), bytes_[at]) << "at " << at << " on pass " << pass;
    }
  }
  in_.seekg(4000);
  EXPECT_EQ(read(1000), expected(4000, 1000));
}

// Positioned reads keep the windows they fetched: a seek back to where one began gives the bytes
// it had then, even after the file changed in place, while a place not read before is fetched
// anew.
TEST(RandomAccessStreamBufferKeptTest, AWindowReadBeforeIsNotFetchedAgain) {
  std::vector<std::uint8_t> bytes(5000, 0x11);
  Orvex::TestSupport::ScratchFile scratch(bytes);
  Orvex::RandomAccessFile file(Orvex::FileSpecification(scratch.path().c_str()),
                               Orvex::RandomAccessFile::Access::kPositionedReads);
  Orvex::RandomAccessStreamBuffer buffer(file);
  std::istream in(&buffer);
  in.seekg(3000);
  EXPECT_EQ(in.get(), 0x11);
  in.seekg(4500);
  EXPECT_EQ(in.get(), 0x11);
  {
    std::ofstream out(scratch.path(), std::ios::binary | std::ios::in | std::ios::out);
    const std::vector<char> other(bytes.size(), 0x22);
    out.write(other.data(), static_cast<std::streamsize>(other.size()));
  }
  in.seekg(3000);
  EXPECT_EQ(in.get(), 0x11);
  in.seekg(2000);
  EXPECT_EQ(in.get(), 0x22);
}

INSTANTIATE_TEST_SUITE_P(Accesses, RandomAccessStreamBufferTest,
                         ::testing::Values(Access::kMapWherePossible, Access::kPositionedReads),
                         [](const ::testing::TestParamInfo<Access>& info) {
                           return info.param == Access::kMapWherePossible ? "Mapped"
                                                                          : "PositionedReads";
                         });

}  // namespace
