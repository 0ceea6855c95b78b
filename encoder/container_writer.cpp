// Lays out a complete MrSID container from its parts, in the order that the
// reader's code-block length rules rely on.
#include "encoder/container_writer.h"

#include <bit>
#include <cstring>
#include <fstream>
#include <limits>
#include <ostream>
#include <string>

#include "decoder/database/block_grid.h"
#include "decoder/database/db_info_file.h"
#include "decoder/database/subband_extent.h"
#include "decoder/foundation/data_format_exception.h"
#include "decoder/foundation/invalid_argument_exception.h"
#include "decoder/foundation/io_exception.h"

namespace Orvex {

namespace {

constexpr std::uint64_t kMaxOffset = std::numeric_limits<std::uint32_t>::max();
// 4 magic bytes, 3 version bytes and four 32-bit values make 23.
constexpr std::uint32_t kHeaderFixedSize = ContainerLayout::kSubbandTableOffset;
constexpr std::uint32_t kSubbandRecordHeaderSize = 8;
// Far above the 94 entries of 31 levels; keeps a test's wild nlev from
// writing gigabytes of table.
constexpr std::int64_t kMaxSubbandTable = 4096;

[[noreturn]] void reject(const std::string& what) {
  throw InvalidArgumentException(("ContainerWriter: " + what).c_str());
}

// Rounds up in both directions: a 100 x 60 rectangle in 64 x 64 code blocks needs 2 * 1. Both
// code-block sides must be at least 1, which check_band tests before the call.
std::uint64_t code_block_count(std::int64_t w, std::int64_t h, std::int64_t cbw, std::int64_t cbh) {
  return static_cast<std::uint64_t>((w + cbw - 1) / cbw) *
         static_cast<std::uint64_t>((h + cbh - 1) / cbh);
}

// Big-endian encoding of the file's integers and floats.
void put_be32(std::uint8_t* out, std::uint32_t v) {
  out[0] = static_cast<std::uint8_t>(v >> 24);
  out[1] = static_cast<std::uint8_t>(v >> 16);
  out[2] = static_cast<std::uint8_t>(v >> 8);
  out[3] = static_cast<std::uint8_t>(v);
}

}  // namespace

// Where the bytes go; positions count from the start of the file.
class ContainerWriter::Sink {
 public:
  virtual ~Sink() = default;
  virtual void write(const std::uint8_t* data, std::size_t size) = 0;
  // Overwrites bytes already written and leaves position_ alone; write() advances it.
  virtual void patch(std::uint64_t offset, const std::uint8_t* data, std::size_t size) = 0;
  std::uint64_t position() const { return position_; }

  void write_u8(std::uint8_t v) { write(&v, 1); }
  void write_u32(std::uint32_t v) {
    std::uint8_t b[4];
    put_be32(b, v);
    write(b, 4);
  }
  void write_i32(std::int32_t v) { write_u32(static_cast<std::uint32_t>(v)); }
  void write_float(float v) { write_u32(std::bit_cast<std::uint32_t>(v)); }
  void write_bytes(std::span<const std::uint8_t> bytes) {
    if (!bytes.empty()) write(bytes.data(), bytes.size());
  }

 protected:
  std::uint64_t position_ = 0;
};

class ContainerWriter::StreamSink : public ContainerWriter::Sink {
 public:
  // The stream may already hold data, so start_ marks where the container begins and offsets count
  // from there. A stream that cannot tell its position is refused here, since finish() has to seek
  // back.
  explicit StreamSink(std::ostream& out) : out_(out), start_(out.tellp()) {
    if (!out_ || start_ == std::streampos(-1)) throw IOException(IOException::KIND_WRITE);
  }
  void write(const std::uint8_t* data, std::size_t size) override {
    out_.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out_) throw IOException(IOException::KIND_WRITE);
    position_ += size;
  }
  // The second seek returns to the end of the container, so that a later write appends again. With
  // start_ at 100, offset 23 lands at stream position 123.
  void patch(std::uint64_t offset, const std::uint8_t* data, std::size_t size) override {
    out_.seekp(start_ + static_cast<std::streamoff>(offset));
    out_.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out_.seekp(start_ + static_cast<std::streamoff>(position_));
    if (!out_) throw IOException(IOException::KIND_WRITE);
  }

 private:
  std::ostream& out_;
  std::streampos start_;
};

