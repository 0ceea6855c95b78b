// Reading the metadata block of a MrSID file: location, entries, shapes,
// damaged blocks and the listing.
#include "decoder/mrsid/mrsid_metadata.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "decoder/foundation/file_specification.h"
#include "decoder/foundation/io_exception.h"
#include "encoder/container_writer.h"
#include "encoder/metadata_writer.h"
#include "tests/decoder/mrsid/mrsid_test_files.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"

namespace Orvex {
namespace {

using TestSupport::ScratchFolder;
using V = MetadataValue;

// Round-trips metadata through real files: the fixture tests build blocks with MetadataWriter,
// wrap them in an otherwise blank picture, write that to the scratch folder and check what
// MrSIDMetadata makes of it. read() takes a bare block and passes the finished container to
// read_file(), which tests call directly when they need to damage or shorten the whole file. The
// reader must be told the level count the file was written with, since the metadata is located
// from it. The MetadataReader tests need no file and fill a MetadataReaderImp by hand.
class MrSIDMetadataTest : public ::testing::Test {
 protected:
  // Writes a file carrying block and reads its metadata back.
  MrSIDMetadata read(const std::vector<std::uint8_t>& block, std::int32_t nlev = 0) {
    // nlev goes to the writer and to the reader, so the two agree on where the metadata starts.
    return read_file(testing::file_with_metadata(block, nlev), nlev);
  }
  MrSIDMetadata read_file(const std::vector<std::uint8_t>& file, std::int32_t nlev = 0) {
    const std::string path = folder_.file("m" + std::to_string(serial_++) + ".sid");
    TestSupport::write_file(path, file);
    return MrSIDMetadata(FileSpecification(path), nlev);
  }

