// Opening a block database: the header, the version rule, the subband
// records, the checks of every value a file gives, and the open/lock cycle.
#include "decoder/database/db_info_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "decoder/database/db_info_file_mm.h"
#include "decoder/foundation/data_format_exception.h"
#include "decoder/foundation/io_exception.h"
#include "decoder/foundation/status.h"
#include "decoder/foundation/unsupported_version_exception.h"
#include "encoder/container_writer.h"
#include "tests/decoder/database/hand_made_file.h"
#include "tests/support/container_fixture.h"

namespace {

using namespace Orvex;
using Orvex::TestSupport::patch_be32;
using Orvex::TestSupport::ScratchFile;

// The failure tests compare these texts with the whole message, so a change of wording breaks
// them, even the two spaces inside kMarker. kIORead is also the start of the missing-file message,
// which adds a space and the path.
const std::string kBonafide = "Error: stream does not contain a bonafide MrSID image.";
const std::string kMarker = "Marker problem encountered.  Possible file corruption.";
const std::string kIONone = "An I/O problem has occurred.";
const std::string kIORead = "An I/O problem has occurred. Cannot read file";

// The constructors read and check the header and the subband records, so the exceptions the
// failure tests expect come out of this call. With grid set, the derived DBInfoFileMM also reads
// the block rectangles here; the caller sees both classes through the base pointer.
std::unique_ptr<DBInfoFile> open_database(const std::string& path, bool grid, bool keep = false) {
  const FileSpecification spec(path);
  if (grid) return std::make_unique<DBInfoFileMM>(spec, keep);
  return std::make_unique<DBInfoFile>(spec, keep);
}

// Both classes have to report the same header. The version array starts as nines, so the two zeros
// expected in it must really have been written by version(). The last check holds the rule that
// construction leaves the file closed until lock().
TEST(DBInfoFile, ReadsTheHeaderOfAHandMadeFile) {
  const ScratchFile file(HandMadeFile::bytes());
  for (bool grid : {false, true}) {
    const auto db = open_database(file.path(), grid);
    EXPECT_EQ(db->num_bands(), 1);
    EXPECT_EQ(db->nlev(), 0);
    EXPECT_EQ(db->width(), 2);
    EXPECT_EQ(db->height(), 1);
    EXPECT_EQ(db->num_subbands(), 1);
    std::uint8_t version[3] = {9, 9, 9};
    db->version(version);
    EXPECT_EQ(version[0], 1);
    EXPECT_EQ(version[1], 0);
    EXPECT_EQ(version[2], 0);
    EXPECT_EQ(db->subband_info(0).dither_offset_x(), 5);
    EXPECT_EQ(db->subband_info(0).dither_offset_y(), 7);
    EXPECT_EQ(db->subband_info(0).num_blocks(), 1);
    EXPECT_EQ(db->subband_info_file(0).subband_record_offset(), HandMadeFile::kSubbandRecord);
    EXPECT_FALSE(db->is_open());
  }
}

// Two levels of three subbands each and the coarsest one make the 7 subbands. Subband 5 loses its
// blocks to show that a count of 0 is accepted and does not disturb the reading of the record
// after it. Entries start 8 bytes into a record: 2 of marker, 2 of dither offsets and 4 of block
// count.
TEST(DBInfoFile, ReadsEverySubbandRecordOfAWrittenFile) {
  ContainerParts parts = Orvex::TestSupport::tiled_container(37, 21, 2, 3, 8, 4);
  parts.subbands[5].blocks.clear();
  parts.subbands[6].dither_offset_x = 255;
  ContainerLayout layout;
  const ScratchFile file(write_container(parts, &layout));
  const auto db = open_database(file.path(), true);
  ASSERT_EQ(db->num_subbands(), 7);
  for (int s = 0; s < 7; ++s) {
    EXPECT_EQ(db->subband_info(s).dither_offset_x(), parts.subbands[s].dither_offset_x);
    EXPECT_EQ(db->subband_info(s).dither_offset_y(), parts.subbands[s].dither_offset_y);
    EXPECT_EQ(db->subband_info(s).num_blocks(), static_cast<int>(parts.subbands[s].blocks.size()));
    EXPECT_EQ(db->subband_info_file(s).subband_record_offset(), layout.subbands[s].record_offset);
    EXPECT_EQ(db->entry_offset(s, 0), layout.subbands[s].record_offset + 8u);
  }
  // The offset is an unsigned byte: read as a signed one, 255 would come back as -1.
  EXPECT_EQ(db->subband_info(6).dither_offset_x(), 255);
}

// Only the major and minor numbers decide whether a file opens, and the patch number is reported
// but not judged.
TEST(DBInfoFile, OpensVersionsUpTo1_0AndRefusesNewerOnes) {
  struct Case {
    std::uint8_t major, minor, patch;
    bool opens;
  };
  // 0.200.3 opens because the major number is compared first: a test of minor > 0 alone would
  // refuse it. 1.0.255 opens since the patch has no say, and 1.1.0 is the first version past the
  // limit.
  const Case cases[] = {{1, 0, 7, true},  {0, 200, 3, true}, {0, 0, 0, true},   {1, 0, 255, true},
                        {1, 1, 0, false}, {2, 0, 0, false},  {255, 0, 0, false}};
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes = HandMadeFile::bytes();
    bytes[4] = c.major;
    bytes[5] = c.minor;
    bytes[6] = c.patch;
    const ScratchFile file(bytes);
    const std::string label =
        std::to_string(c.major) + "." + std::to_string(c.minor) + "." + std::to_string(c.patch);
    if (c.opens) {
      const auto db = open_database(file.path(), true);
      EXPECT_EQ(db->version_bytes()[2], c.patch) << label;
      continue;
    }
    // open_database must throw here, so reaching the next statement is itself the failure. The
    // text is checked in full against the status table, then for the phrase that tells the user
    // what is wrong.
    try {
      open_database(file.path(), true);
      ADD_FAILURE() << label << " opened";
    } catch (const UnsupportedVersionException& e) {
      EXPECT_EQ(std::string(e.message()),
                std::string("Unsupported version. ") + status_message(0x01000008))
          << label;
      EXPECT_NE(std::string(e.message()).find("newer MrSID image"), std::string::npos);
    }
  }
}

