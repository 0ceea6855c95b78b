// How a long decode reports progress and learns that it should stop.
#pragma once

#include <cstdint>

namespace Orvex {

class Orvex_ProcessCallbacks {
 public:
  // Callbacks are shared through CountedPointer<Orvex_ProcessCallbacks>,
  // which deletes through this class, so the destructor must be virtual.
  virtual ~Orvex_ProcessCallbacks() = default;

  // True asks the running decode to stop (it then throws Interrupt).
  virtual bool interrupted() = 0;
  // The share of the decode done, from 0 to 1; callers ignore the result.
  virtual std::int32_t progress(float fraction) = 0;
};

}  // namespace Orvex
