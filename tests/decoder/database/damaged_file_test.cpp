// Cut and corrupted files: every open and every block read either succeeds or
// raises one of the library's exceptions; nothing crashes or reads wild.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "decoder/database/db_info_file.h"
#include "decoder/database/db_info_file_mm.h"
#include "decoder/foundation/exception.h"
#include "encoder/container_writer.h"
#include "tests/support/container_fixture.h"

namespace {

using namespace Orvex;
using Orvex::TestSupport::ScratchFile;

// Opens the file and reads every block and code block it claims to hold;
// returns whether all of it went through.
bool read_everything(const std::string& path, bool grid, bool keep) {
  try {
    std::unique_ptr<DBInfoFile> db;
    if (grid)
      db = std::make_unique<DBInfoFileMM>(FileSpecification(path), keep);
    else
      db = std::make_unique<DBInfoFile>(FileSpecification(path), keep);
    db->lock();
    bool complete = true;
    for (std::int32_t s = 0; s < db->num_subbands(); ++s) {
      const SubbandExtent extent = db->subband_extent(s);
      const _rectangle region(0, 0, 0, extent.width - 1, extent.height - 1, 0);
      try {
        for (CountedPointer<BigBlkIter> it = db->make_iterator(s, region); it->current();
             it->next()) {
          BigBlk* block = it->current();
          for (std::int32_t b = 0; b < block->num_bands(); ++b) {
            BigBlkBand& band = *block->band(b);
            if (band.is_empty()) continue;
            for (std::int32_t j = 0; j < band.num_code_blocks(); ++j) {
              const std::span<const std::uint8_t> bytes = band.read_code_block_bytes(j);
              if (!bytes.empty()) {
                EXPECT_EQ(bytes.size(), band.code_block_length(j) + 2u);
              }
            }
          }
        }
      } catch (const Exception&) {
        complete = false;  // the database stays usable for the next subband
      }
    }
    db->unlock();
    return complete;
  } catch (const Exception&) {
    return false;
  }
}

std::vector<std::uint8_t> good_file() {
  ContainerParts parts = Orvex::TestSupport::tiled_container(13, 9, 2, 3, 4, 2);
  parts.subbands[1].blocks[0].bands[1].reset();
  parts.metadata_block = {0xFF, 0xD1, 0, 1, 0, 0};
  return write_container(parts);
}

TEST(DamagedFile, EveryTruncationFailsCleanly) {
  const std::vector<std::uint8_t> bytes = good_file();
  ASSERT_TRUE(read_everything(ScratchFile(bytes).path(), true, false));
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    const ScratchFile file({bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size)});
    // Only the metadata block's last bytes may go without harm to the blocks.
    const bool grid = size % 2 == 0;
    EXPECT_EQ(read_everything(file.path(), grid, size % 3 == 0), size + 4 >= bytes.size())
        << "cut at " << size;
  }
}

TEST(DamagedFile, RandomlyCorruptedBytesFailCleanly) {
  const std::vector<std::uint8_t> bytes = good_file();
  std::mt19937 random(2024);
  int failures = 0;
  for (int round = 0; round < 400; ++round) {
    std::vector<std::uint8_t> damaged = bytes;
    const int hits = 1 + static_cast<int>(random() % 4);
    for (int h = 0; h < hits; ++h) {
      const std::size_t at = random() % damaged.size();
      damaged[at] = static_cast<std::uint8_t>(random() % 3 == 0 ? 0xFF : random());
    }
    const ScratchFile file(damaged);
    failures += read_everything(file.path(), round % 2 == 0, round % 3 == 0) ? 0 : 1;
  }
  // Most damage lands in structure that the reader checks.
  EXPECT_GT(failures, 50);
}

}  // namespace
