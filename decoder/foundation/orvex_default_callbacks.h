// Callbacks that forward to two optional plain functions.
#pragma once

#include <cstdint>

#include "decoder/foundation/orvex_process_callbacks.h"

namespace Orvex {

// Without functions it never interrupts and answers 0 to every progress report.
class Orvex_DefaultCallbacks : public Orvex_ProcessCallbacks {
 public:
  using InterruptFunction = std::int32_t (*)();
  using ProgressFunction = std::int32_t (*)(float fraction);

  explicit Orvex_DefaultCallbacks(InterruptFunction interrupt = nullptr,
                                  ProgressFunction progress = nullptr)
      : interrupt_(interrupt), progress_(progress) {}

  bool interrupted() override;
  std::int32_t progress(float fraction) override;

 private:
  InterruptFunction interrupt_;
  ProgressFunction progress_;
};

}  // namespace Orvex
