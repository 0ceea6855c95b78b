// UTF-16 to the 8-bit code page of this platform (UTF-8).
#include "platform/win32_text.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win32_error_codes.h"

namespace {

// Checks WideCharToMultiByte against known UTF-8 bytes, once with CP_ACP and once with CP_UTF8,
// which must agree. Each Conversion pairs a UTF-16 text with its expected bytes, and the
// parameterised test first asks for the size, then converts and compares. The plain tests after it
// cover the edges: a terminated text, a buffer that is too small, strict conversion and bad
// arguments. Failing calls must return 0, and the reason is then read from GetLastError.
struct Conversion {
  std::u16string wide;
  std::string utf8;
};

class WideToUtf8 : public ::testing::TestWithParam<Conversion> {};

TEST_P(WideToUtf8, ConvertsAndSizesInBothCodePages) {
  const Conversion& c = GetParam();
  for (UINT code_page : {CP_ACP, CP_UTF8}) {
    int count = static_cast<int>(c.wide.size());
    // A null buffer of size 0 asks for the byte count alone. The text's length is passed
    // explicitly, so no terminator is counted and "Help" needs 4.
    int needed =
        WideCharToMultiByte(code_page, 0, c.wide.data(), count, nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(needed, static_cast<int>(c.utf8.size()));
    // The four spare bytes hold 'x', so a write past the result, even of one terminating NUL,
    // shows up in the last check.
    std::string out(c.utf8.size() + 4, 'x');
    int written = WideCharToMultiByte(code_page, 0, c.wide.data(), count, out.data(),
                                      static_cast<int>(out.size()), nullptr, nullptr);
    ASSERT_EQ(written, needed);
    EXPECT_EQ(out.substr(0, written), c.utf8);
    EXPECT_EQ(out.substr(written), "xxxx");  // nothing beyond the converted bytes
  }
}

// Units and bytes differ in number: the euro text is 3 units and 5 bytes, and U+1F600 is a
// surrogate pair of 2 units and 4 bytes. A lone surrogate, high or low, becomes U+FFFD, EF BF BD.
// The expected literal before "a" is split because the hex escape would otherwise take the letter
// as another digit.
INSTANTIATE_TEST_SUITE_P(
    Texts, WideToUtf8,
    ::testing::Values(Conversion{u"Help", "Help"}, Conversion{u"caf\u00e9", "caf\xC3\xA9"},
                      Conversion{u"\u20ac 5", "\xE2\x82\xAC 5"},
                      Conversion{u"\U0001F600", "\xF0\x9F\x98\x80"},
                      Conversion{std::u16string(1, char16_t(0xD800)) + u"a",
                                 "\xEF\xBF\xBD"
                                 "a"},
                      Conversion{u"a" + std::u16string(1, char16_t(0xDC00)), "a\xEF\xBF\xBD"}));

TEST(WideCharToMultiByte, ANulTerminatedTextConvertsItsNul) {
  char out[8];
  // A count of -1 means the text runs to its NUL, which is converted as well: two letters and the
  // NUL make 3.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"ab", -1, nullptr, 0, nullptr, nullptr), 3);
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"ab", -1, out, sizeof out, nullptr, nullptr), 3);
  EXPECT_STREQ(out, "ab");
}

TEST(WideCharToMultiByte, AShortBufferGetsNothing) {
  char out[4] = {'k', 'e', 'e', 'p'};
  // Two euro signs need 6 bytes. The first one's 3 would fit into the 4 given, yet even those must
  // not be written.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\u20ac\u20ac", 2, out, 4, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(std::string(out, 4), "keep");
}

TEST(WideCharToMultiByte, StrictConversionRefusesALoneSurrogate) {
  const char16_t lone[] = {u'a', char16_t(0xDBFF), u'b'};
  char out[8];
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, 3, out, sizeof out, nullptr,
                                nullptr),
            0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
}

TEST(WideCharToMultiByte, BadArgumentsFail) {
  char out[8];
  BOOL used = FALSE;
  struct Case {
    UINT code_page;
    DWORD flags;
    const char16_t* wide;
    int count;
    char* out;
    int size;
    const char* default_char;
    BOOL* used;
  };
  // Each row spoils one argument of an otherwise valid call, so a failure points at that argument.
  const Case cases[] = {
      {1252, 0, u"a", 1, out, 8, nullptr, nullptr},  // no other code page
      {CP_ACP, 1, u"a", 1, out, 8, nullptr, nullptr},
      {CP_ACP, 0, u"a", 1, out, 8, "?", nullptr},  // UTF-8 takes no default character
      {CP_ACP, 0, u"a", 1, out, 8, nullptr, &used},
      {CP_ACP, 0, nullptr, 1, out, 8, nullptr, nullptr},
      {CP_ACP, 0, u"a", 0, out, 8, nullptr, nullptr},
      {CP_ACP, 0, u"a", -2, out, 8, nullptr, nullptr},
      {CP_ACP, 0, u"a", 1, nullptr, 8, nullptr, nullptr},
      {CP_ACP, 0, u"a", 1, out, -1, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    // Cleared for each row, since the error left by the row before would otherwise satisfy the
    // check.
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(c.code_page, c.flags, c.wide, c.count, c.out, c.size,
                                  c.default_char, c.used),
              0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
}

}  // namespace
