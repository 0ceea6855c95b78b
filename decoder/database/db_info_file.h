// The block database of a MrSID file: reads and checks the header and every
// subband record when constructed, then loads big blocks and code-block bytes
// while a decode holds it open.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <span>
#include <vector>

#include "decoder/database/big_blk_band_file.h"
#include "decoder/database/db_info.h"
#include "decoder/database/subband_info_file.h"
#include "decoder/foundation/file_specification.h"
#include "decoder/foundation/random_access_file.h"
#include "decoder/foundation/random_access_stream_buffer.h"

namespace Orvex {

// What the reader accepts of a header beyond the format's own rules.
struct DBLimits {
  // Pictures have 1, 3 or 4 bands; more than this is taken for damage, since
  // the work block and every decoded plane are sized by the band count.
  static constexpr std::int32_t kMaxBands = 256;
};

class DBInfoFile : public DBInfo {
 public:
  // Reads the header and the subband records; leaves the file closed.
  // Throws IOException when the file cannot be read, Exception for a file
  // that is not MrSID, UnsupportedVersionException for versions after 1.0.y,
  // and DataFormatException naming the field for values that the picture or
  // the file's length cannot back. `access` is how each opening reads the file.
  DBInfoFile(const FileSpecification& file_spec, bool keep_blocks,
             RandomAccessFile::Access access = RandomAccessFile::Access::kPositionedReads);
  ~DBInfoFile() override;

  // Lock the mutex, then open the file; close it, then unlock.
  void lock() override;
  void unlock() override;
  CountedPointer<BigBlkIter> make_iterator(std::int32_t subband_index,
                                           const _rectangle& region) override;
  // A database over this one's open file for another thread (see DBInfo).
  std::unique_ptr<DBInfo> make_worker() const override;

  // Block k of subband s: loaded into the work block, or (keeping blocks) the
  // kept block, loaded on first request. Valid until the next load when
  // blocks are not kept.
  BigBlk* get_big_block(std::int32_t subband_index, std::int32_t block_index);
  // Reads block entry k of subband s and its band records into the work block.
  void load_big_block(std::int32_t subband_index, std::int32_t block_index);

  std::uint64_t entry_offset(std::int32_t subband_index, std::int32_t block_index) const;
  // size bytes at offset, inside the file's mapping or read with one
  // positioned read; valid until the next call. Throws IOException(KIND_READ) when the file holds
  // fewer.
  std::span<const std::uint8_t> read_bytes(std::uint64_t offset, std::uint64_t size);
  // The number of read_bytes calls so far: a pointer into the bytes of read
  // number n is valid while this is still n.
  std::uint64_t read_count() const { return read_count_; }
  // The open file when it is mapped: held, it keeps every pointer into read_bytes valid
  // (also past close()); null otherwise.
  std::shared_ptr<const void> mapping_keeper() const;

  void open();
  void close();
  bool is_open() const { return file_ != nullptr; }

  bool keep_blocks() const { return keep_blocks_; }
  const FileSpecification& file_spec() const { return file_spec_; }
  // The file's length when it was last opened.
  std::uint64_t file_size() const { return file_size_; }
  const SubbandInfoFile& subband_info_file(std::int32_t i) const;

 protected:
  // A worker of source: the same header, records and open file, a work block
  // and reads of its own, and no kept blocks (those belong to the source).
  explicit DBInfoFile(const DBInfoFile& source);

  // The open record stream; IOException(KIND_READ) when the file is closed.
  std::istream& stream();
  // Reads the rectangle of block entry k of subband s and checks that it lies
  // inside the subband.
  _rectangle read_block_rectangle(std::int32_t subband_index, std::int32_t block_index);

 private:
  void read_header();
  void check_header() const;
  std::unique_ptr<SubbandInfoFile> read_subband_info(std::int32_t i);
  void make_work_block();
  void load_band_record(BigBlkBandFile& band, std::uint32_t band_offset, const _rectangle& rect,
                        std::int32_t subband_index, std::int32_t block_index, std::int32_t b);
  void compute_code_block_lengths(std::int32_t subband_index,
                                  const std::vector<std::uint32_t>& band_offsets);
  std::uint64_t next_data_after_entry(std::int32_t subband_index, std::int32_t block_index);
  void seek(std::uint64_t offset);
  std::uint64_t block_entry_bytes() const;

  FileSpecification file_spec_;
  // Shared by the workers made while it is open; a worker opens no file of its own.
  std::shared_ptr<const RandomAccessFile> file_;
  std::shared_ptr<const RandomAccessFile> borrowed_file_;
  // The stream buffer outlives the stream that reads through it.
  std::unique_ptr<RandomAccessStreamBuffer> stream_buffer_;
  std::unique_ptr<std::istream> stream_;
  std::vector<std::uint8_t> read_buffer_;
  bool keep_blocks_;
  RandomAccessFile::Access access_ = RandomAccessFile::Access::kPositionedReads;
  std::uint64_t file_size_ = 0;
  std::vector<std::uint32_t> band_offsets_;
  std::uint64_t read_count_ = 0;
};

}  // namespace Orvex
