// The nearest-entry search of a colour table.
#pragma once

#include <cstdint>

namespace Orvex {

class Clut;

// A search bound to one table. The destructor is virtual (unlike a bare
// interface) because a table owns its search and deletes it through this type.
class ClutLookUp {
 public:
  virtual ~ClutLookUp() = default;
  // The index of the entry closest to one pixel's samples (in the table's
  // sample type and band order), or -1 when the table is empty.
  virtual std::int32_t nearest(const void* samples) const = 0;
  // A new search of the same kind bound to table; the caller owns it.
  virtual ClutLookUp* clone_for(const Clut& table) const = 0;
};

}  // namespace Orvex
