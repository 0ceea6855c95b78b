// HTML Help on the headless desktop: requests, last errors and the optional viewer.
#include "platform/desktop/html_help.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/desktop/desktop_script.h"
#include "platform/win32_text.h"
#include "tests/support/container_fixture.h"

namespace {

using Orvex::Platform::DesktopScript;

// The answer to one query for the last error. The flag tells a missing description from one of no
// characters, which the string alone could not.
struct LastError {
  HWND answer = nullptr;
  HRESULT hr = S_OK;
  std::u16string description;
  bool has_description = false;
};

// Asks for the error left by the previous request and copies it out, so tests need not manage the
// string. The query is itself recorded as a help request, which matters when requests are counted.
LastError last_error(HWND caller = nullptr) {
  // The size field has to hold the size of the whole record, or the query is refused.
  HH_LAST_ERROR record = {sizeof(HH_LAST_ERROR), 0, nullptr};
  LastError out;
  out.answer = HtmlHelpA(caller, nullptr, HH_GET_LAST_ERROR, reinterpret_cast<DWORD_PTR>(&record));
  out.hr = record.hr;
  if (record.description != nullptr) {
    out.has_description = true;
    // The length comes from the string's own count, not from a search for a terminator. The caller
    // owns the string, so it is freed once copied.
    out.description.assign(record.description, SysStringLen(record.description));
    SysFreeString(record.description);
  }
  return out;
}

// The desktop's state is shared by the process, so it is reset on both sides of each test. That
// also takes away a viewer that a test installed.
class HtmlHelp : public ::testing::Test {
 protected:
  HtmlHelp() { DesktopScript::reset(); }
  ~HtmlHelp() override { DesktopScript::reset(); }
  Orvex::TestSupport::ScratchFile help_{{'I', 'T', 'S', 'F'}, "decoder.chm"};
};

TEST_F(HtmlHelp, AMissingFileShowsNothingAndLeavesADescribedError) {
  std::string missing = help_.folder() + "/missing.chm";
  EXPECT_EQ(HtmlHelpA(nullptr, missing.c_str(), HH_HELP_CONTEXT, 120), nullptr);
  LastError error = last_error();
  EXPECT_NE(error.answer, nullptr);
  // The Win32 code 2, file not found, becomes the HRESULT 0x80070002; its top bit is set, so
  // FAILED accepts it.
  EXPECT_EQ(error.hr, HRESULT_FROM_WIN32(2));
  EXPECT_TRUE(FAILED(error.hr));
  EXPECT_EQ(error.description, u"The help file could not be found.");
  EXPECT_TRUE(DesktopScript::help_windows().empty());
  auto requests = DesktopScript::help_requests();
  // Two requests are on record: the failed display, and the query made by last_error, which passed
  // no file.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].file, missing);
  EXPECT_EQ(requests[0].command, HH_HELP_CONTEXT);
  EXPECT_EQ(requests[0].data, 120u);
  EXPECT_EQ(requests[1].command, HH_GET_LAST_ERROR);
  EXPECT_FALSE(requests[1].file_given);
}

TEST_F(HtmlHelp, WithoutAViewerAnExistingFileIsNotShownEither) {
  for (UINT command : {HH_HELP_CONTEXT, HH_DISPLAY_TOC, HH_DISPLAY_TOPIC}) {
    EXPECT_EQ(HtmlHelpA(nullptr, help_.path().c_str(), command, 121), nullptr);
    // Reading the error inside the loop ties it to the command just sent.
    LastError error = last_error();
    EXPECT_EQ(error.hr, E_NOTIMPL);
    EXPECT_EQ(error.description, u"No help viewer is installed on this system.");
  }
  // A null file is an invalid argument, unlike a named file that is missing. The unknown command
  // 0x77 fails as not implemented although its file exists.
  EXPECT_EQ(HtmlHelpA(nullptr, nullptr, HH_HELP_CONTEXT, 121), nullptr);
  EXPECT_EQ(last_error().hr, E_INVALIDARG);
  EXPECT_EQ(HtmlHelpA(nullptr, help_.path().c_str(), 0x77, 0), nullptr);
  EXPECT_EQ(last_error().hr, E_NOTIMPL);
}

TEST_F(HtmlHelp, AViewerOpensOneTopmostWindowPerFile) {
  DesktopScript::install_help_viewer(true);
  HWND owner = DesktopScript::create_window(RECT{0, 0, 100, 100});
  HWND window = HtmlHelpA(owner, help_.path().c_str(), HH_HELP_CONTEXT, 120);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(IsWindow(window));
  EXPECT_TRUE(DesktopScript::topmost(window));
  EXPECT_TRUE(DesktopScript::visible(window));
  EXPECT_EQ(DesktopScript::text(window), help_.path());
  LastError error = last_error(owner);
  // The query answers with the window that was passed as caller. After a success the code is S_OK
  // and there is no description.
  EXPECT_EQ(error.answer, owner);
  EXPECT_EQ(error.hr, S_OK);
  EXPECT_FALSE(error.has_description);
  // A second request for the same file, with another topic and no owner, returns the window
  // already open instead of adding one.
  EXPECT_EQ(HtmlHelpA(nullptr, help_.path().c_str(), HH_HELP_CONTEXT, 121), window);
  EXPECT_EQ(DesktopScript::help_windows().size(), 1u);
  HtmlHelpA(nullptr, nullptr, HH_CLOSE_ALL, 0);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_TRUE(DesktopScript::help_windows().empty());
}

TEST_F(HtmlHelp, TheLastErrorNeedsAWholeRecord) {
  // This failing request leaves an error behind, so the refused queries below do have something to
  // report.
  HtmlHelpA(nullptr, nullptr, HH_HELP_CONTEXT, 1);
  // A size one byte too small makes the query fail and leaves the record's description null.
  HH_LAST_ERROR record = {sizeof(HH_LAST_ERROR) - 1, 0, nullptr};
  EXPECT_EQ(HtmlHelpA(nullptr, nullptr, HH_GET_LAST_ERROR, reinterpret_cast<DWORD_PTR>(&record)),
            nullptr);
  EXPECT_EQ(record.description, nullptr);
  EXPECT_EQ(HtmlHelpA(nullptr, nullptr, HH_GET_LAST_ERROR, 0), nullptr);
  // A whole record works again after the refusals. With no caller given, the answer is the desktop
  // window.
  EXPECT_EQ(last_error().answer, GetDesktopWindow());
}

TEST(OleStrings, KeepTheirLengthAndConvertToTheAnsiCodePage) {
  // The accented letter is one UTF-16 unit, so the length is 4. It converts to two bytes, and the
  // length of -1 includes the terminator: 3 + 2 + 1 = 6.
  BSTR text = SysAllocString(u"caf\u00e9");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(SysStringLen(text), 4u);
  char out[8];
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, out, sizeof out, nullptr, nullptr), 6);
  EXPECT_STREQ(out, "caf\xC3\xA9");
  SysFreeString(text);
  // A null source gives a null string, and a null string has length zero and may be freed.
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  SysFreeString(nullptr);
  BSTR empty = SysAllocString(u"");
  EXPECT_EQ(SysStringLen(empty), 0u);
  SysFreeString(empty);
}

}  // namespace