  ScratchFolder folder_;
  // Counts the files written so far; a test that reads several blocks gets a new name for each.
  int serial_ = 0;
};

// Keeps the order given, which for a table means row by row.
std::vector<V> ulongs(std::initializer_list<std::uint32_t> values) {
  std::vector<V> out;
  for (std::uint32_t v : values) out.push_back(V::of_ulong(v));
  return out;
}

// The values are picked so that a wrong type shows: 200, 65000 and 0xFFFFFFFF turn negative when
// read as signed, and 1234567.890625 needs more digits than a float holds. The fractions are exact
// in binary, so plain equality works.
TEST_F(MrSIDMetadataTest, EveryValueTypeReadsBack) {
  MetadataWriter w;
  w.add_single("T01", V::of_uchar(200));
  w.add_single("T02", V::of_ushort(65000));
  w.add_single("T03", V::of_ulong(0xFFFFFFFF));
  w.add_single("T05", V::of_string("NAD83 / UTM zone 17N"));
  w.add_single("T06", V::of_float(-0.125f));
  w.add_single("T07", V::of_double(1234567.890625));
  w.add_single("T08", V::of_schar(-5));
  w.add_single("T09", V::of_short(-30000));
  w.add_single("T10", V::of_long(-2000000000));
  const MrSIDMetadata m = read(w.bytes(), 2);
  EXPECT_EQ(m.lookup("T01").first().as_uchar(), 200);
  EXPECT_EQ(m.lookup("T02").first().as_ushort(), 65000);
  EXPECT_EQ(m.lookup("T03").first().as_ulong(), 0xFFFFFFFFu);
  EXPECT_EQ(m.lookup("T05").first().as_string(), "NAD83 / UTM zone 17N");
  EXPECT_EQ(m.lookup("T06").first().as_float(), -0.125f);
  EXPECT_EQ(m.lookup("T07").first().as_double(), 1234567.890625);
  EXPECT_EQ(m.lookup("T08").first().as_schar(), -5);
  EXPECT_EQ(m.lookup("T09").first().as_short(), -30000);
  EXPECT_EQ(m.lookup("T10").first().as_long(), -2000000000);
  // A string counts as one value however long it is, so its width is 1 and not its length.
  for (const char* key : {"T01", "T05", "T10"}) {
    EXPECT_EQ(m.lookup(key).dimensionality(), MetadataElement::Single);
    EXPECT_EQ(m.lookup(key).width(), 1);
    EXPECT_EQ(m.lookup(key).height(), 1);
  }
}

TEST_F(MrSIDMetadataTest, ExtentsGiveSingleArrayAndTableShapes) {
  MetadataWriter w;
  w.add_array("ARRAY", ulongs({1, 2, 3}));
  // Width comes first, then height: the rows are (10, 11), (20, 21) and (30, 31).
  w.add_table("TABLE", 2, 3, ulongs({10, 11, 20, 21, 30, 31}));
  // A height of 1 turns the two extents into an Array of width 4. A width of 1 is not treated
  // alike: see the malformed entries below.
  w.add_table("ROW", 4, 1, ulongs({5, 6, 7, 8}));
  // An array of one value reads back as Single, so the shape follows the extents and not the
  // writer call used.
  w.add_array("ONE", ulongs({9}));
  MetadataWriter::Entry none;  // no extent at all: one value
  none.key = "ZERO_EXTENTS";
  none.type = V::TYPE_ULONG;
  none.values = ulongs({77});
  w.add_entry(none);
  const MrSIDMetadata m = read(w.bytes());

  const MetadataElement& array = m.lookup("ARRAY");
  EXPECT_EQ(array.dimensionality(), MetadataElement::Array);
  EXPECT_EQ(array.width(), 3);
  EXPECT_EQ(array.height(), 1);
  // value() takes the row first, then the column; an array has only row 0.
  EXPECT_EQ(array.value(0, 2).as_ulong(), 3u);

  const MetadataElement& table = m.lookup("TABLE");
  EXPECT_EQ(table.dimensionality(), MetadataElement::Table);
  EXPECT_EQ(table.width(), 2);
  EXPECT_EQ(table.height(), 3);
  EXPECT_EQ(table.value(1, 0).as_ulong(), 20u);  // the entry's third value
  EXPECT_EQ(table.value(2, 1).as_ulong(), 31u);

  EXPECT_EQ(m.lookup("ROW").dimensionality(), MetadataElement::Array);
  EXPECT_EQ(m.lookup("ROW").width(), 4);
  EXPECT_EQ(m.lookup("ONE").dimensionality(), MetadataElement::Single);
  EXPECT_EQ(m.lookup("ZERO_EXTENTS").dimensionality(), MetadataElement::Single);
  EXPECT_EQ(m.lookup("ZERO_EXTENTS").first().as_ulong(), 77u);
}

TEST_F(MrSIDMetadataTest, StringArrayHoldsOneTextPerValue) {
  MetadataWriter w;
  // The empty text in the middle must keep its place. If it were skipped, "blue" would move to
  // column 1 and the width would be 2.
  w.add_array("NAMES", {V::of_string("red"), V::of_string(""), V::of_string("blue")});
  const MrSIDMetadata m = read(w.bytes());
  const MetadataElement& names = m.lookup("NAMES");
  // Stops the test on a wrong width, because the checks below index up to column 2.
  ASSERT_EQ(names.width(), 3);
  EXPECT_EQ(names.value(0, 0).as_string(), "red");
  EXPECT_EQ(names.value(0, 1).as_string(), "");
  EXPECT_EQ(names.value(0, 2).as_string(), "blue");
}

TEST_F(MrSIDMetadataTest, MissingKeyGivesTheNullElement) {
  MetadataWriter w;
  // The two keys share a long prefix, and the missing one sorts just before this one. A search for
  // the nearest key in order would land here, so lookup has to compare the whole key before it
  // answers.
  w.add_single("IMAGE::NO_DITHER", V::of_uchar(1));
  const MrSIDMetadata m = read(w.bytes());
  EXPECT_FALSE(m.is_empty());
  EXPECT_TRUE(m.has("IMAGE::NO_DITHER"));
  EXPECT_FALSE(m.has("IMAGE::NO_DATA_VALUE"));
  const MetadataElement& missing = m.lookup("IMAGE::NO_DATA_VALUE");
  // An unknown key is answered with an element that can still be queried, not with an exception,
  // so callers may test is_null() after the lookup.
  EXPECT_TRUE(missing.is_null());
  EXPECT_EQ(missing.key(), "");
  EXPECT_EQ(missing.height(), 0);
}

TEST_F(MrSIDMetadataTest, RepeatedKeyReplacesTheEarlierEntry) {
  MetadataWriter w;
  w.add_single("A", V::of_ulong(1));
  w.add_single("B", V::of_ulong(2));
  // The later entry replaces shape as well as values: A goes from a single 1 to the array 3, 4.
  w.add_array("A", ulongs({3, 4}));
  const MrSIDMetadata m = read(w.bytes());
  int count = 0;
  // Counts by iteration, because lookup() returns one element and would hide a leftover duplicate.
  for (const MetadataElement& e : m) count += e.key() == "A";
  EXPECT_EQ(count, 1);
  EXPECT_EQ(m.lookup("A").width(), 2);
  EXPECT_EQ(m.lookup("A").value(0, 1).as_ulong(), 4u);
  EXPECT_EQ(m.lookup("B").first().as_ulong(), 2u);
}

TEST_F(MrSIDMetadataTest, StartAndEndEntriesAreNoElementsAndNothingAfterTheEndIsRead) {
  MetadataWriter w;
  w.add_single("IMAGE::SOM", V::of_ushort(1));
  w.add_single("BEFORE", V::of_uchar(1));
  w.add_single("IMAGE::EOM", V::of_ushort(0));
  // A well-formed entry, so its absence can only come from the parse stopping at IMAGE::EOM.
  w.add_single("AFTER", V::of_uchar(2));
  const MrSIDMetadata m = read(w.bytes());
  EXPECT_TRUE(m.has("BEFORE"));
  EXPECT_FALSE(m.has("AFTER"));
  EXPECT_FALSE(m.has("IMAGE::SOM"));
  EXPECT_FALSE(m.has("IMAGE::EOM"));
}

TEST_F(MrSIDMetadataTest, EntriesWithoutValuesAreDropped) {
  MetadataWriter w;
  w.add_none("IMAGE::NOTHING");
  // Shows that an entry without values is stepped over and does not end the parse, as a malformed
  // one does.
  w.add_single("NEXT", V::of_uchar(3));
  const MrSIDMetadata m = read(w.bytes());
  EXPECT_FALSE(m.has("IMAGE::NOTHING"));
  EXPECT_EQ(m.lookup("NEXT").first().as_uchar(), 3);
}

TEST_F(MrSIDMetadataTest, KeysAreOrderedByTheirBytes) {
  MetadataWriter w;
  w.add_single("b", V::of_uchar(1));
  // The bytes compare as unsigned: B is 66, a is 97, b is 98 and 0xC3 is 195. As a signed char
  // 0xC3 would be -61 and would come first.
  w.add_single("\xc3\xa9", V::of_uchar(2));  // a byte above 0x7F sorts last
  w.add_single("B", V::of_uchar(3));
  w.add_single("a", V::of_uchar(4));
  const MrSIDMetadata m = read(w.bytes());
  std::vector<std::string> keys;
  for (const MetadataElement& e : m) keys.push_back(e.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"B", "a", "b", "\xc3\xa9"}));
}

