// The exhaustive nearest-colour search of a colour table.
#pragma once

#include <cstdint>

#include "decoder/image/clut_look_up.h"

// Outside the library's namespace, as the other sample arrays of the decoder.
// T is the table's sample type: unsigned 8-bit, unsigned 16-bit or float.
template <typename T>
class DefaultClutLookUp : public Orvex::ClutLookUp {
 public:
  explicit DefaultClutLookUp(const Orvex::Clut& table) : table_(&table) {}

  // The entry of least squared distance (summed over the bands in double
  // precision); ties keep the lower index, and a distance of 2147483647 or
  // more is never chosen.
  std::int32_t nearest(const void* samples) const override;
  Orvex::ClutLookUp* clone_for(const Orvex::Clut& table) const override;

 private:
  const Orvex::Clut* table_;  // not owned
};

extern template class DefaultClutLookUp<std::uint8_t>;
extern template class DefaultClutLookUp<std::uint16_t>;
extern template class DefaultClutLookUp<float>;
