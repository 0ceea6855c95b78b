// The status catalogue against the reference list of every code with a text.
#include "decoder/foundation/status.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>

namespace Orvex {
namespace {

// Reads tests/data/foundation/status_catalogue.txt: "0x01000000 Success" lines,
// with "\n" written for a line feed.
std::map<StatusCode, std::string> reference_catalogue() {
  std::ifstream file(ORVEX_TEST_DATA_DIR "/foundation/status_catalogue.txt");
  EXPECT_TRUE(file.is_open());
  std::map<StatusCode, std::string> rows;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    const StatusCode code = static_cast<StatusCode>(std::stoul(line.substr(0, 10), nullptr, 16));
    std::string text;
    for (std::size_t i = 11; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == 'n') {
        text += '\n';
        ++i;
      } else {
        text += line[i];
      }
    }
    rows[code] = text;
  }
  return rows;
}

TEST(StatusMessage, EveryListedCodeHasItsTextByteForByte) {
  const auto rows = reference_catalogue();
  ASSERT_EQ(rows.size(), 343u);
  for (const auto& [code, text] : rows) {
    const char* found = status_message(code);
    ASSERT_NE(found, nullptr) << std::hex << code;
    EXPECT_EQ(std::string(found), text) << std::hex << code;
  }
}

TEST(StatusMessage, UnlistedCodesOfTheTablesHaveNoText) {
  const auto rows = reference_catalogue();
  for (StatusCode table = 0; table < 4; ++table) {
    for (StatusCode index = 0; index < 0x400; ++index) {
      const StatusCode code = (table << 24) | index;
      if (rows.count(code)) continue;
      EXPECT_EQ(status_message(code), nullptr) << std::hex << code;
    }
  }
}

struct LookupCase {
  StatusCode code;
  const char* expected;  // nullptr: no text
};

class StatusLookup : public testing::TestWithParam<LookupCase> {};

TEST_P(StatusLookup, FindsTheTextOrNone) {
  const char* found = status_message(GetParam().code);
  if (!GetParam().expected) {
    EXPECT_EQ(found, nullptr);
  } else {
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found, GetParam().expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Codes, StatusLookup,
    testing::Values(
        LookupCase{0x010000c9, nullptr},
        LookupCase{0x11000003, "Null pointer exception"},  // bits 28-31 are ignored
        LookupCase{0xF1FF0003, "Null pointer exception"},  // and so are bits 16-23
        LookupCase{0x04000000, nullptr}, LookupCase{0x0F000003, nullptr},
        LookupCase{0x0100016f, nullptr},  // one past the end of table 1
        LookupCase{0x0100FFFF, nullptr}, LookupCase{0x03000001, nullptr},
        LookupCase{0x0100000a, "Marker problem encountered.  Possible file corruption."},
        LookupCase{0x0100001a,
                   "Error: incompatible scale parameter input for image synthesis.\n scale is "
                   "greater than the nlev\n"},
        LookupCase{0x010000d5, "Length of file name \"%s\"  exceeds mac limits."},
        LookupCase{0x01000008,
                   "Error: this is a newer MrSID image than this decompression SDK supports. "
                   "\nPlease contact Orvex (www.example.com) for an update."}),
    [](const testing::TestParamInfo<LookupCase>& info) {
      char name[16];
      std::snprintf(name, sizeof name, "x%08x", static_cast<unsigned>(info.param.code));
      return std::string(name);
    });

}  // namespace
}  // namespace Orvex
