// The two iterators over a subband's big blocks: every block in index order,
// and through the grid only the blocks under a region.
#include "decoder/database/big_blk_iter.h"

#include <gtest/gtest.h>

#include <memory>

#include "decoder/database/db_info_file.h"
#include "decoder/database/db_info_file_mm.h"
#include "encoder/container_writer.h"
#include "tests/support/container_fixture.h"

namespace {

using namespace Orvex;
using Orvex::TestSupport::ScratchFile;

// The indexes of the blocks an iterator yields.
std::vector<std::int32_t> visit(DBInfo& db, std::int32_t s, const _rectangle& region) {
  std::vector<std::int32_t> seen;
  CountedPointer<BigBlkIter> it = db.make_iterator(s, region);
  EXPECT_EQ(it->subband_index(), s);
  for (; it->current(); it->next()) {
    seen.push_back(it->current()->index());
    if (seen.size() > 1000) break;
  }
  return seen;
}

// Subband 0 of a 40 x 30 picture without levels, in 10 x 10 blocks listed row
// by row: block k at column k % 4, row k / 4. Subband 0 of a second file holds
// the same blocks listed column by column.
class BigBlkIterators : public testing::Test {
 protected:
  void SetUp() override {
    ContainerParts parts = Orvex::TestSupport::tiled_container(40, 30, 0, 1, 10, 5);
    file_ = std::make_unique<ScratchFile>(write_container(parts));
    std::vector<BlockEntryPart> by_columns;
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 3; ++r) by_columns.push_back(parts.subbands[0].blocks[4 * r + c]);
    parts.subbands[0].blocks = by_columns;
    reordered_ = std::make_unique<ScratchFile>(write_container(parts));
  }
  std::unique_ptr<ScratchFile> file_;
  std::unique_ptr<ScratchFile> reordered_;
};

TEST_F(BigBlkIterators, FileIteratorVisitsEveryBlockWhateverTheRegion) {
  DBInfoFile db(FileSpecification(file_->path()), false);
  db.lock();
  const std::vector<std::int32_t> all{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  EXPECT_EQ(visit(db, 0, _rectangle(0, 0, 0, 39, 29, 0)), all);
  EXPECT_EQ(visit(db, 0, _rectangle(12, 12, 0, 13, 13, 0)), all);
  db.unlock();
}

TEST_F(BigBlkIterators, GridIteratorVisitsTheCellsUnderTheRegionColumnByColumn) {
  DBInfoFileMM db(FileSpecification(file_->path()), false);
  db.lock();
  struct Case {
    _rectangle region;
    std::vector<std::int32_t> blocks;
  };
  const Case cases[] = {
      {_rectangle(12, 12, 0, 13, 13, 0), {5}},                 // inside one cell
      {_rectangle(10, 10, 0, 19, 19, 0), {5}},                 // exactly one cell
      {_rectangle(15, 5, 0, 25, 25, 0), {1, 5, 9, 2, 6, 10}},  // 2 columns by 3 rows
      {_rectangle(0, 0, 0, 39, 29, 0), {0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11}},
      {_rectangle(39, 29, 0, 39, 29, 0), {11}},    // the last sample
      {_rectangle(-5, -5, 0, 3, 3, 0), {0}},       // clipped to the subband
      {_rectangle(35, 25, 0, 500, 500, 0), {11}},  // beyond the last start
  };
  for (const Case& c : cases) EXPECT_EQ(visit(db, 0, c.region), c.blocks) << c.region.x0;
  // An empty region (after clipping) visits nothing.
  EXPECT_TRUE(visit(db, 0, _rectangle(-9, 0, 0, -1, 5, 0)).empty());
  EXPECT_TRUE(visit(db, 0, _rectangle()).empty());
  db.unlock();
}

TEST_F(BigBlkIterators, GridFindsTheSameRectanglesWhateverTheListingOrder) {
  DBInfoFileMM rows(FileSpecification(file_->path()), false);
  DBInfoFileMM columns(FileSpecification(reordered_->path()), false);
  rows.lock();
  columns.lock();
  const _rectangle region(15, 5, 0, 25, 25, 0);
  CountedPointer<BigBlkIter> a = rows.make_iterator(0, region);
  std::vector<_rectangle> from_rows;
  for (; a->current(); a->next()) from_rows.push_back(a->current()->rect());
  CountedPointer<BigBlkIter> b = columns.make_iterator(0, region);
  std::vector<_rectangle> from_columns;
  for (; b->current(); b->next()) from_columns.push_back(b->current()->rect());
  EXPECT_EQ(from_rows, from_columns);
  EXPECT_EQ(from_rows.size(), 6u);
  // In the second file block k sits at column k / 3, row k % 3.
  EXPECT_EQ(visit(columns, 0, region), (std::vector<std::int32_t>{3, 4, 5, 6, 7, 8}));
  rows.unlock();
  columns.unlock();
}

TEST(BigBlkIterator, ASubbandWithoutBlocksYieldsNothing) {
  ContainerParts parts = Orvex::TestSupport::tiled_container(16, 16, 1, 1, 8, 4);
  parts.subbands[2].blocks.clear();
  const ScratchFile file(write_container(parts));
  DBInfoFileMM grid(FileSpecification(file.path()), false);
  DBInfoFile plain(FileSpecification(file.path()), false);
  EXPECT_EQ(grid.block_grid(2).num_blocks, 0);
  EXPECT_TRUE(grid.block_grid(2).cells.empty());
  for (DBInfo* db : {static_cast<DBInfo*>(&grid), static_cast<DBInfo*>(&plain)}) {
    db->lock();
    EXPECT_TRUE(visit(*db, 2, _rectangle(0, 0, 0, 7, 7, 0)).empty());
    EXPECT_EQ(visit(*db, 1, _rectangle(0, 0, 0, 7, 7, 0)).size(), 1u);
    EXPECT_THROW(db->make_iterator(7, _rectangle(0, 0, 0, 1, 1, 0)), Exception);
    db->unlock();
  }
}

TEST(BigBlkIterator, KeptBlocksComeBackAsTheSameObjectsOnTheNextWalk) {
  const ContainerParts parts = Orvex::TestSupport::tiled_container(16, 16, 0, 1, 8, 4);
  const ScratchFile file(write_container(parts));
  DBInfoFileMM db(FileSpecification(file.path()), true);
  db.lock();
  std::vector<BigBlk*> first;
  for (CountedPointer<BigBlkIter> it = db.make_iterator(0, _rectangle(0, 0, 0, 15, 15, 0));
       it->current(); it->next())
    first.push_back(it->current());
  std::vector<BigBlk*> second;
  for (CountedPointer<BigBlkIter> it = db.make_iterator(0, _rectangle(0, 0, 0, 15, 15, 0));
       it->current(); it->next())
    second.push_back(it->current());
  EXPECT_EQ(first.size(), 4u);
  EXPECT_EQ(first, second);
  db.unlock();
}

}  // namespace
