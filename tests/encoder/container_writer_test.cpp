// The container writer: header, subband table, records, band records and the
// order of the data that a reader's code-block length rules depend on.
#include "encoder/container_writer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "decoder/foundation/invalid_argument_exception.h"
#include "tests/support/container_fixture.h"

namespace {

using namespace Orvex;
using Orvex::TestSupport::read_be32;

// With the marker on, metadata of two bytes or more ends the file, so no FF D9 is expected after
// these eight bytes.
const std::vector<std::uint8_t> kMetadata = {0xFF, 0xD1, 0x00, 0x01, 0x00, 0x00, 0x12, 0x34};

// Walks the file front to back in the order the writer promises and checks
// that every offset the file stores points exactly where that walk stands:
// no gap, no overlap, nothing out of order.
void expect_sequential_file(const std::vector<std::uint8_t>& bytes, const ContainerParts& parts) {
  // An ASSERT that fails in here leaves this helper only; the test that called it carries on with
  // its own checks.
  const ContainerHeader& h = parts.header;
  // The first subband record follows the 23-byte header, one 4-byte offset per subband and the
  // optional 6-byte marker entry. Seven subbands with a marker give 23 + 28 + 6 = 57.
  std::size_t pos = 23 + 4 * parts.subbands.size() + (h.end_of_data_marker ? 6 : 0);
  for (std::size_t s = 0; s < parts.subbands.size(); ++s) {
    const SubbandPart& subband = parts.subbands[s];
    ASSERT_EQ(read_be32(bytes, 23 + 4 * s), pos) << "subband " << s;
    ASSERT_EQ(bytes[pos], 0xFF);
    ASSERT_EQ(bytes[pos + 1], 0xAC);
    EXPECT_EQ(bytes[pos + 2], subband.dither_offset_x);
    EXPECT_EQ(bytes[pos + 3], subband.dither_offset_y);
    ASSERT_EQ(read_be32(bytes, pos + 4), subband.blocks.size());
    // The record's fixed part is 8 bytes: two marker bytes, two dither offsets and a 4-byte block
    // count.
    const std::size_t entries = pos + 8;
    // An entry holds one offset per band and then the four corners, so three bands take 4 * 3 + 16
    // = 28 bytes.
    const std::size_t entry_size = 4 * h.num_bands + 16;
    // All entries of a subband come before the data of its first block, so the walk jumps over the
    // whole entry table here.
    pos = entries + subband.blocks.size() * entry_size;
    for (std::size_t k = 0; k < subband.blocks.size(); ++k) {
      const BlockEntryPart& block = subband.blocks[k];
      const std::size_t entry = entries + k * entry_size;
      EXPECT_EQ(static_cast<std::int32_t>(read_be32(bytes, entry + 4 * h.num_bands)), block.x0);
      EXPECT_EQ(static_cast<std::int32_t>(read_be32(bytes, entry + 4 * h.num_bands + 4)), block.y0);
      EXPECT_EQ(static_cast<std::int32_t>(read_be32(bytes, entry + 4 * h.num_bands + 8)), block.x1);
      EXPECT_EQ(static_cast<std::int32_t>(read_be32(bytes, entry + 4 * h.num_bands + 12)),
                block.y1);
      for (std::size_t b = 0; b < block.bands.size(); ++b) {
        const std::uint32_t band_offset = read_be32(bytes, entry + 4 * b);
        // A band without data is stored as offset 0 and takes no room, so the walk stays where it
        // is.
        if (!block.bands[b]) {
          EXPECT_EQ(band_offset, 0u);
          continue;
        }
        const BandRecordPart& band = *block.bands[b];
        ASSERT_EQ(band_offset, pos) << "subband " << s << " block " << k << " band " << b;
        ASSERT_EQ(bytes[pos], 0xFF);
        ASSERT_EQ(bytes[pos + 1], 0xAA);
        EXPECT_TRUE(std::equal(band.bits.begin(), band.bits.end(), bytes.begin() + pos + 2));
        // Two marker bytes plus the 16 code length counts.
        pos += 18;
        EXPECT_TRUE(std::equal(band.huffval.begin(), band.huffval.end(), bytes.begin() + pos));
        pos += band.huffval.size();
        // The float is compared by its bit pattern, so the stored step must match exactly, without
        // any rounding.
        EXPECT_EQ(read_be32(bytes, pos), std::bit_cast<std::uint32_t>(band.quant_step));
        EXPECT_EQ(static_cast<std::int32_t>(read_be32(bytes, pos + 4)), band.code_block_width);
        EXPECT_EQ(static_cast<std::int32_t>(read_be32(bytes, pos + 8)), band.code_block_height);
        // The step, the code block width and the height take 12 bytes; one offset per code block
        // follows, then the code blocks themselves in the same order.
        const std::size_t offsets = pos + 12;
        pos = offsets + 4 * band.code_blocks.size();
        for (std::size_t j = 0; j < band.code_blocks.size(); ++j) {
          ASSERT_EQ(read_be32(bytes, offsets + 4 * j), pos) << "code block " << j;
          EXPECT_TRUE(std::equal(band.code_blocks[j].begin(), band.code_blocks[j].end(),
                                 bytes.begin() + pos));
          pos += band.code_blocks[j].size();
        }
      }
    }
  }
  // This entry sits between the subband table and the first record, but it stores where the data
  // ends. It can be checked only now that the walk has passed the last code block.
  if (h.end_of_data_marker) {
    const std::size_t marker = 23 + 4 * parts.subbands.size();
    EXPECT_EQ(bytes[marker], 0xFF);
    EXPECT_EQ(bytes[marker + 1], 0xD0);
    EXPECT_EQ(read_be32(bytes, marker + 2), pos);
  }
  EXPECT_TRUE(
      std::equal(parts.metadata_block.begin(), parts.metadata_block.end(), bytes.begin() + pos));
  pos += parts.metadata_block.size();
  // The file closes with FF D9 unless the marker is on and the metadata has at least two bytes. In
  // that case the metadata is the last thing in the file.
  if (!h.end_of_data_marker || parts.metadata_block.size() < 2) {
    ASSERT_EQ(bytes.size(), pos + 2);
    EXPECT_EQ(bytes[pos], 0xFF);
    EXPECT_EQ(bytes[pos + 1], 0xD9);
  } else {
    EXPECT_EQ(bytes.size(), pos);
  }
}

// The valid starting point for the tests below: two levels give 3 * 2 + 1 = 7 subbands, with three
// bands each. The strict writer must accept it unchanged, or the rejection tests would prove
// nothing about the one thing they spoil.
ContainerParts sample_parts() {
  ContainerParts parts = Orvex::TestSupport::tiled_container(37, 21, 2, 3, 6, 4);
  // A block with data in bands 0 and 2 only, one with no data at all.
  parts.subbands[1].blocks[0] =
      Orvex::TestSupport::make_block(0, 0, 5, 5, 3, 200, {true, false, true});
  parts.subbands[1].blocks[1] =
      Orvex::TestSupport::make_block(6, 0, 8, 5, 3, 210, {false, false, false});
  // Its record shrinks to the 8 fixed bytes with a count of 0, yet the subband table still points
  // at it.
  parts.subbands[2].blocks.clear();  // a subband without blocks
  parts.metadata_block = kMetadata;
  return parts;
}

TEST(ContainerWriter, WritesTheHeaderValuesAndVersionBytes) {
  ContainerParts parts = sample_parts();
  parts.header.version = {0, 200, 3};
  ContainerLayout layout;
  const std::vector<std::uint8_t> bytes = write_container(parts, &layout);
  // Four tag bytes, three version bytes and four big-endian 32-bit values (bands, levels, width,
  // height) make up the 23 bytes before the subband table.
  EXPECT_EQ(std::memcmp(bytes.data(), "msid", 4), 0);
  EXPECT_EQ(bytes[4], 0);
  EXPECT_EQ(bytes[5], 200);
  EXPECT_EQ(bytes[6], 3);
  EXPECT_EQ(read_be32(bytes, 7), 3u);
  EXPECT_EQ(read_be32(bytes, 11), 2u);
  EXPECT_EQ(read_be32(bytes, 15), 37u);
  EXPECT_EQ(read_be32(bytes, 19), 21u);
  // The same place as 23 + 4 * 7 = 51, written from the level count: 27 covers the header and the
  // first table entry, and each level adds three entries of 4 bytes.
  EXPECT_EQ(layout.end_of_data_marker_offset, 27u + 12 * 2);
  EXPECT_EQ(layout.file_size, bytes.size());
  ASSERT_EQ(layout.subbands.size(), 7u);
  for (std::size_t s = 0; s < 7; ++s)
    EXPECT_EQ(read_be32(bytes, 23 + 4 * s), layout.subbands[s].record_offset);
}

// Each case is one shape of the data's end that the reader's rules treat apart.
struct SequenceCase {
  const char* name;
  bool marker;
  bool metadata;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SequenceCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }

class ContainerWriterSequence : public testing::TestWithParam<SequenceCase> {};

TEST_P(ContainerWriterSequence, LaysEveryPieceOutWhereTheNextOneBegins) {
  ContainerParts parts = sample_parts();
  parts.header.end_of_data_marker = GetParam().marker;
  // The sample comes with metadata, so a case without it has to take it out before writing.
  if (!GetParam().metadata) parts.metadata_block.clear();
  ContainerLayout layout;
  const std::vector<std::uint8_t> bytes = write_container(parts, &layout);
  expect_sequential_file(bytes, parts);
  // Band 1 of this block has no data, so the layout reports 0 just as the file does. Band 2 is the
  // third offset in the entry, 8 bytes in.
  EXPECT_EQ(layout.subbands[1].blocks[0].bands[1].record_offset, 0u);
  EXPECT_EQ(layout.subbands[1].blocks[0].bands[2].record_offset,
            read_be32(bytes, layout.subbands[1].blocks[0].entry_offset + 8));
}

// Metadata without a marker is left out because the strict writer rejects it. The case names
// become part of the test names, so they must be unique and may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Ends, ContainerWriterSequence,
                         testing::Values(SequenceCase{"MarkerAndMetadata", true, true},
                                         SequenceCase{"MarkerWithoutMetadata", true, false},
                                         SequenceCase{"NoMarker", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ContainerWriter, StreamFileAndMemoryGiveTheSameBytes) {
  const ContainerParts parts = sample_parts();
  const std::vector<std::uint8_t> memory = write_container(parts);

  std::stringstream stream;
  stream << "prefix";  // the file begins wherever the stream stands
  ContainerWriter writer(stream, parts.header);
  for (const SubbandPart& subband : parts.subbands) writer.add_subband(subband);
  writer.finish(parts.metadata_block);
  // Drops the six characters of "prefix". The rest can equal the memory version only if the stored
  // offsets count from where the stream stood, not from its beginning.
  const std::string streamed = stream.str().substr(6);
  EXPECT_EQ(std::vector<std::uint8_t>(streamed.begin(), streamed.end()), memory);

  const Orvex::TestSupport::ScratchFile scratch({});
  const ContainerLayout layout = write_container_file(parts, scratch.path());
  // Binary mode keeps line-end translation away from the bytes. The file is read straight after
  // the call, so the writer must have flushed it before returning.
  std::ifstream in(scratch.path(), std::ios::binary);
  const std::vector<std::uint8_t> from_file{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(from_file, memory);
  EXPECT_EQ(layout.file_size, memory.size());
}

struct RejectCase {
  const char* name;
  // Gets a fresh copy of the sample and breaks it in place.
  std::function<void(ContainerParts&)> spoil;
  bool lenient_writes;  // whether the lenient writer lays it out anyway
};

void PrintTo(const RejectCase& c, std::ostream* os) { *os << c.name; }

class ContainerWriterChecks : public testing::TestWithParam<RejectCase> {};

// Runs both modes on the same spoiled parts: strict must throw for each case, while lenient throws
// only where the case says it cannot lay the parts out.
TEST_P(ContainerWriterChecks, StrictRejectsWhatAReaderWouldRefuse) {
  ContainerParts parts = sample_parts();
  GetParam().spoil(parts);
  EXPECT_THROW(write_container(parts), InvalidArgumentException);
  if (GetParam().lenient_writes)
    EXPECT_NO_THROW(write_container(parts, nullptr, ContainerChecks::Lenient));
  else
    EXPECT_THROW(write_container(parts, nullptr, ContainerChecks::Lenient),
                 InvalidArgumentException);
}

// Dereferences without a check, so it relies on sample_parts() leaving the first block of subband
// 0 with data in band 0.
BandRecordPart& first_band(ContainerParts& parts) { return *parts.subbands[0].blocks[0].bands[0]; }

// Lenient still refuses three cases: no bands, a subband more than the table has room for, and a
// block whose band slots differ from the band count. A missing subband is written.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContainerWriterChecks,
    testing::Values(
        RejectCase{"NoBands", [](ContainerParts& p) { p.header.num_bands = 0; }, false},
        RejectCase{"TooManyBands",
                   [](ContainerParts& p) {
                     p.header.num_bands = 257;
                     // The sample's blocks have three band slots each. Against 257 bands that is a
                     // mismatch even lenient refuses, so the blocks must go for the band count
                     // alone to be tested.
                     for (SubbandPart& subband : p.subbands) subband.blocks.clear();
                   },
                   true},
        RejectCase{"ZeroWidth", [](ContainerParts& p) { p.header.width = 0; }, true},
        RejectCase{"NegativeNlev",
                   [](ContainerParts& p) {
                     p.header.nlev = -1;
                     // States the table size outright, because 3 * nlev + 1 would be -2 here while
                     // the parts still hold seven subbands.
                     p.header.subband_count = 7;
                   },
                   true},
        RejectCase{"NlevBeyondThePicture",
                   [](ContainerParts& p) {
                     // Two levels need a side of at least 3 samples.
                     p.header.width = 2;
                     p.header.height = 2;
                     // The blocks were made for a 37 by 21 picture and would lie outside this one,
                     // which would be a second reason to reject it.
                     for (SubbandPart& subband : p.subbands) subband.blocks.clear();
                   },
                   true},
        RejectCase{"MissingSubband", [](ContainerParts& p) { p.subbands.pop_back(); }, true},
        RejectCase{"ExtraSubband", [](ContainerParts& p) { p.subbands.emplace_back(); }, false},
        RejectCase{"BandSlotMissing",
                   [](ContainerParts& p) { p.subbands[0].blocks[0].bands.pop_back(); }, false},
        RejectCase{"RectangleOutsideSubband",
                   [](ContainerParts& p) { p.subbands[0].blocks[0].x1 = 40; }, true},
        RejectCase{"BlocksOffAGrid",
                   [](ContainerParts& p) {
                     // A diagonal of one-sample blocks cuts a grid of 4 n^2 cells.
                     std::vector<BlockEntryPart>& blocks = p.subbands[4].blocks;
                     blocks.clear();
                     // For k from 0 to 8 the blocks meet only at their corners: nine columns by
                     // nine rows make 81 cells, and 9 of them hold a block.
                     for (int k = 0; k < 9; ++k)
                       blocks.push_back(Orvex::TestSupport::make_block(k, k, k, k, 3, 0, {}, 1));
                   },
                   true},
        RejectCase{"NegativeRectangle", [](ContainerParts& p) { p.subbands[0].blocks[0].x0 = -1; },
                   true},
        RejectCase{"CountsAboveSymbols", [](ContainerParts& p) { first_band(p).bits[3] = 1; },
                   true},
        RejectCase{"NegativeCount",
                   [](ContainerParts& p) {
                     first_band(p).bits = {};
                     // As a signed byte 200 reads as -56.
                     first_band(p).bits[8] = 200;
                     // The symbol list is given the same length as the count, so the counts do not
                     // also exceed the symbols.
                     first_band(p).huffval.assign(200, 0);
                   },
                   true},
        RejectCase{"ZeroCodeBlockWidth",
                   [](ContainerParts& p) { first_band(p).code_block_width = 0; }, true},
        RejectCase{"CodeBlocksDoNotTile",
                   [](ContainerParts& p) { first_band(p).code_blocks.pop_back(); }, true},
        RejectCase{"MetadataWithoutMarker",
                   [](ContainerParts& p) { p.header.end_of_data_marker = false; }, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ContainerWriter, LenientWritesAShortTableForAWildNlev) {
  ContainerParts parts;
  parts.header.nlev = 1'000'000'000;
  // The stated count has to win over the level count: 3 * nlev + 1 would be 3,000,000,001, which
  // does not fit a signed 32-bit integer.
  parts.header.subband_count = 1;
  parts.subbands.resize(1);
  ContainerLayout layout;
  const std::vector<std::uint8_t> bytes = write_container(parts, &layout, ContainerChecks::Lenient);
  EXPECT_EQ(read_be32(bytes, 11), 1'000'000'000u);
  EXPECT_EQ(read_be32(bytes, 23), 33u);  // the table's one entry, then FF D0 and its offset
  // The one subband has no blocks and takes 8 bytes; with no metadata, FF D9 adds the last 2.
  EXPECT_EQ(bytes.size(), 33u + 8 + 2);
}

TEST(ContainerWriter, RefusesToAddAfterFinishing) {
  const ContainerParts parts = sample_parts();
  std::vector<std::uint8_t> bytes;
  ContainerWriter writer(bytes, parts.header);
  for (const SubbandPart& subband : parts.subbands) writer.add_subband(subband);
  // All seven table slots are filled by now, so an eighth subband is refused even before finish().
  EXPECT_THROW(writer.add_subband(parts.subbands[0]), InvalidArgumentException);
  writer.finish();
  // A second call would otherwise append the end of the file twice.
  EXPECT_THROW(writer.finish(), InvalidArgumentException);
}

}  // namespace