class ContainerWriter::VectorSink : public ContainerWriter::Sink {
 public:
  explicit VectorSink(std::vector<std::uint8_t>& bytes) : bytes_(bytes), start_(bytes.size()) {}
  void write(const std::uint8_t* data, std::size_t size) override {
    bytes_.insert(bytes_.end(), data, data + size);
    position_ += size;
  }
  // Indexes from start_ afresh because insertions can move the vector's storage. The range must
  // lie within bytes already written.
  void patch(std::uint64_t offset, const std::uint8_t* data, std::size_t size) override {
    std::memcpy(bytes_.data() + start_ + offset, data, size);
  }

 private:
  std::vector<std::uint8_t>& bytes_;
  std::size_t start_;
};

// The header goes out during construction, so a refused header throws from here before a byte is
// written.
ContainerWriter::ContainerWriter(std::ostream& out, const ContainerHeader& header,
                                 ContainerChecks checks)
    : sink_(std::make_unique<StreamSink>(out)), header_(header), checks_(checks) {
  write_header();
}

ContainerWriter::ContainerWriter(std::vector<std::uint8_t>& bytes, const ContainerHeader& header,
                                 ContainerChecks checks)
    : sink_(std::make_unique<VectorSink>(bytes)), header_(header), checks_(checks) {
  write_header();
}

// Defined here, where Sink is a complete type, as unique_ptr needs to delete it. Destruction does
// not call finish(): a writer dropped before that leaves the subband table zero.
ContainerWriter::~ContainerWriter() = default;

void ContainerWriter::write_header() {
  const ContainerHeader& h = header_;
  if (checks_ == ContainerChecks::Strict) {
    if (h.num_bands < 1 || h.num_bands > DBLimits::kMaxBands)
      reject("num_bands must be 1 to " + std::to_string(DBLimits::kMaxBands));
    // The order of these tests matters: max_decomposition_levels sees sizes of at least 1, and 3 *
    // nlev is computed in int after nlev has been bounded.
    if (h.width < 1 || h.height < 1) reject("width and height must be at least 1");
    if (h.nlev < 0 || h.nlev > max_decomposition_levels(h.width, h.height))
      reject("nlev " + std::to_string(h.nlev) + " does not fit a picture of " +
             std::to_string(h.width) + " x " + std::to_string(h.height));
    if (h.num_subbands() != 3 * h.nlev + 1)
      reject("the subband table must have 3 * nlev + 1 entries");
  }
  // Applies in Lenient mode too, because the loop below writes this many entries. An nlev of -1
  // without an explicit count gives -2.
  if (h.num_subbands() < 0 || h.num_subbands() > kMaxSubbandTable)
    reject("a subband table of " + std::to_string(h.num_subbands()) + " entries");

  static constexpr std::uint8_t kMagic[4] = {'m', 's', 'i', 'd'};
  sink_->write(kMagic, 4);
  sink_->write(h.version.data(), 3);
  sink_->write_i32(h.num_bands);
  sink_->write_i32(h.nlev);
  sink_->write_i32(h.width);
  sink_->write_i32(h.height);
  // The table is filled in by finish(), once every record has its place.
  for (std::int64_t s = 0; s < h.num_subbands(); ++s) sink_->write_u32(0);
  // With nlev = 2 the table has 7 entries, so the marker sits at 23 + 28 = 51 and the metadata
  // offset field at 53.
  if (h.end_of_data_marker) {
    layout_.end_of_data_marker_offset = offset_here();
    sink_->write_u8(0xFF);
    sink_->write_u8(0xD0);
    sink_->write_u32(0);
  }
}

std::uint32_t ContainerWriter::offset_here() const {
  // Refuses a position beyond 32 bits instead of letting the cast wrap it.
  if (sink_->position() > kMaxOffset) reject("the file outgrows 32-bit offsets");
  return static_cast<std::uint32_t>(sink_->position());
}

void ContainerWriter::check_block(std::int32_t subband_index, const BlockEntryPart& block) const {
  // Required in Lenient mode as well: add_subband sizes the entries from num_bands but writes one
  // offset per slot, so a mismatch would shift what follows.
  if (static_cast<std::int64_t>(block.bands.size()) != header_.num_bands)
    reject("a block entry needs one band slot per band");
  if (checks_ == ContainerChecks::Lenient) return;
  const SubbandExtent extent =
      subband_extent(header_.width, header_.height, header_.nlev, subband_index);
  // The corners are inclusive, hence the >= against the extent, and x1 == x0 is a block one sample
  // wide.
  if (block.x0 < 0 || block.y0 < 0 || block.x1 < block.x0 || block.y1 < block.y0 ||
      block.x1 >= extent.width || block.y1 >= extent.height)
    reject("block rectangle outside subband " + std::to_string(subband_index));
  for (const auto& band : block.bands)
    if (band) check_band(block, *band);
}