TEST_F(MrSIDMetadataTest, NoMarkerBehindTheSubbandTableMeansNoMetadata) {
  MetadataWriter w;
  w.add_single("A", V::of_uchar(1));
  ContainerParts parts = testing::empty_picture(1, 1, 8, 8);
  // Without the marker the reader has nothing to find a block by. That counts as a file with no
  // metadata, not as an error, and iteration has nothing to visit.
  parts.header.end_of_data_marker = false;
  const MrSIDMetadata m = read_file(write_container(parts), 1);
  EXPECT_TRUE(m.is_empty());
  EXPECT_FALSE(m.has("A"));
  EXPECT_TRUE(m.begin() == m.end());
}

TEST_F(MrSIDMetadataTest, MarkerIsLookedUpBehindTheTableOfNlevLevels) {
  MetadataWriter w;
  w.add_single("A", V::of_uchar(1));
  const std::vector<std::uint8_t> file = testing::file_with_metadata(w.bytes(), 3);
  // Only the level count passed to the reader changes in these checks; the file bytes stay the
  // same.
  EXPECT_TRUE(read_file(file, 3).has("A"));
  // Told a different number of levels, the reader finds no marker there.
  EXPECT_TRUE(read_file(file, 2).is_empty());
  // Counts that no picture could have must also end in an empty reader, without an exception.
  EXPECT_TRUE(read_file(file, -1).is_empty());
  EXPECT_TRUE(read_file(file, 1000000).is_empty());
}

