// The block database of a MrSID file: reads and checks the header and every
// subband record when constructed, then loads big blocks and code-block bytes
// while a decode holds it open.
#include "decoder/database/db_info_file.h"

#include <cstring>
#include <limits>
#include <string>

#include "decoder/database/big_blk_iter_file.h"
#include "decoder/foundation/byte_order.h"
#include "decoder/foundation/data_format_exception.h"
#include "decoder/foundation/invalid_argument_exception.h"
#include "decoder/foundation/io_exception.h"
#include "decoder/foundation/status.h"
#include "decoder/foundation/throw_status.h"
#include "decoder/foundation/typed_stream.h"
#include "decoder/foundation/unsupported_version_exception.h"

namespace Orvex {

namespace {

// The magic (4 bytes), the version (3) and the four header integers (16) come first, so the table
// of subband record offsets begins at 4 + 3 + 16 = 23.
constexpr std::uint64_t kSubbandTableOffset = 23;
// Marker (2 bytes), the two dither bytes and the block count (4); the block entries follow
// directly.
constexpr std::uint64_t kSubbandRecordHeaderSize = 8;
constexpr std::uint64_t kBandRecordFixedSize = 30;  // marker, counts, step, code-block size
constexpr std::int32_t kMaxSymbols = 256;
constexpr std::int32_t kBigEndian = BYTE_ORDER_BIG_ENDIAN;

[[noreturn]] void reject(const std::string& detail) { throw DataFormatException(detail.c_str()); }

std::string where(std::int32_t s, std::int32_t k) {
  return "block " + std::to_string(k) + " of subband " + std::to_string(s);
}

std::string where(std::int32_t s, std::int32_t k, std::int32_t b) {
  return "band " + std::to_string(b) + " of " + where(s, k);
}

void expect_marker(std::istream& in, int second) {
  // A byte read at the end of the file is EOF, which matches neither.
  const int first = in.get();
  const int next = in.get();
  if (first != 0xFF || next != second) throw_status(kMarkerProblemEncountered);
}

}  // namespace

// The file is open only while the constructor reads it; later each lock() opens it again. The
// header is checked before the records are read, because nlev_ gives the number of subbands and
// num_bands_ the size of a block entry. The work block comes last, as it needs num_bands_ too.
DBInfoFile::DBInfoFile(const FileSpecification& file_spec, bool keep_blocks,
                       RandomAccessFile::Access access)
    : file_spec_(file_spec), keep_blocks_(keep_blocks), access_(access) {
  open();
  read_header();
  check_header();
  // The records grow one by one, each after its table entry was read, so a
  // table that the file cuts short sizes nothing and fails as a short read.
  for (std::int32_t i = 0; i < num_subbands(); ++i) subband_infos_.push_back(read_subband_info(i));
  close();
  make_work_block();
}

DBInfoFile::~DBInfoFile() { close(); }

// Makes a worker that shares the source's open file but starts closed: its own lock() opens a
// stream over the borrowed file. The source has a file_ only between open() and close(), so a null
// one here means that it is not open. A worker never keeps blocks, so each load overwrites its own
// work block.
DBInfoFile::DBInfoFile(const DBInfoFile& source)
    : file_spec_(source.file_spec_),
      borrowed_file_(source.file_),
      keep_blocks_(false),
      access_(source.access_) {
  if (!borrowed_file_) throw IOException(file_spec_, IOException::KIND_READ);
  width_ = source.width_;
  height_ = source.height_;
  nlev_ = source.nlev_;
  num_bands_ = source.num_bands_;
  version_ = source.version_;
  file_size_ = source.file_size_;
  // The records are built anew from their four values, without the blocks that the source may
  // keep: those name the source as their owner.
  for (std::int32_t i = 0; i < num_subbands(); ++i) {
    const SubbandInfoFile& info = source.subband_info_file(i);
    subband_infos_.push_back(
        std::make_unique<SubbandInfoFile>(info.dither_offset_x(), info.dither_offset_y(),
                                          info.num_blocks(), info.subband_record_offset()));
  }
  make_work_block();
}

std::unique_ptr<DBInfo> DBInfoFile::make_worker() const {
  return std::unique_ptr<DBInfo>(new DBInfoFile(*this));
}

// Everything is built in locals and moved into the members at the end, so a failure on the way
// leaves the database closed. The buffer refers to the file and the stream to the buffer; moving
// the pointers does not move the objects, so these references hold.
void DBInfoFile::open() {
  if (is_open()) return;
  std::shared_ptr<const RandomAccessFile> file =
      borrowed_file_ ? borrowed_file_
                     : std::make_shared<const RandomAccessFile>(file_spec_, access_);
  auto buffer = std::make_unique<RandomAccessStreamBuffer>(*file);
  auto in = std::make_unique<std::istream>(buffer.get());
  file_size_ = file->size();
  stream_buffer_ = std::move(buffer);
  stream_ = std::move(in);
  file_ = std::move(file);
}

// Torn down from the user to the used: the stream refers to the buffer and the buffer to the file.
// Dropping file_ gives up only this share of the file; a worker or a holder of mapping_keeper()
// can keep it open longer.
void DBInfoFile::close() {
  stream_.reset();
  stream_buffer_.reset();
  file_.reset();
}

void DBInfoFile::lock() {
  DBInfo::lock();
  try {
    open();
  } catch (...) {
    // The caller got no lock and will not call unlock(), so the mutex must be released here or the
    // next lock() would wait forever.
    DBInfo::unlock();
    throw;
  }
}

void DBInfoFile::unlock() {
  // Closed while the mutex is still held; the other way round, another thread could open the file
  // in lock() and have its stream torn down here.
  close();
  DBInfo::unlock();
}

std::istream& DBInfoFile::stream() {
  if (!stream_) throw IOException(file_spec_, IOException::KIND_READ);
  return *stream_;
}

void DBInfoFile::seek(std::uint64_t offset) {
  // After a failed read the stream stays failed: the seek is skipped and the
  // next read fails as well.
  std::istream& in = stream();
  if (in.good()) in.seekg(static_cast<std::streamoff>(offset));
}

void DBInfoFile::read_header() {
  std::istream& in = stream();
  if (in.good()) in.seekg(0);
  if (!in.good()) throw IOException(IOException::KIND_READ);
  // The zeroed fifth byte ends the string for strcmp. A file shorter than four bytes leaves zeros
  // as well and is reported as no MrSID image, not as a read failure.
  char magic[5] = {};
  in.read(magic, 4);
  if (std::strcmp(magic, "msid") != 0) throw_status(kNotABonafideMrSIDImage);
  in.read(reinterpret_cast<char*>(version_.data()), 3);
  if (!in.good()) throw IOException(IOException::KIND_READ);
  // Versions 0.x and 1.0 pass whatever their third byte is; 1.1 and 2.0 are refused.
  if (version_[0] > 1 || (version_[0] == 1 && version_[1] != 0))
    throw_status<UnsupportedVersionException>(kNewerMrSIDImageThanSDKSupports);
  read_int32(in, num_bands_, kBigEndian);
  read_int32(in, nlev_, kBigEndian);
  read_int32(in, width_, kBigEndian);
  read_int32(in, height_, kBigEndian);
}

// Guards all that is sized by the header: num_bands_ sets the length of a block entry and the
// number of band objects, nlev_ the number of subbands (3 * nlev_ + 1). The sides are checked
// before the levels because the level limit is derived from them.
void DBInfoFile::check_header() const {
  if (num_bands_ < 1 || num_bands_ > DBLimits::kMaxBands)
    reject("num_bands is " + std::to_string(num_bands_) + "; a picture has 1 to " +
           std::to_string(DBLimits::kMaxBands) + " bands");
  if (width_ < 1) reject("width is " + std::to_string(width_) + "; it must be positive");
  if (height_ < 1) reject("height is " + std::to_string(height_) + "; it must be positive");
  // A level beyond the halvings that take the longer side to one sample would
  // only add empty subbands.
  const std::int32_t max_levels = max_decomposition_levels(width_, height_);
  if (nlev_ < 0 || nlev_ > max_levels)
    reject("nlev is " + std::to_string(nlev_) + "; a picture of " + std::to_string(width_) + " x " +
           std::to_string(height_) + " has 0 to " + std::to_string(max_levels) + " levels");
}

std::unique_ptr<SubbandInfoFile> DBInfoFile::read_subband_info(std::int32_t i) {
  std::istream& in = stream();
  // Table entries are four bytes each: the entry of subband 2 is at 23 + 8 = 31.
  seek(kSubbandTableOffset + 4 * std::uint64_t(i));
  std::uint32_t record_offset = 0;
  read_uint32(in, record_offset, kBigEndian);
  if (record_offset >= file_size_)
    reject("subband record offset " + std::to_string(record_offset) + " of subband " +
           std::to_string(i) + " lies past the end of the file");
  seek(record_offset);
  expect_marker(in, 0xAC);
  const int dither_x = in.get();
  const int dither_y = in.get();
  if (!in.good()) throw IOException(IOException::KIND_READ);
  std::uint32_t num_blocks = 0;
  read_uint32(in, num_blocks, kBigEndian);
  // Every block needs its entry in the file, so the count is checked before
  // anything is sized by it.
  const std::uint64_t entries = record_offset + kSubbandRecordHeaderSize;
  // The subtraction is unsigned and would wrap to a huge room if the record's header reached past
  // the end of the file.
  const std::uint64_t room = file_size_ > entries ? file_size_ - entries : 0;
  // With 3 bands an entry takes 28 bytes, so 100 bytes of room admit at most 3 blocks. The second
  // limit lets the count fit the signed type it is cast to below. A count of 0 is accepted, and an
  // iterator over such a subband ends at once.
  if (num_blocks > room / block_entry_bytes() ||
      num_blocks > std::uint32_t(std::numeric_limits<std::int32_t>::max()))
    reject("num_blocks " + std::to_string(num_blocks) + " of subband " + std::to_string(i) +
           " needs " + std::to_string(block_entry_bytes()) +
           " bytes per block entry; the file holds " + std::to_string(room) +
           " bytes after the record");
  return std::make_unique<SubbandInfoFile>(dither_x, dither_y,
                                           static_cast<std::int32_t>(num_blocks), record_offset);
}

// Makes a fresh block with one empty band object per band and replaces the old one only when it is
// complete, so a failure leaves work_block_ as it was.
void DBInfoFile::make_work_block() {
  auto block = std::make_unique<BigBlk>(this, num_bands_);
  for (std::int32_t b = 0; b < num_bands_; ++b) {
    auto band = std::make_unique<BigBlkBandFile>(this);
    // Without kept blocks every load reuses this one buffer.
    if (!keep_blocks_) band->set_symbol_table(std::vector<std::uint8_t>(kMaxSymbols));
    block->set_band_object(b, std::move(band));
  }
  work_block_ = std::move(block);
}

const SubbandInfoFile& DBInfoFile::subband_info_file(std::int32_t i) const {
  return static_cast<const SubbandInfoFile&>(subband_info(i));
}

// With 3 bands and a record at 1000, the entry of block 2 is at 1000 + 8 + 2 * 28 = 1064. The
// block index is not checked here; callers pass one that they have checked or counted.
std::uint64_t DBInfoFile::entry_offset(std::int32_t subband_index, std::int32_t block_index) const {
  return subband_info_file(subband_index).subband_record_offset() + kSubbandRecordHeaderSize +
         std::uint64_t(block_index) * block_entry_bytes();
}

// One 4-byte offset per band, then the rectangle as four 4-byte integers: 28 bytes for 3 bands.
std::uint64_t DBInfoFile::block_entry_bytes() const { return 4 * std::uint64_t(num_bands_) + 16; }

CountedPointer<BigBlkIter> DBInfoFile::make_iterator(std::int32_t subband_index,
                                                     const _rectangle& region) {
  check_subband_index(subband_index);
  CountedPointer<BigBlkIter> iterator(new BigBlkIterFile(this));
  // Starting loads the first block, so the database must be open by now.
  iterator->start(subband_index, region);
  return iterator;
}

// Without kept blocks the result is the work block, which the next call overwrites. With them a
// block is loaded once: the filled work block itself passes to the subband's record, which returns
// it on later calls, and a new work block takes its place. A load that throws keeps nothing, so
// the next call tries again.
BigBlk* DBInfoFile::get_big_block(std::int32_t subband_index, std::int32_t block_index) {
  check_block_index(subband_index, block_index);
  if (!keep_blocks_) {
    load_big_block(subband_index, block_index);
    return work_block_.get();
  }
  auto& info = static_cast<SubbandInfoFile&>(*subband_infos_[subband_index]);
  if (BigBlk* kept = info.kept_block(block_index)) return kept;
  load_big_block(subband_index, block_index);
  // The replacement is made first so that a failure leaves a work block.
  std::unique_ptr<BigBlk> loaded = std::move(work_block_);
  try {
    make_work_block();
  } catch (...) {
    work_block_ = std::move(loaded);
    throw;
  }
  return info.keep_block(block_index, std::move(loaded));
}

_rectangle DBInfoFile::read_block_rectangle(std::int32_t subband_index, std::int32_t block_index) {
  std::istream& in = stream();
  // The rectangle stands after the entry's band offsets. Seeking to it here lets this method be
  // called without loading the block.
  seek(entry_offset(subband_index, block_index) + 4 * std::uint64_t(num_bands_));
  std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  read_int32(in, x0, kBigEndian);
  read_int32(in, y0, kBigEndian);
  read_int32(in, x1, kBigEndian);
  read_int32(in, y1, kBigEndian);
  const SubbandExtent extent = subband_extent(subband_index);
  // Both corners are inclusive: in a subband 64 wide, x1 may be at most 63, and x0 equal to x1 is
  // one column. The code-block count of each band rests on this check, since it is computed from
  // the rectangle.
  if (x0 < 0 || y0 < 0 || x1 < x0 || y1 < y0 || x1 >= extent.width || y1 >= extent.height)
    reject("rectangle (" + std::to_string(x0) + ", " + std::to_string(y0) + ")-(" +
           std::to_string(x1) + ", " + std::to_string(y1) + ") of " +
           where(subband_index, block_index) + " does not lie inside the subband's " +
           std::to_string(extent.width) + " x " + std::to_string(extent.height) + " coefficients");
  return _rectangle(x0, y0, 0, x1, y1, 0);
}

// Fills the work block, in an order that matters. The index comes first because
// compute_code_block_lengths() takes it from the block. All band offsets are read before any band
// record, as reading a record moves the stream away from the entry. The rectangle must be known
// before the bands, whose code blocks tile it. The lengths come last, since a band's last code
// block ends where a later band begins.
void DBInfoFile::load_big_block(std::int32_t subband_index, std::int32_t block_index) {
  check_block_index(subband_index, block_index);
  std::istream& in = stream();
  // A failure of an earlier load must not spoil this one.
  in.clear();
  BigBlk& block = *work_block_;
  block.set_index(block_index);
  seek(entry_offset(subband_index, block_index));
  band_offsets_.resize(static_cast<std::size_t>(num_bands_));
  for (std::uint32_t& offset : band_offsets_) read_uint32(in, offset, kBigEndian);
  block.set_rect(read_block_rectangle(subband_index, block_index));
  for (std::int32_t b = 0; b < num_bands_; ++b) {
    auto& band = static_cast<BigBlkBandFile&>(*block.band(b));
    // Fetched bytes are found again by code-block index and read count. Loading goes through the
    // stream and does not raise the count, so the previous block's bytes would pass for this
    // one's.
    band.drop_fetched();
    // An offset of 0 marks a band without data. Its other values stay from the previous load, and
    // check_code_block() refuses every index while the band is empty.
    band.set_empty(band_offsets_[b] == 0);
    if (band.is_empty()) continue;
    load_band_record(band, band_offsets_[b], block.rect(), subband_index, block_index, b);
  }
  compute_code_block_lengths(subband_index, band_offsets_);
}

// Reads one band record front to back: marker, the 16 counts, the symbols, the quantisation step,
// the code-block size and the code-block offsets. Each size is checked before memory or a read
// depends on it. The lengths are not in the record; compute_code_block_lengths() derives them once
// all bands are loaded.
void DBInfoFile::load_band_record(BigBlkBandFile& band, std::uint32_t band_offset,
                                  const _rectangle& rect, std::int32_t subband_index,
                                  std::int32_t block_index, std::int32_t b) {
  std::istream& in = stream();
  if (band_offset >= file_size_)
    reject("band offset " + std::to_string(band_offset) + " of " +
           where(subband_index, block_index, b) + " lies past the end of the file");
  // Until its lengths are derived, no code block of this band can be read.
  band.lengths().clear();
  seek(band_offset);
  expect_marker(in, 0xAA);
  in.read(reinterpret_cast<char*>(band.counts().data()), 16);
  if (!in.good()) throw IOException(IOException::KIND_READ);

  // The counts are summed as signed bytes; a count above 127 would be read as
  // negative here and as large by the Huffman table, which then runs past
  // the symbols.
  std::int32_t num_symbols = 0;
  for (std::size_t length = 0; length < 16; ++length) {
    const auto count = static_cast<std::int8_t>(band.counts()[length]);
    if (count < 0)
      reject("code-length count " + std::to_string(band.counts()[length]) + " for length " +
             std::to_string(length + 1) + " in " + where(subband_index, block_index, b) +
             " is above 127");
    num_symbols += count;
  }
  if (num_symbols > kMaxSymbols)
    reject("code-length counts of " + where(subband_index, block_index, b) + " sum to " +
           std::to_string(num_symbols) + " symbols; a table holds at most 256");
  // A kept block holds on to its symbols, so it gets a buffer of just their number; the shared
  // work block keeps one buffer large enough for any table.
  if (keep_blocks_)
    band.set_symbol_table(std::vector<std::uint8_t>(std::size_t(num_symbols)));
  else if (band.symbol_buffer().size() < kMaxSymbols)
    band.symbol_buffer().resize(kMaxSymbols);
  in.read(reinterpret_cast<char*>(band.symbol_buffer().data()), num_symbols);
  if (!in.good()) throw IOException(IOException::KIND_READ);
  band.set_num_symbols(num_symbols);

  float step = 0.0f;
  read_float(in, step, kBigEndian);
  band.set_quant_step(step);
  std::int32_t cbw = 0, cbh = 0;
  read_int32(in, cbw, kBigEndian);
  read_int32(in, cbh, kBigEndian);
  const _dimension<std::int32_t> code_block_size(cbw, cbh);  // refuses negative sizes
  if (cbw == 0 || cbh == 0)
    reject("code-block size " + std::to_string(cbw) + " x " + std::to_string(cbh) + " of " +
           where(subband_index, block_index, b) + " is empty");
  band.set_code_block_size(code_block_size);

  // Rounded up, so that a partial code block at the edge counts: a width of 100 with code blocks
  // of 64 gives (100 + 63) / 64 = 2 columns. In 64 bits neither the sum nor the product below can
  // overflow.
  const std::uint64_t columns = (std::uint64_t(rect.width()) + cbw - 1) / std::uint64_t(cbw);
  const std::uint64_t rows = (std::uint64_t(rect.height()) + cbh - 1) / std::uint64_t(cbh);
  const std::uint64_t m = columns * rows;
  // Checked before the offsets are sized by m. With 40 symbols and 4 code blocks the record takes
  // 30 + 40 + 16 = 86 bytes, all of which must lie in the file.
  const std::uint64_t record_end =
      band_offset + kBandRecordFixedSize + std::uint64_t(num_symbols) + 4 * m;
  if (record_end > file_size_ || m > std::uint64_t(std::numeric_limits<std::int32_t>::max()))
    reject("the " + std::to_string(m) + " code-block offsets of " +
           where(subband_index, block_index, b) + " run past the end of the file");
  band.set_num_code_blocks(static_cast<std::int32_t>(m));

  // Read in one go into the offsets themselves, then put each in host order.
  std::vector<std::uint32_t>& offsets = band.offsets();
  offsets.resize(static_cast<std::size_t>(m));
  in.read(reinterpret_cast<char*>(offsets.data()), static_cast<std::streamsize>(4 * m));
  if (!in.good()) throw IOException();
  for (std::uint32_t& offset : offsets)
    offset = static_cast<std::uint32_t>(
        decode_unsigned(reinterpret_cast<const std::uint8_t*>(&offset), 4, kBigEndian));
}

// Derives every code block's length from where the next data begins. Within a band that is the
// next offset; for a band's last code block it is the record of the next band with data, and for
// the block's last band whatever next_data_after_entry() finds. Each band with data has at least
// one code block, because neither its rectangle nor its code-block size is empty, so the accesses
// to the last element hold.
void DBInfoFile::compute_code_block_lengths(std::int32_t subband_index,
                                            const std::vector<std::uint32_t>& band_offsets) {
  const std::int32_t block_index = work_block_->index();
  const std::uint64_t file_size = file_size_;
  // A code block runs from its offset to where the next piece of data begins,
  // and a reader fetches two bytes more; both must stay inside the file.
  auto length = [&](std::uint64_t start, std::uint64_t end, std::int32_t b) -> std::uint32_t {
    // A code block from 5000 to 5120 has length 120 and needs a file of at least 5122 bytes. Equal
    // offsets give length 0, which read_code_block() answers with null.
    if (end < start || end + 2 > file_size)
      reject("code-block offsets of " + where(subband_index, block_index, b) +
             " are out of order or run past the end of the file");
    return static_cast<std::uint32_t>(end - start);
  };

  BigBlkBandFile* last_band = nullptr;
  std::int32_t last_b = 0;
  for (std::int32_t b = 0; b < num_bands_; ++b) {
    auto& band = static_cast<BigBlkBandFile&>(*work_block_->band(b));
    if (band.is_empty()) continue;
    const std::vector<std::uint32_t>& offsets = band.offsets();
    const std::size_t m = offsets.size();
    std::vector<std::uint32_t> lengths(m);
    for (std::size_t i = 0; i + 1 < m; ++i) lengths[i] = length(offsets[i], offsets[i + 1], b);
    // Taken for the last band with data until the loop below finds a later one and resets it.
    // After the outer loop it is therefore set exactly when some band has data.
    last_band = &band;
    last_b = b;
    for (std::int32_t later = b + 1; later < num_bands_; ++later) {
      if (band_offsets[later] != 0) {
        lengths[m - 1] = length(offsets[m - 1], band_offsets[later], b);
        last_band = nullptr;
        break;
      }
    }
    band.set_lengths(std::move(lengths));
  }
  // No band has data, so there is no open end to look for.
  if (!last_band) return;
  const std::uint64_t p = last_band->offsets().back();
  last_band->lengths().back() =
      length(p, next_data_after_entry(subband_index, block_index), last_b);
}

// Finds where the data after a block begins, trying in turn the later blocks of the subband, the
// record of the next subband, the metadata and the end of the file. The result is not checked
// here: length() in compute_code_block_lengths() refuses one that lies before the code block or
// too near the end of the file.
std::uint64_t DBInfoFile::next_data_after_entry(std::int32_t subband_index,
                                                std::int32_t block_index) {
  std::istream& in = stream();
  // The first band record of a later entry with data; entries without data
  // hold nothing in between.
  const std::int32_t num_blocks = subband_info(subband_index).num_blocks();
  for (std::int32_t k = block_index + 1; k < num_blocks; ++k) {
    seek(entry_offset(subband_index, k));
    for (std::int32_t b = 0; b < num_bands_; ++b) {
      std::uint32_t offset = 0;
      read_uint32(in, offset, kBigEndian);
      if (offset != 0) return offset;
    }
  }
  if (subband_index + 1 < num_subbands())
    return subband_info_file(subband_index + 1).subband_record_offset();
  // The place just after the subband table: with 5 levels there are 16 subbands, so 23 + 64 = 87.
  // The marker FF D0 there announces the metadata offset.
  seek(kSubbandTableOffset + 4 * std::uint64_t(num_subbands()));
  const int first = in.get();
  const int second = in.get();
  if (first == 0xFF && second == 0xD0) {
    std::uint32_t metadata_offset = 0;
    read_uint32(in, metadata_offset, kBigEndian);
    return metadata_offset;
  }
  // Reading the two bytes may have met the end of the file, which would make the next read through
  // the stream fail.
  in.clear();
  // The last code block then runs to two bytes before the end, which leaves room for the two extra
  // bytes that a reader fetches.
  return file_size_ - 2;
}

// A mapped file is shared with the caller, so its bytes outlive close(). Bytes of an unmapped file
// lie in read_buffer_, which the next read reuses, so there is nothing to hold.
std::shared_ptr<const void> DBInfoFile::mapping_keeper() const {
  if (file_ && file_->mapped()) return file_;
  return nullptr;
}

std::span<const std::uint8_t> DBInfoFile::read_bytes(std::uint64_t offset, std::uint64_t size) {
  if (!file_) throw IOException(file_spec_, IOException::KIND_READ);
  // Counted before the read, so that even a failed one, which may have touched read_buffer_, makes
  // a band give up the bytes it fetched earlier.
  ++read_count_;
  return file_->read(offset, size, read_buffer_);
}

}  // namespace Orvex