// The grid reader refuses block layouts whose grid would outgrow the blocks.
void ContainerWriter::check_grid(std::int32_t subband_index, const SubbandPart& subband) const {
  std::vector<_rectangle> rects;
  rects.reserve(subband.blocks.size());
  for (const BlockEntryPart& block : subband.blocks)
    rects.emplace_back(block.x0, block.y0, 0, block.x1, block.y1, 0);
  // The grid is built just for its checks and discarded; its exception is translated to the one
  // that the other refusals use.
  try {
    BlockGrid::build(rects, subband_index);
  } catch (const DataFormatException&) {
    reject("the blocks of subband " + std::to_string(subband_index) + " do not form a grid");
  }
}

void ContainerWriter::check_band(const BlockEntryPart& block, const BandRecordPart& band) const {
  int symbols = 0;
  for (std::uint8_t count : band.bits) {
    if (count > 127) reject("more than 127 codes of one length");
    symbols += count;
  }
  if (symbols > 256 || static_cast<std::size_t>(symbols) != band.huffval.size())
    reject("the code-length counts must sum to the number of symbols, at most 256");
  if (band.code_block_width < 1 || band.code_block_height < 1)
    reject("code-block width and height must be at least 1");
  // Widened to 64 bits before the subtraction, with + 1 for the inclusive corners: x0 = 64 and x1
  // = 127 make 64 samples.
  const std::uint64_t m =
      code_block_count(std::int64_t{block.x1} - block.x0 + 1, std::int64_t{block.y1} - block.y0 + 1,
                       band.code_block_width, band.code_block_height);
  if (band.code_blocks.size() != m) reject("the code blocks must tile the block's rectangle");
}

// Works in three stages: check the parts, compute the offsets into placed, then write in the same
// order. Refusals come before the first byte of the subband, so a rejected call leaves the output
// and layout_ as they were. The returned reference points into layout_.subbands and may dangle
// after the next add_subband.
const SubbandLayout& ContainerWriter::add_subband(const SubbandPart& subband) {
  if (finished_) reject("add_subband after finish");
  // The call order decides the index, so subbands must arrive in the order of the table.
  const auto s = static_cast<std::int32_t>(layout_.subbands.size());
  if (s >= header_.num_subbands()) reject("more subbands than the subband table holds");
  for (const BlockEntryPart& block : subband.blocks) check_block(s, block);
  if (checks_ == ContainerChecks::Strict) check_grid(s, subband);

  // Place everything first: the entries hold the offsets of what follows them.
  SubbandLayout placed;
  placed.record_offset = offset_here();
  const std::uint64_t entry_size = block_entry_size(header_.num_bands);
  // The first band record follows the whole list of entries. An entry is 4 bytes per band plus 16
  // for the rectangle, so a subband record at 57 with two blocks of three bands starts its cursor
  // at 57 + 8 + 56 = 121.
  std::uint64_t cursor =
      placed.record_offset + kSubbandRecordHeaderSize + subband.blocks.size() * entry_size;
  for (std::size_t k = 0; k < subband.blocks.size(); ++k) {
    BlockEntryLayout entry;
    entry.entry_offset = static_cast<std::uint32_t>(placed.record_offset +
                                                    kSubbandRecordHeaderSize + k * entry_size);
    for (const auto& band : subband.blocks[k].bands) {
      BandLayout placed_band;
      if (band) {
        if (cursor > kMaxOffset) reject("the file outgrows 32-bit offsets");
        placed_band.record_offset = static_cast<std::uint32_t>(cursor);
        cursor += band_record_size(band->huffval.size(), band->code_blocks.size());
        for (const auto& code_block : band->code_blocks) {
          if (cursor > kMaxOffset) reject("the file outgrows 32-bit offsets");
          placed_band.code_block_offsets.push_back(static_cast<std::uint32_t>(cursor));
          cursor += code_block.size();
        }
      }
      // Absent bands are stored too, with offset 0, so that index b means the same band in placed
      // and in the parts.
      entry.bands.push_back(std::move(placed_band));
    }
    placed.blocks.push_back(std::move(entry));
  }
  // Covers the end of the last code block, which the tests of start offsets above do not reach.
  if (cursor > kMaxOffset) reject("the file outgrows 32-bit offsets");

  // From here the bytes must match the placement above field for field; a field added or reordered
  // here alone would make the stored offsets wrong.
  sink_->write_u8(0xFF);
  sink_->write_u8(0xAC);
  sink_->write_u8(subband.dither_offset_x);
  sink_->write_u8(subband.dither_offset_y);
  sink_->write_u32(static_cast<std::uint32_t>(subband.blocks.size()));
  for (std::size_t k = 0; k < subband.blocks.size(); ++k) {
    const BlockEntryPart& block = subband.blocks[k];
    for (const BandLayout& band : placed.blocks[k].bands) sink_->write_u32(band.record_offset);
    sink_->write_i32(block.x0);
    sink_->write_i32(block.y0);
    sink_->write_i32(block.x1);
    sink_->write_i32(block.y1);
  }
  for (std::size_t k = 0; k < subband.blocks.size(); ++k) {
    const BlockEntryPart& block = subband.blocks[k];
    for (std::size_t b = 0; b < block.bands.size(); ++b) {
      if (!block.bands[b]) continue;
      const BandRecordPart& band = *block.bands[b];
      sink_->write_u8(0xFF);
      sink_->write_u8(0xAA);
      sink_->write(band.bits.data(), band.bits.size());
      sink_->write_bytes(band.huffval);
      sink_->write_float(band.quant_step);
      sink_->write_i32(band.code_block_width);
      sink_->write_i32(band.code_block_height);
      for (std::uint32_t offset : placed.blocks[k].bands[b].code_block_offsets)
        sink_->write_u32(offset);
      for (const auto& code_block : band.code_blocks) sink_->write_bytes(code_block);
    }
  }
  layout_.subbands.push_back(std::move(placed));
  return layout_.subbands.back();
}

