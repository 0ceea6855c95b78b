// The default progress and stop callbacks.
#include "decoder/foundation/orvex_default_callbacks.h"

#include <gtest/gtest.h>

namespace Orvex {
namespace {

// Checks that the callbacks object answers for itself when built without functions and forwards to
// them when it has them. record stores its argument here, so a test sees what went in as well as
// the 11 that came back; -1 lies outside the fractions passed.
float last_fraction = -1;

std::int32_t stop() { return 7; }
std::int32_t go_on() { return 0; }
std::int32_t record(float fraction) {
  last_fraction = fraction;
  return 11;
}

TEST(OrvexDefaultCallbacks, WithoutFunctionsNeverInterruptsAndAnswersZero) {
  Orvex_DefaultCallbacks callbacks;
  Orvex_ProcessCallbacks& process = callbacks;
  EXPECT_FALSE(process.interrupted());
  for (const float fraction : {0.0f, 0.5f, 1.0f}) EXPECT_EQ(process.progress(fraction), 0);
}

TEST(OrvexDefaultCallbacks, ForwardsToItsFunctions) {
  Orvex_DefaultCallbacks stopping(stop, record);
  EXPECT_TRUE(stopping.interrupted());
  EXPECT_EQ(stopping.progress(0.25f), 11);
  EXPECT_EQ(last_fraction, 0.25f);
  EXPECT_FALSE(Orvex_DefaultCallbacks(go_on).interrupted());
}

}  // namespace
}  // namespace Orvex
