// The exhaustive nearest-colour search of a colour table.
#include "decoder/image/default_clut_look_up.h"

#include <cstring>

#include "decoder/image/clut.h"

// Finds the table entry closest to a pixel by comparing it with every entry in turn, using the sum
// of squared sample differences as the distance. Layout and entries are fetched from the bound
// table on each call, so later changes to the table are seen.
template <typename T>
std::int32_t DefaultClutLookUp<T>::nearest(const void* samples) const {
  const Orvex::Clut& table = *table_;
  if (!table.entry(0) || table.count() == 0) return -1;
  const std::int32_t bands = table.info().nbands();
  // Entries are a whole pixel apart, while the distance covers only the bands.
  const std::int32_t stride = table.info().samples_per_pixel();
  // The pixel may come from any memory: its samples are read by copy.
  auto sample = [samples](std::int32_t b) {
    T value;
    std::memcpy(&value, static_cast<const unsigned char*>(samples) + b * sizeof(T), sizeof(T));
    return static_cast<double>(value);
  };
  double best = 2147483647.0;
  std::int32_t result = -1;
  for (std::uint32_t i = 0; i < table.count(); ++i) {
    const unsigned char* entry = static_cast<const unsigned char*>(table.entry(0)) +
                                 static_cast<std::size_t>(i) * stride * sizeof(T);
    double distance = 0.0;
    for (std::int32_t b = 0; b < bands; ++b) {
      T value;
      std::memcpy(&value, entry + b * sizeof(T), sizeof(T));
      const double difference = sample(b) - static_cast<double>(value);
      distance += difference * difference;
    }
    // The strict comparison lets the lowest index win a tie: sample 15 against entries 10 and 20
    // gives 25 twice and returns 0.
    if (distance < best) {
      best = distance;
      result = static_cast<std::int32_t>(i);
    }
  }
  return result;
}

template <typename T>
Orvex::ClutLookUp* DefaultClutLookUp<T>::clone_for(const Orvex::Clut& table) const {
  return new DefaultClutLookUp<T>(table);
}

template class DefaultClutLookUp<std::uint8_t>;
template class DefaultClutLookUp<std::uint16_t>;
template class DefaultClutLookUp<float>;