const ContainerLayout& ContainerWriter::finish(std::span<const std::uint8_t> metadata_block) {
  if (finished_) reject("finish called twice");
  if (checks_ == ContainerChecks::Strict) {
    if (static_cast<std::int64_t>(layout_.subbands.size()) != header_.num_subbands())
      reject("every subband must be added before finish");
    if (!metadata_block.empty() && !header_.end_of_data_marker)
      reject("a metadata block needs the end-of-data marker that locates it");
  }
  layout_.metadata_offset = offset_here();
  sink_->write_bytes(metadata_block);
  // A reader fetches two bytes past every code block, the last one included.
  if (!header_.end_of_data_marker || metadata_block.size() < 2) sink_->write(kTrailerBytes, 2);
  layout_.file_size = sink_->position();

  std::uint8_t b[4];
  // Subband s has its entry at 23 + 4 * s. In Lenient mode fewer subbands may have been added, and
  // the entries left over stay zero.
  for (std::size_t s = 0; s < layout_.subbands.size(); ++s) {
    put_be32(b, layout_.subbands[s].record_offset);
    sink_->patch(kHeaderFixedSize + 4 * s, b, 4);
  }
  if (header_.end_of_data_marker) {
    put_be32(b, layout_.metadata_offset);
    sink_->patch(layout_.end_of_data_marker_offset + 2, b, 4);
  }
  finished_ = true;
  return layout_;
}

std::vector<std::uint8_t> write_container(const ContainerParts& parts, ContainerLayout* layout,
                                          ContainerChecks checks) {
  std::vector<std::uint8_t> bytes;
  ContainerHeader header = parts.header;
  ContainerWriter writer(bytes, header, checks);
  for (const SubbandPart& subband : parts.subbands) writer.add_subband(subband);
  writer.finish(parts.metadata_block);
  // Copied out because the writer's layout ends with the writer; a null pointer means that the
  // caller does not want it.
  if (layout) *layout = writer.layout();
  return bytes;
}

ContainerLayout write_container_file(const ContainerParts& parts, const std::string& path,
                                     ContainerChecks checks) {
  // Truncates an existing file before the parts are checked; a later exception leaves the file as
  // far as it was written.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw IOException(path.c_str(), IOException::KIND_OPEN);
  ContainerWriter writer(out, parts.header, checks);
  for (const SubbandPart& subband : parts.subbands) writer.add_subband(subband);
  ContainerLayout layout = writer.finish(parts.metadata_block);
  // Closed by hand so that an error in the final flush reaches the test below; the destructor
  // would not report it.
  out.close();
  if (!out) throw IOException(path.c_str(), IOException::KIND_WRITE);
  return layout;
}

}  // namespace Orvex
