// Loading big blocks and their band records, the derived code-block lengths,
// kept blocks, and the damage a band record can carry.
#include "decoder/database/big_blk.h"

#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>

#include "decoder/database/db_info_file.h"
#include "decoder/database/db_info_file_mm.h"
#include "decoder/foundation/data_format_exception.h"
#include "decoder/foundation/geometry_exception.h"
#include "decoder/foundation/io_exception.h"
#include "encoder/container_writer.h"
#include "tests/decoder/database/hand_made_file.h"
#include "tests/support/container_fixture.h"

namespace {

using namespace Orvex;
using Orvex::TestSupport::make_block;
using Orvex::TestSupport::patch_be32;
using Orvex::TestSupport::ScratchFile;

// Compared as a whole string in the damage tests, so the two spaces after the full stop count as
// well.
const std::string kMarker = "Marker problem encountered.  Possible file corruption.";

// Copies the bytes, so a result can be compared as a vector and does not depend on what the span's
// memory holds after a later read.
std::vector<std::uint8_t> bytes_of(std::span<const std::uint8_t> span) {
  return {span.begin(), span.end()};
}

// Checks every band of every block against the parts it was written from:
// the record's values, and for each code block exactly its own bytes plus the
// two that follow it in the file. With fetch, each band's code blocks are
// first fetched in one read.
void expect_database_matches(DBInfoFile& db, const ContainerParts& parts,
                             const std::vector<std::uint8_t>& file, bool fetch = false) {
  // The helper takes and releases the lock itself, so callers that have been using the database
  // unlock it first. It needs parts to be what file was written from: blocks are matched by
  // position, subband s and block k in both.
  db.lock();
  for (std::int32_t s = 0; s < db.num_subbands(); ++s) {
    const SubbandPart& subband = parts.subbands[s];
    for (std::int32_t k = 0; k < static_cast<std::int32_t>(subband.blocks.size()); ++k) {
      const BlockEntryPart& entry = subband.blocks[k];
      BigBlk* block = db.get_big_block(s, k);
      ASSERT_NE(block, nullptr);
      EXPECT_EQ(block->index(), k);
      EXPECT_EQ(block->rect(), _rectangle(entry.x0, entry.y0, 0, entry.x1, entry.y1, 0));
      for (std::int32_t b = 0; b < db.num_bands(); ++b) {
        BigBlkBand& band = *block->band(b);
        // A band that was left out when writing must load as empty, and one that was written must
        // not. The check stops the helper on a mismatch, because the next lines dereference the
        // optional part.
        ASSERT_EQ(band.is_empty(), !entry.bands[b]) << s << "/" << k << "/" << b;
        if (band.is_empty()) continue;
        const BandRecordPart& part = *entry.bands[b];
        EXPECT_TRUE(std::equal(part.bits.begin(), part.bits.end(), band.code_length_counts()));
        ASSERT_EQ(band.num_symbols(), static_cast<int>(part.huffval.size()));
        EXPECT_TRUE(std::equal(part.huffval.begin(), part.huffval.end(), band.symbol_table()));
        // The steps are compared as bit patterns, so the float must survive the round trip
        // exactly. A plain comparison would take 0 and -0 as equal and would never match a NaN.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(band.quant_step()),
                  std::bit_cast<std::uint32_t>(part.quant_step));
        EXPECT_EQ(band.code_block_size(),
                  _dimension<std::int32_t>(part.code_block_width, part.code_block_height));
        // Must hold before the loop below, which indexes the expected code blocks with the band's
        // own count.
        ASSERT_EQ(band.num_code_blocks(), static_cast<int>(part.code_blocks.size()));
        // Both ends of the range are included, hence the count less one. The reads that follow
        // must return the same bytes with or without this fetch.
        if (fetch) band.fetch_code_blocks(0, band.num_code_blocks() - 1);
        for (std::int32_t j = 0; j < band.num_code_blocks(); ++j) {
          const std::vector<std::uint8_t>& expected = part.code_blocks[j];
          ASSERT_EQ(band.code_block_length(j), expected.size())
              << "subband " << s << " block " << k << " band " << b << " code block " << j;
          // The read returns two bytes more than the code block's length. The file therefore has
          // to hold at least two bytes after its last code block, or the lookups in file below
          // would run off its end.
          const std::vector<std::uint8_t> read = bytes_of(band.read_code_block_bytes(j));
          ASSERT_EQ(read.size(), expected.size() + 2);
          EXPECT_TRUE(std::equal(expected.begin(), expected.end(), read.begin()));
          // The two extra bytes are whatever the file holds next.
          const auto at = static_cast<const BigBlkBandFile&>(band).offsets()[j] + expected.size();
          // The offsets are positions from the start of the file, so offset plus length is the
          // first byte after the code block. It may belong to the next code block, a band record
          // or what ends the file.
          EXPECT_EQ(read[expected.size()], file[at]);
          EXPECT_EQ(read[expected.size() + 1], file[at + 1]);
        }
      }
    }
  }
  db.unlock();
}

