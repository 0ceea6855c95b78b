// Fuzzes the container and its block index: the header, the subband records,
// the block grid, every big block's band records and the bytes of its code
// blocks, through both the grid and the plain block iterators.
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "decoder/database/big_blk.h"
#include "decoder/database/big_blk_band.h"
#include "decoder/database/big_blk_iter.h"
#include "decoder/database/db_info_file.h"
#include "decoder/database/db_info_file_mm.h"
#include "decoder/database/subband_extent.h"
#include "decoder/foundation/exception.h"
#include "decoder/foundation/file_specification.h"
#include "decoder/wavelet/huffman_table.h"
#include "fuzz/fuzz_support.h"

namespace {

// Enough to walk every block of a small file; a huge block count is the
// reader's to refuse, not the fuzzer's to walk.
constexpr int kMaxCodeBlocks = 20000;

// Reads everything a decode could ask for; returns false at the cap.
bool walk_database(Orvex::DBInfoFile& database) {
  int code_blocks = 0;
  database.lock();
  struct Unlock {
    Orvex::DBInfoFile& database;
    ~Unlock() { database.unlock(); }
  } unlock{database};
  for (std::int32_t s = 0; s < database.num_subbands(); ++s) {
    const Orvex::SubbandExtent extent = database.subband_extent(s);
    if (extent.width < 1 || extent.height < 1) continue;
    const Orvex::_rectangle whole(0, 0, 0, extent.width - 1, extent.height - 1, 0);
    Orvex::CountedPointer<Orvex::BigBlkIter> blocks = database.make_iterator(s, whole);
    for (; blocks->current(); blocks->next()) {
      Orvex::BigBlk& block = *blocks->current();
      for (std::int32_t b = 0; b < block.num_bands(); ++b) {
        Orvex::BigBlkBand& band = *block.band(b);
        if (band.is_empty()) continue;
        try {
          Orvex::HuffmanTable table(
              std::span<const std::uint8_t, 16>(band.code_length_counts(), 16),
              std::span<const std::uint8_t>(band.symbol_table(),
                                            static_cast<std::size_t>(band.num_symbols())));
        } catch (const Orvex::Exception&) {
          // A bad table only fails the decode of its band.
        }
        for (std::int32_t i = 0; i < band.num_code_blocks(); ++i) {
          if (++code_blocks > kMaxCodeBlocks) return false;
          band.read_code_block_bytes(i);
        }
      }
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static orvex_fuzz::StagingFile staging;
  orvex_fuzz::last_outcome = orvex_fuzz::Outcome::kAccepted;
  if (!staging.write(data, size)) std::abort();
  const Orvex::FileSpecification path(staging.path().c_str());
  try {
    Orvex::DBInfoFileMM grid(path, false);
    if (!walk_database(grid)) orvex_fuzz::last_outcome = orvex_fuzz::Outcome::kSkippedByCap;
    Orvex::DBInfoFile plain(path, true);
    walk_database(plain);
  } catch (const Orvex::Exception&) {
    orvex_fuzz::last_outcome = orvex_fuzz::Outcome::kRejected;
  }
  return 0;
}
