// A size: width and height, never negative; saves and loads itself.
#pragma once

#include <cstdint>
#include <type_traits>

#include "decoder/foundation/geometry_exception.h"
#include "decoder/foundation/serializable.h"
#include "decoder/foundation/typed_stream.h"

namespace Orvex {

inline constexpr const char* kNegativeDimensionText =
    "Error construction a dimension object: Cannot have negative dimensions";

// For T = std::int32_t (4 bytes per value when stored) and double (8 bytes).
template <typename T>
class _dimension : public Serializable {
  static_assert(std::is_same_v<T, std::int32_t> || std::is_same_v<T, double>);

 public:
  T width = 0;
  T height = 0;

  _dimension() = default;
  _dimension(T w, T h) : width(w), height(h) { check(w, h); }
  _dimension(const _dimension&) = default;
  _dimension& operator=(const _dimension&) = default;

  bool operator==(const _dimension& other) const {
    return width == other.width && height == other.height;
  }

  void save(std::ostream& stream, std::int32_t byte_order) const override {
    write_value(stream, width, byte_order);
    write_value(stream, height, byte_order);
  }

  // A stored negative size is refused like a constructed one; the object then
  // keeps its old value.
  void load(std::istream& stream, std::int32_t byte_order) override {
    T w{};
    T h{};
    read_value(stream, w, byte_order);
    read_value(stream, h, byte_order);
    check(w, h);
    width = w;
    height = h;
  }

 private:
  static void check(T w, T h) {
    if (w < 0 || h < 0) throw GeometryException(kNegativeDimensionText);
  }
  static void write_value(std::ostream& stream, T value, std::int32_t byte_order) {
    if constexpr (std::is_same_v<T, double>)
      write_double(stream, value, byte_order);
    else
      write_uint32(stream, static_cast<std::uint32_t>(value), byte_order);
  }
  static void read_value(std::istream& stream, T& value, std::int32_t byte_order) {
    if constexpr (std::is_same_v<T, double>)
      read_double(stream, value, byte_order);
    else
      read_int32(stream, value, byte_order);
  }
};

}  // namespace Orvex
