// Something that reads itself from a byte stream in a given byte order.
#pragma once

#include <cstdint>
#include <istream>

namespace Orvex {

class Loadable {
 public:
  virtual void load(std::istream& stream, std::int32_t byte_order) = 0;

 protected:
  // Never deleted through this interface, so it needs no virtual destructor.
  ~Loadable() = default;
};

}  // namespace Orvex