// What a damaged file must raise: the exception's class and its whole text.
enum class Raises { Plain, IO, DataFormat };

// One way of damaging the good hand-made file and the exception it must lead to. The text is
// compared whole for Plain and IO, while for DataFormat only a part has to occur.
struct FailureCase {
  const char* name;
  // Edits the good bytes in place, and may also shorten them. The test hands it a fresh copy, so
  // cases do not affect one another.
  std::function<void(std::vector<std::uint8_t>&)> damage;
  Raises raises;
  std::string text;  // for DataFormat: a part of the detail that names the field
  // Compared only when an IOException arrives. The default suits the short integer reads, which
  // raise KIND_NONE; short reads of raw bytes raise KIND_READ and must say so in their case.
  std::uint32_t io_kind = IOException::KIND_NONE;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name; without it, a
// failing case would be shown as a dump of the struct's raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class DBInfoFileFailures : public testing::TestWithParam<FailureCase> {};

// Each case runs against both classes, since the header and record checks must not depend on the
// grid. The handlers for the two derived classes stand before the one for Exception, which would
// otherwise take their exceptions and report them as Plain.
TEST_P(DBInfoFileFailures, RaisesItsExceptionWithItsText) {
  const FailureCase& c = GetParam();
  std::vector<std::uint8_t> bytes = HandMadeFile::bytes();
  c.damage(bytes);
  const ScratchFile file(bytes);
  for (bool grid : {false, true}) {
    try {
      open_database(file.path(), grid);
      ADD_FAILURE() << "opened";
    } catch (const IOException& e) {
      ASSERT_EQ(c.raises, Raises::IO) << e.message();
      EXPECT_EQ(std::string(e.message()), c.text);
      EXPECT_EQ(e.kind(), c.io_kind);
    } catch (const DataFormatException& e) {
      ASSERT_EQ(c.raises, Raises::DataFormat) << e.message();
      const std::string text = e.message();
      // rfind with position 0 can match only at the start, so this tests for a prefix without
      // scanning the rest of the message.
      EXPECT_EQ(text.rfind("Invalid data format. ", 0), 0u) << text;
      EXPECT_NE(text.find(c.text), std::string::npos) << text;
    } catch (const Exception& e) {
      ASSERT_EQ(c.raises, Raises::Plain) << e.message();
      EXPECT_EQ(std::string(e.message()), c.text);
    }
  }
}

// The cases pass sizes below the file's length. A larger size would append zero bytes rather than
// cut.
void truncate_to(std::vector<std::uint8_t>& bytes, std::size_t size) { bytes.resize(size); }

// The integers are big-endian and signed: 0xFFFFFFFF reads as -1 and 0xFFFFFFFB as -5. HugeNlev is
// 2^30, for which a subband count of 3 * nlev + 1 would overflow 32 bits, so nlev has to be
// checked before anything is computed from it. A cut inside the version raises KIND_READ, one
// inside an integer KIND_NONE. The last argument turns the case name into the test name, which
// must therefore be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Header, DBInfoFileFailures,
    testing::Values(
        FailureCase{"Empty", [](auto& b) { b.clear(); }, Raises::Plain, kBonafide},
        FailureCase{"ShortMagic", [](auto& b) { truncate_to(b, 3); }, Raises::Plain, kBonafide},
        FailureCase{"CapitalMagic", [](auto& b) { std::memcpy(b.data(), "MSID", 4); },
                    Raises::Plain, kBonafide},
        FailureCase{"MagicWithNul", [](auto& b) { b[3] = 0; }, Raises::Plain, kBonafide},
        FailureCase{"ShortVersion", [](auto& b) { truncate_to(b, 6); }, Raises::IO, kIORead,
                    IOException::KIND_READ},
        FailureCase{"ShortHeaderInteger", [](auto& b) { truncate_to(b, 20); }, Raises::IO, kIONone},
        FailureCase{"NoBands", [](auto& b) { patch_be32(b, HandMadeFile::kNumBands, 0); },
                    Raises::DataFormat, "num_bands is 0"},
        FailureCase{"NegativeBands",
                    [](auto& b) { patch_be32(b, HandMadeFile::kNumBands, 0xFFFFFFFF); },
                    Raises::DataFormat, "num_bands is -1"},
        FailureCase{"TooManyBands", [](auto& b) { patch_be32(b, HandMadeFile::kNumBands, 100000); },
                    Raises::DataFormat, "num_bands is 100000"},
        FailureCase{"ZeroWidth", [](auto& b) { patch_be32(b, HandMadeFile::kWidth, 0); },
                    Raises::DataFormat, "width is 0"},
        FailureCase{"NegativeHeight",
                    [](auto& b) { patch_be32(b, HandMadeFile::kHeight, 0xFFFFFFFB); },
                    Raises::DataFormat, "height is -5"},
        FailureCase{"NegativeNlev", [](auto& b) { patch_be32(b, HandMadeFile::kNlev, 0xFFFFFFFF); },
                    Raises::DataFormat, "nlev is -1"},
        FailureCase{"HugeNlev", [](auto& b) { patch_be32(b, HandMadeFile::kNlev, 0x40000000); },
                    Raises::DataFormat, "nlev is 1073741824"},
        // 2 x 1 halves once to a single sample: two levels are one too many.
        FailureCase{"NlevBeyondThePicture", [](auto& b) { patch_be32(b, HandMadeFile::kNlev, 2); },
                    Raises::DataFormat, "has 0 to 1 levels"},
        FailureCase{"ShortSubbandTable",
                    [](auto& b) { truncate_to(b, HandMadeFile::kSubbandTable + 2); }, Raises::IO,
                    kIONone}),
    [](const auto& info) { return std::string(info.param.name); });

