// Something that writes itself to a byte stream in a given byte order.
#pragma once

#include <cstdint>
#include <ostream>

namespace Orvex {

class Saveable {
 public:
  virtual void save(std::ostream& stream, std::int32_t byte_order) const = 0;

 protected:
  // Never deleted through this interface, so it needs no virtual destructor.
  ~Saveable() = default;
};

}  // namespace Orvex
