// Formatting of catalogue texts with typed arguments.
#include "decoder/foundation/message_format.h"

#include <gtest/gtest.h>

namespace Orvex {
namespace {

// Pins how printf-like texts are filled from typed arguments, where format_status finds its text
// by code and format_message is handed it. The first test covers matching arguments and the
// narrowing of integers, the second covers missing, mistyped, null and surplus ones.
TEST(FormatMessage, ExpandsEachPlaceholderWithItsArgument) {
  EXPECT_EQ(format_status(0x010000d8, {"YIQ", "RGB"}), "Cannot find transformer for YIQ to RGB");
  EXPECT_EQ(format_status(0x010000ca, {"a.cpp", 12}), "Unimplemented Method - file:a.cpp line:12");
  EXPECT_EQ(format_status(0x010000f0, {-5}), "File size: -5\n");
  EXPECT_EQ(format_status(0x03000000, {70000}), "Folder Scanning Error: 4464");  // as a short
  EXPECT_EQ(format_message("%u", {-1}), "4294967295");
  // The conversion keeps the low 32 bits: 2^32 leaves 0 here, and -1 under %u above gives 2^32 -
  // 1.
  EXPECT_EQ(format_message("%d", {std::int64_t{1} << 32}), "0");
  EXPECT_EQ(format_message("100%%", {}), "100%");
}

TEST(FormatMessage, NeverTrustsTheArgumentsToMatch) {
  EXPECT_EQ(format_message("%s and %s", {"one"}), "one and ");
  EXPECT_EQ(format_message("%d", {"text"}), "text");
  EXPECT_EQ(format_message("%s", {7}), "7");
  EXPECT_EQ(format_message("%s", {static_cast<const char*>(nullptr)}), "");
  // Unknown conversions and a lone % at the end stay as written, even with arguments at hand.
  EXPECT_EQ(format_message("%n %x %", {1, 2}), "%n %x %");
  EXPECT_EQ(format_message("%s", {"%s%n"}), "%s%n");  // arguments are never formats
  EXPECT_EQ(format_message(nullptr, {1}), "");
  EXPECT_EQ(format_status(0x010000c9, {1}), "");
}

}  // namespace
}  // namespace Orvex
