// How a parallel decode cuts the rows of a region into bands. A band that begins inside a code
// block decodes the block from its top, only to pass through the rows above the band (its codes
// run on from the block's start): eight bands of an even cut of a large picture spent some 8 % of
// their processor time so. Each band but the first begins a few rows from its even place instead,
// where the first rows that it needs of each leaf lie near the top of their code blocks.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "decoder/foundation/rectangle.h"

namespace Orvex {

class MrSIDImage;
class DBInfo;

// Rows first_row .. first_row + rows - 1 of the region.
struct Band {
  std::int32_t first_row = 0;
  std::int32_t rows = 0;
};

// The height cut into count bands (fewer when it has fewer strips) of whole strips, the
// shorter ones first.
std::vector<Band> cut_into_bands(std::int32_t height, std::int32_t strip_rows, int count);

// The coefficients that a band beginning at a row of the region decodes in the code blocks above
// its first rows: in every leaf, the rows of the code block above the first row that the band
// needs, times the leaf's columns, for every band of the block. It reads the code-block sizes
// of the big blocks it meets from the database, which must be open (locked) while it is used.
class PassThroughCost {
 public:
  // region at level, inside the picture.
  PassThroughCost(const MrSIDImage& image, std::int32_t level, const _rectangle& region);
  ~PassThroughCost();
  PassThroughCost(const PassThroughCost&) = delete;
  PassThroughCost& operator=(const PassThroughCost&) = delete;

  // For a band that begins at row y of the region (0 .. its height - 1).
  std::int64_t at(std::int32_t y);

  // A leaf of the region's tree, as the cost follows it.
  struct Leaf;

 private:
  DBInfo& database_;
  std::int32_t first_row_;
  std::vector<Leaf> leaves_;
};

// Moves the start of each band but the first to the row, at most an eighth of the shorter of it
// and the band above (and 256 rows) away, where cost(row) plus the rows it moves (each weighed
// as row_weight) is least, the nearest such row on a tie; the bands stay in order and none
// becomes empty.
void move_band_starts(std::vector<Band>& bands,
                      const std::function<std::int64_t(std::int32_t)>& cost,
                      std::int64_t row_weight);

}  // namespace Orvex
