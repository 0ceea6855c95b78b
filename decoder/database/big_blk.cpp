// A big block: one rectangle of a subband's coefficient grid with one band
// object per band.
#include "decoder/database/big_blk.h"

#include <utility>

#include "decoder/foundation/invalid_argument_exception.h"

namespace Orvex {
namespace {

constexpr const char* kBandIndexText = "BigBlk band index out of range";

}  // namespace

BigBlk::BigBlk(DBInfo* owner, std::int32_t num_bands)
    : owner_(owner), bands_(static_cast<std::size_t>(num_bands)) {}

BigBlk::~BigBlk() = default;

void BigBlk::set_band_object(std::int32_t i, std::unique_ptr<BigBlkBand> band) {
  if (i < 0 || i >= num_bands()) throw InvalidArgumentException(kBandIndexText);
  bands_[static_cast<std::size_t>(i)] = std::move(band);
}

BigBlkBand* BigBlk::band(std::int32_t i) const {
  if (i < 0 || i >= num_bands()) throw InvalidArgumentException(kBandIndexText);
  return bands_[static_cast<std::size_t>(i)].get();
}

}  // namespace Orvex