// A record offset past the end is a format error, while one inside the file that does not lead to
// a marker gives the marker text. Unlike the header's integers, the block count is unsigned:
// 0xFFFFFFFF is reported as 4294967295, not as -1. It is held against the bytes left in the file,
// so a huge count is refused before it sizes anything.
INSTANTIATE_TEST_SUITE_P(
    SubbandRecord, DBInfoFileFailures,
    testing::Values(FailureCase{"RecordPastTheEnd",
                                [](auto& b) { patch_be32(b, HandMadeFile::kSubbandTable, 5000); },
                                Raises::DataFormat, "subband record offset 5000 of subband 0"},
                    FailureCase{"RecordWithoutMarker",
                                [](auto& b) { b[HandMadeFile::kSubbandRecord + 1] = 0xAA; },
                                Raises::Plain, kMarker},
                    FailureCase{"RecordAtTheLastByte",
                                [](auto& b) {
                                  // The last byte is a valid offset, so the range check lets it
                                  // through, but the two-byte marker does not fit there. The
                                  // result is the marker error, not an I/O one.
                                  patch_be32(b, HandMadeFile::kSubbandTable,
                                             HandMadeFile::kSize - 1);
                                },
                                Raises::Plain, kMarker},
                    FailureCase{"ShortDitherOffsets",
                                [](auto& b) { truncate_to(b, HandMadeFile::kSubbandRecord + 3); },
                                Raises::IO, kIORead, IOException::KIND_READ},
                    FailureCase{"ShortBlockCount",
                                [](auto& b) { truncate_to(b, HandMadeFile::kNumBlocks + 2); },
                                Raises::IO, kIONone},
                    // 113 bytes hold three entries of 20 bytes after the record, not four.
                    FailureCase{"BlockCountBeyondTheFile",
                                [](auto& b) { patch_be32(b, HandMadeFile::kNumBlocks, 4); },
                                Raises::DataFormat, "num_blocks 4 of subband 0"},
                    FailureCase{
                        "HugeBlockCount",
                        [](auto& b) { patch_be32(b, HandMadeFile::kNumBlocks, 0xFFFFFFFF); },
                        Raises::DataFormat, "num_blocks 4294967295"}),
    [](const auto& info) { return std::string(info.param.name); });

