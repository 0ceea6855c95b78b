// The status catalogue against the reference list of every code with a text, and the
// names of the codes that the library raises against the catalogue.
#include "decoder/foundation/status.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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

struct NamedCode {
  std::string name;
  StatusCode code;
};

// Every "inline constexpr StatusCode kName = 0x...;" declaration of the header, in its order.
std::vector<NamedCode> declared_names() {
  std::ifstream file(ORVEX_TEST_DATA_DIR "/../../decoder/foundation/status_codes.h");
  EXPECT_TRUE(file.is_open());
  std::vector<NamedCode> names;
  std::string line;
  while (std::getline(file, line)) {
    if (line.find("StatusCode k") == std::string::npos) continue;
    // A mention in another form would escape the checks that follow.
    std::istringstream words(line);
    std::string inline_word, constexpr_word, type, name, equals, value;
    words >> inline_word >> constexpr_word >> type >> name >> equals >> value;
    const bool well_formed = inline_word == "inline" && constexpr_word == "constexpr" &&
                             type == "StatusCode" && equals == "=" && value.size() == 11 &&
                             value.rfind("0x", 0) == 0 && value.back() == ';';
    EXPECT_TRUE(well_formed) << line;
    if (!well_formed) continue;
    std::size_t used = 0;
    const StatusCode code = static_cast<StatusCode>(std::stoul(value, &used, 16));
    EXPECT_EQ(used, 10u) << line;
    names.push_back({name, code});
  }
  return names;
}

// The words of a name: "kMerge2Error5" gives "merge2" and "error5", split before each capital.
std::vector<std::string> words_of(const std::string& name) {
  std::vector<std::string> words;
  for (std::size_t i = 1; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (std::isupper(c) || words.empty()) words.emplace_back();
    words.back() += static_cast<char>(std::tolower(c));
  }
  return words;
}

// The letters and digits of a text, in lower case: "Error 5 in subroutine merge2." gives
// "error5insubroutinemerge2".
std::string squashed(const std::string& text) {
  std::string out;
  for (unsigned char c : text)
    if (std::isalnum(c)) out += static_cast<char>(std::tolower(c));
  return out;
}

TEST(StatusCodeNames, EachNamesACatalogueCodeOnceAfterItsText) {
  const auto rows = reference_catalogue();
  const auto names = declared_names();
  ASSERT_GE(names.size(), 40u);
  std::set<StatusCode> codes;
  std::set<std::string> seen;
  for (const auto& [name, code] : names) {
    EXPECT_EQ(code >> 16, 0x0100u) << name << ": raised codes lie in table 1";
    EXPECT_TRUE(codes.insert(code).second) << name << ": a second name for its code";
    EXPECT_TRUE(seen.insert(name).second) << name << ": declared twice";
    const auto row = rows.find(code);
    ASSERT_NE(row, rows.end()) << name << " has no catalogue text";
    ASSERT_NE(status_message(code), nullptr) << name;
    EXPECT_EQ(status_message(code), row->second) << name;
    const std::string text = squashed(row->second);
    for (const std::string& word : words_of(name))
      EXPECT_NE(text.find(word), std::string::npos)
          << name << ": \"" << word << "\" is not in \"" << row->second << "\"";
  }
}

TEST(StatusCodeNames, WordsOfANameAreFoundOnlyInItsOwnText) {
  // The check above must be able to fail: a name put on a neighbouring code is caught.
  const std::string text = squashed(status_message(0x01000021));  // "Error 4 in ... merge2."
  const auto words = words_of("kMerge2Error5");
  ASSERT_EQ(words, (std::vector<std::string>{"merge2", "error5"}));
  EXPECT_EQ(text.find(words[1]), std::string::npos);
}

}  // namespace
}  // namespace Orvex
