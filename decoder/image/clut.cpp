// A colour table with its nearest-colour search.
#include "decoder/image/clut.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "decoder/foundation/exception.h"
#include "decoder/foundation/invalid_argument_exception.h"
#include "decoder/foundation/throw_status.h"
#include "decoder/image/default_clut_look_up.h"
#include "decoder/image/pixel.h"
#include "decoder/image/sample_type.h"

namespace Orvex {
namespace {

// Holds a colour table as one block of pixel-interleaved samples and leaves the nearest-colour
// search to an object chosen by sample type. The constructor records the layout in info_, which
// sizes the block and later locates each entry. A search object is bound to one table, so copying
// a table clones the search for the new owner instead of sharing it.
std::unique_ptr<ClutLookUp> default_lookup(std::uint32_t sample_type, const Clut& table) {
  switch (sample_type) {
    case SAMPLE_UCHAR:
      return std::make_unique<DefaultClutLookUp<std::uint8_t>>(table);
    case SAMPLE_USHORT:
      return std::make_unique<DefaultClutLookUp<std::uint16_t>>(table);
    case SAMPLE_FLOAT:
      return std::make_unique<DefaultClutLookUp<float>>(table);
    default:
      throw Exception(kIllegalSampleTypeText);
  }
}

// count x bands x sample bytes, refused when it cannot be addressed or when an
// index would not fit the int32 that nearest() returns.
std::size_t table_bytes(std::uint32_t count, std::int32_t bands, std::int32_t sample_bytes) {
  // A negative band count is taken as 0, which would otherwise turn into a huge unsigned size.
  const std::size_t entry =
      static_cast<std::size_t>(std::max(bands, 0)) * static_cast<std::size_t>(sample_bytes);
  // Dividing the limit by the entry size tests the product without overflowing it, and the zero
  // test guards that division. 256 entries of 3 two-byte samples pass and give 1536 bytes.
  if (count > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()) ||
      (entry != 0 && count > std::numeric_limits<std::size_t>::max() / entry))
    throw_status(kOutOfMemory);
  return entry * count;
}

}  // namespace

Clut::Clut() = default;

Clut::Clut(const ColorSpace& colorspace, std::uint32_t count, std::uint32_t sample_type,
           const void* raw) {
  info_.set_colorspace(colorspace);
  info_.set_samples_per_pixel(colorspace.nbands());
  info_.set_organization(BIP);
  info_.set_sample_type(sample_type);
  // Binding before the entries exist works because nearest() reads them from the table at search
  // time. An illegal sample type throws here, before any size is computed.
  lookup_ = default_lookup(sample_type, *this);
  entries_ = SampleBlock(raw, table_bytes(count, info_.nbands(), info_.bytes_per_sample()));
  count_ = count;
}

// Starts from an empty table so that assignment has valid members to replace.
Clut::Clut(const Clut& other) : Clut() { *this = other; }

Clut& Clut::operator=(const Clut& other) {
  if (this == &other) return *this;
  // Built aside first, so that a failure leaves this table as it was.
  std::unique_ptr<ClutLookUp> lookup(other.lookup_ ? other.lookup_->clone_for(*this) : nullptr);
  SampleBlock entries = other.entries_;
  info_ = other.info_;
  count_ = other.count_;
  lookup_ = std::move(lookup);
  entries_ = std::move(entries);
  return *this;
}

Clut::~Clut() = default;

std::size_t Clut::entry_bytes() const {
  return static_cast<std::size_t>(std::max(info_.samples_per_pixel(), 0)) *
         static_cast<std::size_t>(info_.bytes_per_sample());
}

const void* Clut::entry(std::uint32_t i) const {
  if (entries_.empty() || i >= count_) return nullptr;
  return entries_.data() + static_cast<std::size_t>(i) * entry_bytes();
}

void* Clut::entry(std::uint32_t i) {
  return const_cast<void*>(static_cast<const Clut&>(*this).entry(i));
}

void Clut::set_entry(std::uint32_t i, const Pixel& pixel) {
  void* target = entry(i);
  if (!target) throw InvalidArgumentException("Colour table entry out of range");
  if (!pixel.has_samples()) return;
  // Bytes are copied without converting the sample type. A shorter pixel leaves the rest of the
  // entry as it was, and a longer one is cut: of 4 bytes, a 3-byte entry takes the first 3.
  std::memcpy(target, pixel.samples(), std::min(entry_bytes(), pixel.sample_bytes()));
}

std::int32_t Clut::nearest(const void* samples) const {
  // A default-constructed table has no search object and so answers -1.
  return lookup_ ? lookup_->nearest(samples) : -1;
}

}  // namespace Orvex