// Pins the loader to literal values from a file assembled by hand, so a mistake shared by the
// container writer and the loader cannot hide here as it could in the round-trip tests.
TEST(BigBlk, LoadsTheHandMadeBlock) {
  const ScratchFile file(HandMadeFile::bytes());
  DBInfoFileMM db(FileSpecification(file.path()), false);
  db.lock();
  BigBlk* block = db.get_big_block(0, 0);
  // Rectangles include both corners: x from 0 to 1 and y from 0 to 0 is a block of 2 x 1 samples.
  EXPECT_EQ(block->rect(), _rectangle(0, 0, 0, 1, 0, 0));
  BigBlkBand& band = *block->band(0);
  EXPECT_FALSE(band.is_empty());
  EXPECT_EQ(band.code_length_counts()[0], 1);
  EXPECT_EQ(band.num_symbols(), 1);
  EXPECT_EQ(band.symbol_table()[0], 107);
  EXPECT_EQ(band.quant_step(), 1.5f);
  EXPECT_EQ(band.code_block_size(), _dimension<std::int32_t>(1, 1));
  // Two columns in code blocks of 1 x 1 give two code blocks, with valid indexes 0 and 1.
  ASSERT_EQ(band.num_code_blocks(), 2);
  // No length is stored; it is the distance to the next piece of data. The second code block
  // starts at byte 103, so a length of 3 puts the first at byte 100.
  EXPECT_EQ(band.code_block_length(0), 3u);
  // The last code block ends where the metadata begins.
  EXPECT_EQ(band.code_block_length(1), 4u);
  // The last two bytes, FF A3, are already the start of the second code block.
  EXPECT_EQ(bytes_of(band.read_code_block_bytes(0)),
            (std::vector<std::uint8_t>{0xFF, 0xA3, 0x00, 0xFF, 0xA3}));
  // Four bytes of its own, 103 to 106, then the first two bytes of the metadata at 107.
  EXPECT_EQ(bytes_of(band.read_code_block_bytes(1)),
            (std::vector<std::uint8_t>{0xFF, 0xA3, 0x80, 0x80, 0xFF, 0xD1}));
  // Index 2 is the first one past the end and has to be refused, not read from beyond the offsets.
  EXPECT_THROW(band.read_code_block(2), Exception);
  db.unlock();
}

TEST(BigBlk, WithoutTheMarkerTheLastCodeBlockEndsTwoBytesBeforeTheFileEnd) {
  std::vector<std::uint8_t> bytes = HandMadeFile::bytes();
  // Breaking the first byte of the marker is enough for it not to be recognised. The length then
  // has to come from the file size instead of the metadata offset.
  bytes[HandMadeFile::kEndOfDataMarker] = 0;  // no FF D0
  bytes.resize(HandMadeFile::kSize - 3);      // 110 bytes: the block then 3 more
  const ScratchFile file(bytes);
  DBInfoFile db(FileSpecification(file.path()), false);
  db.lock();
  // The data is taken to end at 110 - 2 = 108, and the code block starts at 103, so its length is
  // 5. With the marker the same code block has 4 bytes.
  EXPECT_EQ(db.get_big_block(0, 0)->band(0)->code_block_length(1), 110u - 2 - 103);
  db.unlock();
}

// Code blocks at the right and bottom edges are cut short but still count: 100 columns in steps of
// 32 give 4, the last 4 wide, and 70 rows give 3, the last 6 high, so 4 * 3 = 12.
TEST(BigBlk, AHundredBySeventyBlockOf32By32CodeBlocksHasTwelve) {
  ContainerParts parts;
  parts.header.width = 100;
  parts.header.height = 70;
  parts.subbands.resize(1);
  parts.subbands[0].blocks.push_back(make_block(0, 0, 99, 69, 1, 0, {}, 32));
  const std::vector<std::uint8_t> bytes = write_container(parts);
  const ScratchFile file(bytes);
  DBInfoFile db(FileSpecification(file.path()), false);
  db.lock();
  EXPECT_EQ(db.get_big_block(0, 0)->band(0)->num_code_blocks(), 12);
  db.unlock();
  expect_database_matches(db, parts, bytes);
}

