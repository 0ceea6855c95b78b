// The block database of a file with a grid index per subband, so that the
// blocks under a region are found without visiting every block.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "decoder/database/block_grid.h"
#include "decoder/database/db_info_file.h"

namespace Orvex {

class DBInfoFileMM : public DBInfoFile {
 public:
  // Reads the file as DBInfoFile does, then every block rectangle for the
  // grids; throws DataFormatException for a rectangle outside its subband.
  DBInfoFileMM(const FileSpecification& file_spec, bool keep_blocks,
               RandomAccessFile::Access access = RandomAccessFile::Access::kPositionedReads);
  ~DBInfoFileMM() override;

  CountedPointer<BigBlkIter> make_iterator(std::int32_t subband_index,
                                           const _rectangle& region) override;
  std::unique_ptr<DBInfo> make_worker() const override;

  const BlockGrid& block_grid(std::int32_t subband_index) const;

 private:
  // A worker of source, sharing its grids.
  explicit DBInfoFileMM(const DBInfoFileMM& source);
  BlockGrid build_grid(std::int32_t subband_index);

  std::shared_ptr<const std::vector<BlockGrid>> grids_;
};

}  // namespace Orvex