TEST_F(MrSIDMetadataTest, DamagedBlockHeaderLeavesTheReaderEmpty) {
  MetadataWriter good;
  good.add_single("A", V::of_uchar(1));
  // One byte to overwrite, at an index counted from the start of the block.
  struct Patch {
    std::size_t at;
    std::uint8_t byte;
  };
  const Patch patches[] = {{0, 0xFE}, {1, 0xD2}, {3, 0x02}};  // markers and version 2
  for (const Patch& p : patches) {
    // Starts again from the good block each time, so every patch is tested alone and one refusal
    // cannot hide another.
    std::vector<std::uint8_t> block = good.bytes();
    block[p.at] = p.byte;
    EXPECT_TRUE(read(block).is_empty()) << p.at;
  }
  // The same refusal for a version written by the writer itself, not patched in.
  EXPECT_TRUE(read(MetadataWriter(2).bytes()).is_empty());
  MetadataWriter old(-3);  // the version is signed: anything up to 1 is read
  old.add_single("A", V::of_uchar(1));
  // Taken as unsigned, -3 would be a huge version and the block would be refused.
  EXPECT_TRUE(read(old.bytes()).has("A"));
}

TEST_F(MrSIDMetadataTest, OffsetPastTheFileOrCutShortLeavesTheReaderEmpty) {
  MetadataWriter w;
  w.add_single("A", V::of_uchar(1));
  std::vector<std::uint8_t> file = testing::file_with_metadata(w.bytes());
  const std::size_t offset_at = 29;  // the block offset follows FF D0 at 27
  std::vector<std::uint8_t> far = file;
  // Raising the first byte of the offset points the block far beyond the end of this small file.
  far[offset_at] = 0x7F;
  EXPECT_TRUE(read_file(far).is_empty());
  // The file ends in the middle of the block offset.
  std::vector<std::uint8_t> cut(file.begin(), file.begin() + offset_at + 2);
  // Two bytes of the offset are left. The short read gives the same empty reader as a bad offset,
  // and no exception.
  EXPECT_TRUE(read_file(cut).is_empty());
}