// Files whose entries have data in some bands only, whole entries without
// data (also before an entry with data, at a subband's end and at the file's
// end), subbands without blocks, with and without the end-of-data marker.
struct LayoutCase {
  const char* name;
  bool marker;
  // True opens the file through DBInfoFileMM, false through DBInfoFile. The lengths must come out
  // the same through both.
  bool grid;
  bool keep;
  unsigned seed;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LayoutCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class CodeBlockLengths : public testing::TestWithParam<LayoutCase> {};

// Builds seven subbands (two levels of three, plus one) with three bands, then removes bands:
// first at random, then at fixed places so that the layouts of interest occur whatever the seed.
ContainerParts patchy_parts(unsigned seed, bool marker) {
  ContainerParts parts = Orvex::TestSupport::tiled_container(40, 26, 2, 3, 5, 3);
  // The generator's sequence is fixed by the C++ standard and is used without a distribution, so a
  // seed leaves the same holes on each platform. About one band in three is dropped.
  std::mt19937 random(seed);
  for (SubbandPart& subband : parts.subbands)
    for (BlockEntryPart& block : subband.blocks)
      for (auto& band : block.bands)
        if (random() % 3 == 0) band.reset();
  // The mended case: entry 0 is followed by two entries without data.
  for (int k : {1, 2})
    for (auto& band : parts.subbands[4].blocks[k].bands) band.reset();
  // The random pass may have removed this band. It is put back so that entry 0 has data ahead of
  // the two entries without any; otherwise the case would vanish for some seeds.
  auto& band0 = parts.subbands[4].blocks[0].bands[0];
  if (!band0) band0 = Orvex::TestSupport::make_band(5, 5, 3, 3, 99);
  // The last entries of a middle subband and of the last subband hold nothing.
  for (int s : {3, 6})
    for (auto& band : parts.subbands[s].blocks.back().bands) band.reset();
  // Emptied after the random pass, so the draws for the later subbands do not depend on it. The
  // loop above takes the last block of subbands 3 and 6, and must not be extended to this one.
  parts.subbands[2].blocks.clear();
  parts.header.end_of_data_marker = marker;
  if (marker) parts.metadata_block = {0xFF, 0xD1, 0, 1, 0, 0, 0, 0, 0, 0};
  return parts;
}

// Writes the patchy layout, opens it in the mode the case asks for and compares each derived
// length with the size of the code block that was written.
TEST_P(CodeBlockLengths, EveryCodeBlockRunsExactlyToTheNextPieceOfData) {
  const LayoutCase& c = GetParam();
  const ContainerParts parts = patchy_parts(c.seed, c.marker);
  const std::vector<std::uint8_t> bytes = write_container(parts);
  const ScratchFile file(bytes);
  std::unique_ptr<DBInfoFile> db;
  if (c.grid)
    db = std::make_unique<DBInfoFileMM>(FileSpecification(file.path()), c.keep);
  else
    db = std::make_unique<DBInfoFile>(FileSpecification(file.path()), c.keep);
  expect_database_matches(*db, parts, bytes);
  // A second pass reads kept blocks from memory and reloads the others, and
  // takes the code blocks from one read per band.
  expect_database_matches(*db, parts, bytes, true);
}

// A block of 8 x 8 samples in 4 x 4 code blocks has four of them, 0 to 3. Fetched bytes belong to
// one band of one loaded block; serving them after another load or read would return the wrong
// code without any error.
TEST(BigBlk, FetchedCodeBlocksNeverOutliveALoadOrALaterRead) {
  const ContainerParts parts = Orvex::TestSupport::tiled_container(16, 16, 0, 1, 8, 4);
  const std::vector<std::uint8_t> bytes = write_container(parts);
  const ScratchFile file(bytes);
  const auto expected = [&](std::int32_t k, std::int32_t j) {
    const std::vector<std::uint8_t>& code = parts.subbands[0].blocks[k].bands[0]->code_blocks[j];
    return std::vector<std::uint8_t>(code.begin(), code.end());
  };
  // Drops the two bytes that follow the code block in the file, leaving what expected returns.
  const auto read = [](BigBlk* block, std::int32_t j) {
    const std::vector<std::uint8_t> all = bytes_of(block->band(0)->read_code_block_bytes(j));
    return std::vector<std::uint8_t>(all.begin(), all.end() - 2);
  };
  for (bool keep : {false, true}) {
    DBInfoFileMM db(FileSpecification(file.path()), keep);
    db.lock();
    BigBlk* first = db.get_big_block(0, 0);
    // Leaves out code block 0 on purpose, so that the reads below fall both inside and outside the
    // fetched range.
    first->band(0)->fetch_code_blocks(1, 3);
    EXPECT_EQ(read(first, 2), expected(0, 2));
    EXPECT_EQ(read(first, 0), expected(0, 0));  // outside the fetch: read alone
    // Outlived by that read, the fetch is not used again.
    EXPECT_EQ(read(first, 3), expected(0, 3));
    first->band(0)->fetch_code_blocks(0, 3);
    // A load without a read in between gives the work block new offsets.
    BigBlk* second = db.get_big_block(0, 1);
    EXPECT_EQ(read(second, 1), expected(1, 1)) << keep;
    // With kept blocks, first still stands for block 0 and must return its own bytes after block 1
    // was loaded. Without them first and second are the same work block, which now holds block 1,
    // so the check would not apply.
    if (keep) {
      EXPECT_EQ(read(first, 1), expected(0, 1));
    }
    // The range includes its end, and the last valid index is 3, so 4 is one too many.
    EXPECT_THROW(second->band(0)->fetch_code_blocks(0, 4), Exception);
    db.unlock();
  }
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores. The three flags after it are marker, grid and keep; the differing seeds give each
// mode its own pattern of holes.
INSTANTIATE_TEST_SUITE_P(Layouts, CodeBlockLengths,
                         testing::Values(LayoutCase{"Marker", true, true, false, 1},
                                         LayoutCase{"NoMarker", false, true, false, 2},
                                         LayoutCase{"FileMode", true, false, false, 3},
                                         LayoutCase{"KeptBlocks", true, true, true, 4},
                                         LayoutCase{"KeptNoMarker", false, false, true, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BigBlk, LastCodeBlockBeforeEntriesWithoutDataReachesTheNextEntryWithData) {
  // Entry 0 has data, entries 1 and 2 none, entry 3 again: a rule that looked only at
  // the next entry would give entry 0's last code block a length of 0.
  ContainerParts parts;
  parts.header.width = 20;
  parts.header.height = 5;
  parts.subbands.resize(1);
  // Four blocks of 5 x 5 side by side, each band with data being a single 5 x 5 code block. Its
  // first code block is thus also its last, the one whose end has to be searched for in later
  // entries.
  for (int k = 0; k < 4; ++k)
    parts.subbands[0].blocks.push_back(make_block(
        5 * k, 0, 5 * k + 4, 4, 1, static_cast<std::uint8_t>(10 * k), {k == 0 || k == 3}, 5));
  // A known size of 8 bytes makes the expected length a plain number; with the two bytes that
  // follow, the read returns 10.
  parts.subbands[0].blocks[0].bands[0]->code_blocks[0].assign({0xFF, 0xA3, 1, 2, 3, 4, 5, 6});
  const std::vector<std::uint8_t> bytes = write_container(parts);
  const ScratchFile file(bytes);
  DBInfoFileMM db(FileSpecification(file.path()), false);
  db.lock();
  BigBlkBand& band = *db.get_big_block(0, 0)->band(0);
  EXPECT_EQ(band.code_block_length(0), 8u);
  EXPECT_EQ(band.read_code_block_bytes(0).size(), 10u);
  EXPECT_TRUE(db.get_big_block(0, 1)->band(0)->is_empty());
  db.unlock();
  // Also covers entry 3, whose code block is the last in the file and so ends by the end-of-data
  // rule and not at another entry.
  expect_database_matches(db, parts, bytes);
}

TEST(BigBlk, BandsWithoutDataInTheMiddle) {
  // With only bands 0 and 2, band 0's last code block ends at band 2's record.
  ContainerParts parts;
  parts.header.num_bands = 3;
  parts.header.width = 6;
  parts.header.height = 6;
  parts.subbands.resize(1);
  parts.subbands[0].blocks.push_back(make_block(0, 0, 5, 5, 3, 40, {true, false, true}, 4));
  ContainerLayout layout;
  const std::vector<std::uint8_t> bytes = write_container(parts, &layout);
  const ScratchFile file(bytes);
  DBInfoFile db(FileSpecification(file.path()), false);
  db.lock();
  BigBlk* block = db.get_big_block(0, 0);
  const auto& band0 = static_cast<const BigBlkBandFile&>(*block->band(0));
  EXPECT_TRUE(block->band(1)->is_empty());
  // A 6 x 6 band in 4 x 4 code blocks has 2 * 2 = 4 of them, so index 3 matches the last offset.
  // Its end must skip the empty band 1 and fall exactly on the first byte of band 2's record.
  EXPECT_EQ(band0.offsets().back() + band0.code_block_length(3),
            layout.subbands[0].blocks[0].bands[2].record_offset);
  db.unlock();
}

// An entry with no data in any band is valid and loads without an exception; its bands just report
// that they are empty.
TEST(BigBlk, AnEntryWithoutDataLoadsAsAllEmptyBands) {
  ContainerParts parts;
  parts.header.num_bands = 2;
  parts.header.width = 4;
  parts.header.height = 4;
  parts.subbands.resize(1);
  parts.subbands[0].blocks.push_back(make_block(0, 0, 3, 3, 2, 0, {false, false}));
  const ScratchFile file(write_container(parts));
  DBInfoFileMM db(FileSpecification(file.path()), false);
  db.lock();
  BigBlk* block = db.get_big_block(0, 0);
  EXPECT_TRUE(block->band(0)->is_empty());
  EXPECT_TRUE(block->band(1)->is_empty());
  db.unlock();
}

// A pointer from get_big_block describes a block only until the next load in this mode. After
// loading block 1, first also shows index 1 and the rectangle starting at column 8.
TEST(BigBlk, WithoutKeptBlocksEveryLoadFillsTheSameWorkBlock) {
  const ContainerParts parts = Orvex::TestSupport::tiled_container(16, 16, 0, 1, 8, 4);
  const ScratchFile file(write_container(parts));
  DBInfoFileMM db(FileSpecification(file.path()), false);
  db.lock();
  BigBlk* first = db.get_big_block(0, 0);
  BigBlk* second = db.get_big_block(0, 1);
  EXPECT_EQ(first, second);
  EXPECT_EQ(second->index(), 1);
  EXPECT_EQ(second->rect().x0, 8);
  db.unlock();
}

// Proves that no second read happens by making one fail: the file is damaged between two uses of
// the same database, and the kept block must still come back whole.
TEST(BigBlk, KeptBlocksAreReadOnceAndStayTheSameObject) {
  const ContainerParts parts = Orvex::TestSupport::tiled_container(16, 16, 0, 1, 8, 4);
  std::vector<std::uint8_t> bytes = write_container(parts);
  const ScratchFile file(bytes);
  DBInfoFileMM db(FileSpecification(file.path()), true);
  db.lock();
  BigBlk* first = db.get_big_block(0, 0);
  EXPECT_NE(db.get_big_block(0, 1), first);
  db.unlock();

  // Damage every band record on disk: only a block read again would notice.
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i)
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xAA) bytes[i + 1] = 0x00;
  {
    // The same path is rewritten at the same length, so positions in the file stay valid and a
    // block read from now on fails on its marker, not on a short file.
    std::ofstream out(file.path(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  db.lock();
  // Neither the unlock nor the damage may replace the kept block: the pointer taken before them
  // must still be the one returned, with its contents intact.
  EXPECT_EQ(db.get_big_block(0, 0), first);
  EXPECT_EQ(first->index(), 0);
  EXPECT_EQ(first->band(0)->num_code_blocks(), 4);
  EXPECT_THROW(db.get_big_block(0, 2), Exception);  // never loaded, so read now
  db.unlock();
}

// The file has one subband with one block, so 0 is the sole valid index for both. The calls try
// one past the end, a negative index and a subband that does not exist.
TEST(BigBlk, RefusesBlockIndexesOutsideTheSubband) {
  const ScratchFile file(HandMadeFile::bytes());
  DBInfoFile db(FileSpecification(file.path()), false);
  db.lock();
  EXPECT_THROW(db.get_big_block(0, 1), Exception);
  EXPECT_THROW(db.get_big_block(0, -1), Exception);
  EXPECT_THROW(db.get_big_block(1, 0), Exception);
  db.unlock();
}

// Damage to the hand-made file's entry or band record, raised when the block loads.
enum class Raises { Marker, IORead, IONone, DataFormat, Geometry };

struct DamageCase {
  const char* name;
  std::function<void(std::vector<std::uint8_t>&)> damage;
  Raises raises;
  // A part of the message, looked for in DataFormat cases alone. It tells apart checks that raise
  // the same class, so a case cannot pass because a different check refused the file.
  const char* detail = "";
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class BandRecordDamage : public testing::TestWithParam<DamageCase> {};

// Each case runs with and without kept blocks, since a failed load must raise the same exception
// in both modes.
TEST_P(BandRecordDamage, RaisesItsExceptionAndLeavesTheDatabaseUsable) {
  const DamageCase& c = GetParam();
  std::vector<std::uint8_t> bytes = HandMadeFile::bytes();
  c.damage(bytes);
  const ScratchFile file(bytes);
  for (bool keep : {false, true}) {
    // Opening and locking happen outside the try block: the damage has to pass both unnoticed and
    // surface when the block is loaded. An exception from either would fail the test.
    DBInfoFile db(FileSpecification(file.path()), keep);
    db.lock();
    // The handler for Exception has to stay last. Handlers are tried in order, and a base class
    // placed first would take the exceptions derived from it before their own checks could run.
    try {
      db.get_big_block(0, 0);
      ADD_FAILURE() << "loaded";
    } catch (const IOException& e) {
      ASSERT_TRUE(c.raises == Raises::IORead || c.raises == Raises::IONone) << e.message();
      EXPECT_EQ(e.kind(),
                c.raises == Raises::IORead ? IOException::KIND_READ : IOException::KIND_NONE);
    } catch (const DataFormatException& e) {
      ASSERT_EQ(c.raises, Raises::DataFormat) << e.message();
      EXPECT_NE(std::string(e.message()).find(c.detail), std::string::npos) << e.message();
    } catch (const GeometryException& e) {
      ASSERT_EQ(c.raises, Raises::Geometry) << e.message();
      EXPECT_EQ(std::string(e.message()),
                "Error construction a dimension object: Cannot have negative dimensions");
    } catch (const Exception& e) {
      // Reached by exceptions that none of the handlers above took, so a case expecting one of
      // those classes fails here with the message it got.
      ASSERT_EQ(c.raises, Raises::Marker) << e.message();
      EXPECT_EQ(std::string(e.message()), kMarker);
    }
    db.unlock();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BandRecordDamage,
    testing::Values(
        DamageCase{"NoBandMarker", [](auto& b) { b[HandMadeFile::kBandRecord] = 0xFE; },
                   Raises::Marker},
        DamageCase{"BandOffsetPastTheEnd",
                   [](auto& b) { patch_be32(b, HandMadeFile::kBandOffset, 999); },
                   Raises::DataFormat, "band offset 999 of band 0 of block 0 of subband 0"},
        DamageCase{
            "BandRecordAtTheLastByte",
            [](auto& b) { patch_be32(b, HandMadeFile::kBandOffset, HandMadeFile::kSize - 1); },
            Raises::Marker},
        DamageCase{"ShortCounts",
                   [](auto& b) {
                     // The record now starts four bytes before the end of the file. Its marker is
                     // written into the first two, so the marker check passes and just two bytes
                     // remain for the sixteen code-length counts.
                     patch_be32(b, HandMadeFile::kBandOffset, HandMadeFile::kSize - 4);
                     b[HandMadeFile::kSize - 4] = 0xFF;
                     b[HandMadeFile::kSize - 3] = 0xAA;
                   },
                   Raises::IORead},
        DamageCase{"CountAbove127", [](auto& b) { b[HandMadeFile::kCounts + 7] = 0x80; },
                   Raises::DataFormat, "code-length count 128 for length 8"},
        DamageCase{"CountsAbove256",
                   [](auto& b) {
                     // The file already has one code of length 1, so the sum is 1 + 127 + 127 + 2
                     // = 257. No single count exceeds 127, which would be refused by the check of
                     // the case above.
                     b[HandMadeFile::kCounts + 8] = 127;
                     b[HandMadeFile::kCounts + 9] = 127;
                     b[HandMadeFile::kCounts + 10] = 2;
                   },
                   Raises::DataFormat, "sum to 257 symbols"},
        DamageCase{"ShortSymbols", [](auto& b) { b[HandMadeFile::kCounts + 15] = 100; },
                   Raises::IORead},
        DamageCase{"ShortStep", [](auto& b) { b.resize(HandMadeFile::kStep + 2); }, Raises::IONone},
        DamageCase{"ShortCodeBlockSize",
                   [](auto& b) { b.resize(HandMadeFile::kCodeBlockHeight + 1); }, Raises::IONone},
        // Offsets the file cannot hold are refused before they are allocated.
        DamageCase{"ShortCodeBlockOffsets",
                   [](auto& b) { b.resize(HandMadeFile::kCodeBlockOffsets + 6); },
                   Raises::DataFormat,
                   "code-block offsets of band 0 of block 0 of subband 0 run past the end"},
        DamageCase{"NegativeCodeBlockWidth",
                   [](auto& b) { patch_be32(b, HandMadeFile::kCodeBlockWidth, 0xFFFFFFFF); },
                   Raises::Geometry},
        DamageCase{"ZeroCodeBlockHeight",
                   [](auto& b) { patch_be32(b, HandMadeFile::kCodeBlockHeight, 0); },
                   Raises::DataFormat, "code-block size 1 x 0"},
        // A 2 x 1 block of 1 x 1 code blocks needs 2 offsets; a 2^31-wide
        // one of 1 x 1 code blocks could not be backed by any file.
        DamageCase{"CodeBlockCountBeyondTheFile",
                   [](auto& b) {
                     // The picture is widened along with the block, whose last column becomes the
                     // width less one, so the block still fits the picture. At four bytes an
                     // offset, 2147483647 code blocks would need over 8 GB of offsets.
                     patch_be32(b, HandMadeFile::kWidth, 0x7FFFFFFF);
                     patch_be32(b, HandMadeFile::kRectangle + 8, 0x7FFFFFFE);
                   },
                   Raises::DataFormat,
                   "code-block offsets of band 0 of block 0 of subband 0 run past the end"},
        DamageCase{"CodeBlockOffsetsOutOfOrder",
                   [](auto& b) { patch_be32(b, HandMadeFile::kCodeBlockOffsets + 4, 99); },
                   Raises::DataFormat, "out of order"},
        DamageCase{"CodeBlockOffsetPastTheEnd",
                   [](auto& b) { patch_be32(b, HandMadeFile::kCodeBlockOffsets + 4, 0xFFFFFF00); },
                   Raises::DataFormat, "out of order or run past the end"},
        DamageCase{"MetadataOffsetBeforeTheBlock",
                   [](auto& b) { patch_be32(b, HandMadeFile::kEndOfDataMarker + 2, 50); },
                   Raises::DataFormat, "out of order"},
        DamageCase{"MetadataOffsetPastTheEnd",
                   [](auto& b) { patch_be32(b, HandMadeFile::kEndOfDataMarker + 2, 112); },
                   Raises::DataFormat, "run past the end"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BigBlk, AFailedLoadLeavesTheDatabaseReadyForTheNextBlock) {
  ContainerParts parts = Orvex::TestSupport::tiled_container(16, 8, 0, 1, 8, 4);
  ContainerLayout layout;
  std::vector<std::uint8_t> bytes = write_container(parts, &layout);
  // Zeroes the first byte of the band record's marker, so block 0 fails at the very start of its
  // record while block 1, the only other block, stays intact.
  bytes[layout.subbands[0].blocks[0].bands[0].record_offset] = 0;  // block 0 damaged
  const ScratchFile file(bytes);
  for (bool keep : {false, true}) {
    DBInfoFileMM db(FileSpecification(file.path()), keep);
    db.lock();
    EXPECT_THROW(db.get_big_block(0, 0), Exception);
    // Without kept blocks this load fills the work block that the failed one was using, so nothing
    // of the failure may remain in its index, offsets or code bytes.
    BigBlk* block = db.get_big_block(0, 1);
    EXPECT_EQ(block->index(), 1);
    EXPECT_EQ(bytes_of(block->band(0)->read_code_block_bytes(0)).at(2),
              parts.subbands[0].blocks[1].bands[0]->code_blocks[0][2]);
    EXPECT_THROW(db.get_big_block(0, 0), Exception);  // a failed block is not kept
    db.unlock();
  }
}

}  // namespace