// Building the grid needs every rectangle, so DBInfoFileMM finds a bad one in its constructor. The
// base class reads a rectangle only when its block is loaded. A change that moves either check
// shifts the point at which callers see the exception.
TEST(DBInfoFile, GridModeChecksRectanglesAtOpenTheOtherModeAtLoad) {
  std::vector<std::uint8_t> bytes = HandMadeFile::bytes();
  // The corners are stored as x0, y0, x1, y1 in 4 bytes each, which puts x1 at +8. Corners are
  // inclusive, so 1 is the largest x1 a subband 2 wide allows.
  patch_be32(bytes, HandMadeFile::kRectangle + 8, 2);  // x1 = 2 in a subband 2 wide
  const ScratchFile file(bytes);
  try {
    open_database(file.path(), true);
    ADD_FAILURE() << "opened";
  } catch (const DataFormatException& e) {
    EXPECT_NE(std::string(e.message()).find("rectangle (0, 0)-(2, 0) of block 0 of subband 0"),
              std::string::npos)
        << e.message();
  }
  // The same bytes open without complaint here. A failed load does not release the lock, so
  // unlock() is still due after the exception.
  const auto db = open_database(file.path(), false);
  db->lock();
  EXPECT_THROW(db->load_big_block(0, 0), DataFormatException);
  db->unlock();
}

TEST(DBInfoFile, MissingFileRaisesAReadFailureNamingIt) {
  // Serves only to provide an existing folder; its own empty file is not opened.
  const ScratchFile folder({});
  const std::string path = folder.folder() + "/absent.sid";
  try {
    DBInfoFile db{FileSpecification(path), false};
    ADD_FAILURE() << "opened";
  } catch (const IOException& e) {
    EXPECT_EQ(e.kind(), IOException::KIND_READ);
    EXPECT_EQ(std::string(e.message()), kIORead + " " + path);
  }
}