// Each fixture writes GOOD, then a malformed entry, then LATER: the parse ends
// at the malformed entry and keeps what it read before.
TEST_F(MrSIDMetadataTest, MalformedEntryEndsTheParseKeepingEarlierEntries) {
  // The name appears only in the failure trace; the entry is written between two good ones.
  struct Case {
    const char* name;
    MetadataWriter::Entry entry;
  };
  // Without a count the number of values is written. A given count is written as it stands, so an
  // entry can claim more values than it carries.
  auto entry = [](std::string key, std::int32_t type, std::vector<std::int32_t> extents,
                  std::vector<V> values, std::optional<std::uint32_t> count = std::nullopt) {
    MetadataWriter::Entry e;
    e.key = std::move(key);
    e.type = type;
    e.extents = std::move(extents);
    e.values = std::move(values);
    e.count = count;
    return e;
  };
  // Where possible an entry breaks one rule and satisfies the others. The extents -1 and -1
  // multiply to 1 and so match the count, which leaves only the sign to catch; 1, 1, 1 matches
  // too, so only the number of extents is wrong. The table of 1 x 4 has its 4 values and is still
  // refused. The count 0x10000000 of 8-byte doubles comes to 2^31 bytes, one more than a signed
  // 32-bit integer can hold, so the size check has to work in a wider type.
  const Case cases[] = {
      {"count above the extents", entry("BAD", V::TYPE_ULONG, {2}, ulongs({1, 2, 3}))},
      {"count below the extents", entry("BAD", V::TYPE_ULONG, {2, 2}, ulongs({1, 2, 3}))},
      {"key of 101 characters", entry(std::string(101, 'K'), V::TYPE_ULONG, {1}, ulongs({1}))},
      {"three extents", entry("BAD", V::TYPE_ULONG, {1, 1, 1}, ulongs({1}))},
      {"negative extent", entry("BAD", V::TYPE_ULONG, {-1, -1}, ulongs({1}))},
      {"unknown type", entry("BAD", 12, {1}, ulongs({1}))},
      {"unset type", entry("BAD", 11, {1}, ulongs({1}))},
      {"count past the file end", entry("BAD", V::TYPE_DOUBLE, {0x10000000}, {}, 0x10000000)},
      {"table of width 1", entry("BAD", V::TYPE_ULONG, {1, 4}, ulongs({1, 2, 3, 4}))},
      {"array of width 0", entry("BAD", V::TYPE_ULONG, {0}, {})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MetadataWriter w;
    w.add_single("GOOD", V::of_uchar(1));
    w.add_entry(c.entry);
    // This entry is sound by itself; it is lost because the reader does not search for a new start
    // after a bad entry.
    w.add_single("LATER", V::of_uchar(2));
    const MrSIDMetadata m = read(w.bytes());
    EXPECT_TRUE(m.has("GOOD"));
    EXPECT_FALSE(m.has("BAD"));
    EXPECT_FALSE(m.has("LATER"));
  }
}

TEST_F(MrSIDMetadataTest, KeyOfExactlyOneHundredCharactersIsRead) {
  MetadataWriter w;
  // The longest key accepted; the case of 101 characters above is the first one refused.
  const std::string key(100, 'K');
  w.add_single(key, V::of_uchar(9));
  EXPECT_EQ(read(w.bytes()).lookup(key).first().as_uchar(), 9);
}

TEST_F(MrSIDMetadataTest, BlockCutAnywhereKeepsTheEntriesBeforeTheCut) {
  MetadataWriter w;
  // The end entry is switched off while measuring, so that each size below ends exactly at the
  // last byte of the entry just added.
  w.set_end_entry(false);
  w.add_single("A", V::of_ulong(1));
  const std::size_t after_a = w.bytes().size();
  w.add_array("B", {V::of_string("one"), V::of_string("two")});
  const std::size_t after_b = w.bytes().size();
  // Back on for the real block, so the last cuts fall inside the end entry, where A and B must
  // both survive.
  w.set_end_entry(true);
  const std::vector<std::uint8_t> block = w.bytes();
  const std::vector<std::uint8_t> file = testing::file_with_metadata(block);
  // The block is the last thing in the file, so its start follows from the two sizes. This breaks
  // if the container writer ever puts something behind it.
  const std::size_t block_start = file.size() - block.size();
  // Runs from no block bytes at all to all but the last one.
  for (std::size_t cut = 0; cut < block.size(); ++cut) {
    SCOPED_TRACE(cut);
    const std::vector<std::uint8_t> shorter(file.begin(), file.begin() + block_start + cut);
    const MrSIDMetadata m = read_file(shorter);
    // Equality checks both directions: A is missing while even its last byte is cut off, and
    // present from cut == after_a onwards. For B this also means that an array whose second string
    // is cut is dropped whole, not kept with one value.
    EXPECT_EQ(m.has("A"), cut >= after_a);
    EXPECT_EQ(m.has("B"), cut >= after_b);
  }
}

TEST_F(MrSIDMetadataTest, BlockWithoutItsEndEntryKeepsEverythingUpToTheFileEnd) {
  MetadataWriter w;
  w.add_single("A", V::of_ulong(1));
  w.add_single("B", V::of_ulong(2));
  // Takes effect when bytes() is called, so it may follow the entries. The end of the file then
  // ends the block.
  w.set_end_entry(false);
  const MrSIDMetadata m = read(w.bytes());
  EXPECT_TRUE(m.has("A"));
  EXPECT_TRUE(m.has("B"));
}

TEST(MrSIDMetadata, FileThatCannotBeOpenedRaisesTheOpenKind) {
  ScratchFolder folder;
  try {
    // The constructor itself opens the file, so the exception comes from here and not from a later
    // lookup.
    MrSIDMetadata(FileSpecification(folder.file("absent.sid")), 0);
    ADD_FAILURE() << "opened";
  } catch (const IOException& e) {
    EXPECT_EQ(e.kind(), IOException::KIND_OPEN);
    // The message has to name the file, or the user could not tell which one failed.
    EXPECT_NE(std::string(e.message()).find("absent.sid"), std::string::npos);
  }
}

TEST(MetadataReader, LookupAnswersTheFirstOfSeveralElementsOfAKey) {
  // Filled by hand, because reading a file replaces an earlier element of the same key and could
  // not leave two of them.
  auto imp = std::make_unique<MetadataReaderImp>();
  for (std::uint8_t v : {1, 2}) {
    MetadataElement e("K", MetadataElement::Single, 1, 1);
    e.value(0, 0) = V::of_uchar(v);
    imp->insert(e);
  }
  // The reader takes over the elements, and imp is null afterwards, so all inserts must come
  // first.
  const MetadataReader reader(std::move(imp));
  EXPECT_EQ(reader.lookup("K").first().as_uchar(), 1);
}

TEST_F(MrSIDMetadataTest, ListingShowsEveryElementInKeyOrder) {
  MetadataWriter w;
  // Twelve values, because the listing puts ten on a line: the second line holds only 10 to 11.
  std::vector<V> twelve;
  for (std::uint32_t i = 0; i < 12; ++i)
    twelve.push_back(V::of_ushort(static_cast<std::uint16_t>(i * 100)));
  w.add_array("ARRAY", twelve);
  w.add_single("DOUBLE", V::of_double(0.1));
  w.add_single("FLOAT", V::of_float(2.5f));
  // Signed chars are listed as letters, while the unsigned char 7 below is listed as a number.
  w.add_array("LETTERS", {V::of_schar('o'), V::of_schar('k')});
  w.add_single("NAME", V::of_string("hello world"));
  w.add_single("ULONG", V::of_ulong(4000000000u));
  w.add_single("UCHAR", V::of_uchar(7));
  // Added last but listed before UCHAR and ULONG: the listing follows the keys, not the order of
  // writing.
  w.add_single("SLONG", V::of_long(-12));
  const MrSIDMetadata m = read(w.bytes());
  std::ostringstream out;
  m.dump(out);
  // The text is compared whole, with the blank after each number. A string stands directly behind
  // the count and has no line of value ranges.
  EXPECT_EQ(out.str(),
            "Key: ARRAY\n\t--- 12 Value(s): "
            "\n\t Values( 0 to 9 ):  0 100 200 300 400 500 600 700 800 900 "
            "\n\t Values( 10 to 11 ):  1000 1100 "
            "\n\t--- Type: unsigned short\n\n"
            "Key: DOUBLE\n\t--- 1 Value(s): \n\t Values( 0 to 0 ):  0.1 \n\t--- Type: double\n\n"
            "Key: FLOAT\n\t--- 1 Value(s): \n\t Values( 0 to 0 ):  2.5 \n\t--- Type: float\n\n"
            "Key: LETTERS\n\t--- 2 Value(s): \n\t Values( 0 to 1 ):  o k \n\t--- Type: signed "
            "char\n\n"
            "Key: NAME\n\t--- 1 Value(s): hello world\n\t--- Type: ascii string\n\n"
            "Key: SLONG\n\t--- 1 Value(s): \n\t Values( 0 to 0 ):  -12 \n\t--- Type: signed "
            "long\n\n"
            "Key: UCHAR\n\t--- 1 Value(s): \n\t Values( 0 to 0 ):  7 \n\t--- Type: unsigned "
            "char\n\n"
            "Key: ULONG\n\t--- 1 Value(s): \n\t Values( 0 to 0 ):  4000000000 \n\t--- Type: "
            "unsigned long\n\n");

  ::testing::internal::CaptureStdout();
  // Without an argument the listing goes to standard output and must match the stream version
  // exactly.
  m.dump();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), out.str());
}

TEST(MetadataReader, ListingOfAnElementWithoutValueTypeShowsOnlyItsHead) {
  auto imp = std::make_unique<MetadataReaderImp>();
  MetadataElement none("NONE", MetadataElement::Single, 1, 1);
  // One type byte of 4 is the whole input: it brings no data, and the value is left with no type
  // to list.
  std::istringstream type_four(std::string("\x04", 1));
  none.value(0, 0).load(type_four, 1);
  imp->insert(none);
  const MetadataReader reader(std::move(imp));
  std::ostringstream out;
  reader.dump(out);
  // The listing stops after the count, with no values, no type line and no blank line at the end.
  EXPECT_EQ(out.str(), "Key: NONE\n\t--- 1 Value(s): \n");
}

}  // namespace
}  // namespace Orvex