// Reading is allowed only between lock() and unlock(), and a read outside them raises an
// IOException. The pair can be repeated on one object, as successive decodes do.
TEST(DBInfoFile, LockOpensTheFileAndUnlockClosesIt) {
  const ScratchFile file(HandMadeFile::bytes());
  const auto db = open_database(file.path(), true);
  EXPECT_FALSE(db->is_open());
  EXPECT_THROW(db->read_bytes(0, 4), IOException);
  db->lock();
  EXPECT_TRUE(db->is_open());
  EXPECT_EQ(db->file_size(), HandMadeFile::kSize);
  const auto magic = db->read_bytes(0, 4);
  EXPECT_EQ(std::string(magic.begin(), magic.end()), "msid");
  // A range that ends exactly at the end of the file is still valid.
  const auto tail = db->read_bytes(HandMadeFile::kSize - 2, 2);
  EXPECT_EQ(tail[0], 0);
  db->unlock();
  EXPECT_FALSE(db->is_open());
  db->lock();  // and again, for the next decode
  EXPECT_TRUE(db->is_open());
  db->unlock();
}

// A mapped database hands out a keeper of its mapping, with which bytes read stay valid past
// later reads and past the file's closing; positioned reads give none, since their buffer is
// reused.
TEST(DBInfoFile, AMappedFileKeepsItsBytesForWhoeverHoldsItsKeeper) {
  const ScratchFile file(HandMadeFile::bytes());
  // The same steps run in both modes, and only the keeper differs: null for positioned reads,
  // non-null for a mapping.
  for (const auto access :
       {RandomAccessFile::Access::kPositionedReads, RandomAccessFile::Access::kMapWherePossible}) {
    DBInfoFileMM db(FileSpecification(file.path()), false, access);
    EXPECT_EQ(db.mapping_keeper(), nullptr);  // closed
    db.lock();
    const auto magic = db.read_bytes(0, 4);
    // Taken while the file is open, because a closed database has no mapping to share.
    const std::shared_ptr<const void> keeper = db.mapping_keeper();
    // In the positioned mode this read reuses the buffer behind magic, so magic must not be looked
    // at afterwards; the loop leaves that mode before the comparison below.
    db.read_bytes(HandMadeFile::kSize - 2, 2);
    db.unlock();
    if (access == RandomAccessFile::Access::kPositionedReads) {
      EXPECT_EQ(keeper, nullptr);
      continue;
    }
    ASSERT_NE(keeper, nullptr);
    // The database is already unlocked, so the keeper alone keeps the memory behind magic mapped.
    EXPECT_EQ(std::string(magic.begin(), magic.end()), "msid");
  }
}

TEST(DBInfoFile, ReadBytesRefusesRangesBeyondTheFileWithoutSizingABuffer) {
  const ScratchFile file(HandMadeFile::bytes());
  const auto db = open_database(file.path(), false);
  db->lock();
  // One byte too many at the end; an empty range that starts past the end; 2^40 bytes, which must
  // be refused before a buffer of that size is requested; and an offset whose sum with the size
  // wraps round to 1, so that a plain check of offset + size against the file size would accept
  // it.
  for (auto [offset, size] : {std::pair<std::uint64_t, std::uint64_t>{HandMadeFile::kSize - 1, 2},
                              {HandMadeFile::kSize + 1, 0},
                              {0, std::uint64_t{1} << 40},
                              {~std::uint64_t{0}, 2}}) {
    try {
      db->read_bytes(offset, size);
      ADD_FAILURE() << offset << " + " << size;
    } catch (const IOException& e) {
      EXPECT_EQ(e.kind(), IOException::KIND_READ);
    }
  }
  // An empty range may start at the end of the file, but no further.
  EXPECT_EQ(db->read_bytes(HandMadeFile::kSize, 0).size(), 0u);
  db->unlock();
}

// The constructor closes the file again, so lock() has to reopen it by its path and can fail even
// though the database was built without error.
TEST(DBInfoFile, LockOnAVanishedFileFailsAndLeavesTheDatabaseUsable) {
  const ScratchFile file(HandMadeFile::bytes());
  const auto db = open_database(file.path(), true);
  const std::string away = file.path() + ".away";
  std::filesystem::rename(file.path(), away);
  try {
    db->lock();
    ADD_FAILURE() << "locked";
  } catch (const IOException& e) {
    EXPECT_EQ(e.kind(), IOException::KIND_READ);
  }
  EXPECT_FALSE(db->is_open());
  std::filesystem::rename(away, file.path());
  // A failed lock() must leave nothing held: this second call on the same object has to succeed
  // once the file is back.
  db->lock();
  EXPECT_TRUE(db->is_open());
  db->unlock();
}

}  // namespace
