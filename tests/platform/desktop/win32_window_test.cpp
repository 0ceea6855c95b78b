// Window rectangles, placement, parents, metrics and message boxes of the headless desktop.
#include "platform/desktop/win32_window.h"

#include <gtest/gtest.h>

#include <climits>

#include "platform/desktop/desktop_script.h"

namespace {

using Orvex::Platform::DesktopScript;
using Orvex::Platform::ScreenGeometry;

// Compares edge by edge with EXPECT, so one run shows every edge that is off.
void expect_rect(const RECT& r, LONG left, LONG top, LONG right, LONG bottom) {
  EXPECT_EQ(r.left, left);
  EXPECT_EQ(r.top, top);
  EXPECT_EQ(r.right, right);
  EXPECT_EQ(r.bottom, bottom);
}

// Windows and the screen geometry are state of the whole process; the resets keep them from
// passing between tests. A reset also ends the windows made before it, so a handle is good only
// within its test.
class Win32Window : public ::testing::Test {
 protected:
  Win32Window() { DesktopScript::reset(); }
  ~Win32Window() override { DesktopScript::reset(); }
};

TEST_F(Win32Window, AHostWindowKeepsItsRectangle) {
  // A rectangle holds its edges, not a size: this window is 400 wide and 300 high.
  HWND window = DesktopScript::create_window(RECT{10, 20, 410, 320}, "Viewer");
  ASSERT_TRUE(IsWindow(window));
  RECT r{};
  ASSERT_TRUE(GetWindowRect(window, &r));
  expect_rect(r, 10, 20, 410, 320);
  ASSERT_TRUE(GetClientRect(window, &r));
  // Client coordinates start at the client area's own corner, so left and top are 0 and the rest
  // is its size, 394 x 276.
  expect_rect(r, 0, 0, 400 - 6, 300 - 18 - 6);  // inside the frame and caption
  EXPECT_EQ(GetParent(window), nullptr);
  EXPECT_FALSE(IsIconic(window));
  EXPECT_EQ(DesktopScript::text(window), "Viewer");
}

TEST_F(Win32Window, SetWindowPosMovesSizesAndKeepsWhatItIsTold) {
  HWND window = DesktopScript::create_window(RECT{10, 20, 110, 70});
  RECT r{};
  // With SWP_NOSIZE the zero sizes are ignored. The window keeps its 100 x 50, so its right and
  // bottom edges become 400 and 450.
  ASSERT_TRUE(SetWindowPos(window, nullptr, 300, 400, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
  GetWindowRect(window, &r);
  expect_rect(r, 300, 400, 400, 450);
  // Here the position is ignored instead, and the new size of 20 x 30 is measured from (300, 400).
  ASSERT_TRUE(SetWindowPos(window, nullptr, 0, 0, 20, 30, SWP_NOMOVE | SWP_NOZORDER));
  GetWindowRect(window, &r);
  expect_rect(r, 300, 400, 320, 430);
  // Neither flag is set, so position and size both apply. A negative position is kept as it is,
  // while a negative size becomes zero and the edges coincide.
  ASSERT_TRUE(SetWindowPos(window, nullptr, -5, -7, -1, -1, SWP_NOZORDER));
  GetWindowRect(window, &r);
  expect_rect(r, -5, -7, -5, -7);  // a negative size is none
}

TEST_F(Win32Window, OnlyTheTopmostBandOfTheZOrderIsKept) {
  HWND window = DesktopScript::create_window(RECT{0, 0, 10, 10});
  EXPECT_FALSE(DesktopScript::topmost(window));
  // Tests the insert-after handle alone: the other two flags make the zero position and size
  // meaningless.
  SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_TRUE(DesktopScript::topmost(window));
  SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_TRUE(DesktopScript::topmost(window));  // SWP_NOZORDER keeps the band
  SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_FALSE(DesktopScript::topmost(window));
}

TEST_F(Win32Window, PlacementSaturatesInsteadOfOverflowing) {
  HWND window = DesktopScript::create_window(RECT{0, 0, 10, 10});
  RECT r{};
  // The right edge would be twice INT_MAX. It is held at INT_MAX instead, which leaves the window
  // without width.
  ASSERT_TRUE(SetWindowPos(window, nullptr, INT_MAX, 0, INT_MAX, 10, SWP_NOZORDER));
  GetWindowRect(window, &r);
  expect_rect(r, INT_MAX, 0, INT_MAX, 10);
  // Minimising keeps the saturated rectangle aside, and restoring brings it back unchanged.
  ASSERT_TRUE(DesktopScript::minimise(window));
  GetWindowRect(window, &r);
  EXPECT_EQ(r.left, -32000);
  ASSERT_TRUE(DesktopScript::restore(window));
  GetWindowRect(window, &r);
  expect_rect(r, INT_MAX, 0, INT_MAX, 10);
}

TEST_F(Win32Window, AMinimisedWindowSitsAtTheIconPositionUntilRestored) {
  HWND window = DesktopScript::create_window(RECT{100, 100, 500, 400});
  ASSERT_TRUE(DesktopScript::minimise(window));
  EXPECT_TRUE(IsIconic(window));
  RECT r{};
  GetWindowRect(window, &r);
  // A minimised window reports the icon position far off the screen with a size of 160 x 28, not
  // its normal rectangle.
  expect_rect(r, -32000, -32000, -32000 + 160, -32000 + 28);
  ASSERT_TRUE(DesktopScript::restore(window));
  EXPECT_FALSE(IsIconic(window));
  GetWindowRect(window, &r);
  expect_rect(r, 100, 100, 500, 400);
}

TEST_F(Win32Window, HandlesThatAreNotWindowsFail) {
  HWND window = DesktopScript::create_window(RECT{0, 0, 10, 10});
  // Two ways for a handle to go stale: this window is destroyed singly, and the next one
  // disappears with the reset of the whole desktop.
  ASSERT_TRUE(DesktopScript::destroy(window));
  HWND kept = DesktopScript::create_window(RECT{0, 0, 10, 10});
  DesktopScript::reset();
  // Recognisable values, to show after the loop that a failing GetWindowRect leaves the caller's
  // rectangle untouched.
  RECT r{1, 2, 3, 4};
  // The cast gives the list a single element type; a bare nullptr would not be deduced as HWND.
  for (HWND stale : {window, kept, static_cast<HWND>(nullptr)}) {
    EXPECT_FALSE(IsWindow(stale));
    EXPECT_FALSE(IsIconic(stale));
    EXPECT_FALSE(GetWindowRect(stale, &r));
    EXPECT_FALSE(SetWindowPos(stale, nullptr, 0, 0, 0, 0, SWP_NOZORDER));
    EXPECT_EQ(GetParent(stale), nullptr);
  }
  expect_rect(r, 1, 2, 3, 4);
  // The desktop counts as a window, but it can be neither destroyed nor moved.
  EXPECT_FALSE(DesktopScript::destroy(GetDesktopWindow()));
  EXPECT_FALSE(SetWindowPos(GetDesktopWindow(), nullptr, 5, 5, 0, 0, SWP_NOSIZE));
}

TEST_F(Win32Window, TheDesktopAndTheMetricsFollowTheScreen) {
  ScreenGeometry screen;
  screen.width = 1280;
  screen.height = 1024;
  // The second monitor reaches 1920 pixels to the left and 56 above the first. The virtual screen
  // is thus 1280 + 1920 = 3200 wide and 1024 + 56 = 1080 high, with a negative origin.
  screen.virtual_screen = RECT{-1920, -56, 1280, 1024};
  screen.monitors = 2;
  DesktopScript::set_screen(screen);
  HWND desktop = GetDesktopWindow();
  EXPECT_TRUE(IsWindow(desktop));
  RECT r{};
  GetWindowRect(desktop, &r);
  // The desktop window covers the primary screen only, not the virtual one.
  expect_rect(r, 0, 0, 1280, 1024);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1024);
  EXPECT_EQ(GetSystemMetrics(SM_XVIRTUALSCREEN), -1920);
  EXPECT_EQ(GetSystemMetrics(SM_YVIRTUALSCREEN), -56);
  EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 3200);
  EXPECT_EQ(GetSystemMetrics(SM_CYVIRTUALSCREEN), 1080);
  EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
  EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 18);
  // An unknown metric answers 0, so a caller cannot tell it from a metric whose value is zero.
  EXPECT_EQ(GetSystemMetrics(12345), 0);

  // With multiple monitors switched off, the virtual screen's metrics answer 0 although the
  // geometry still holds its rectangle. The primary size is not affected.
  screen.multiple_monitors = false;
  DesktopScript::set_screen(screen);
  for (int index : {SM_XVIRTUALSCREEN, SM_YVIRTUALSCREEN, SM_CXVIRTUALSCREEN, SM_CYVIRTUALSCREEN}) {
    EXPECT_EQ(GetSystemMetrics(index), 0) << index;
  }
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
}

TEST_F(Win32Window, MessageBoxesAreRecordedAndAnswered) {
  HWND owner = DesktopScript::create_window(RECT{0, 0, 10, 10});
  // The queued answer is used up by the first box. Later boxes get a default that fits their
  // buttons: OK, or Retry for retry and cancel.
  DesktopScript::add_message_box_answer(IDNO);
  EXPECT_EQ(MessageBoxA(owner, "Save?", "Viewer", MB_YESNO), IDNO);
  EXPECT_EQ(MessageBoxA(nullptr, "Gone", nullptr, MB_OK), IDOK);
  EXPECT_EQ(MessageBoxA(nullptr, nullptr, "T", MB_RETRYCANCEL), IDRETRY);
  HWND gone = DesktopScript::create_window(RECT{0, 0, 10, 10});
  DesktopScript::destroy(gone);
  // A destroyed owner makes the call fail with 0. No box is recorded for it, so the count below
  // stays at three.
  EXPECT_EQ(MessageBoxA(gone, "x", "y", MB_OK), 0);
  auto boxes = DesktopScript::message_boxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].owner, owner);
  EXPECT_EQ(boxes[0].text, "Save?");
  EXPECT_EQ(boxes[0].caption, "Viewer");
  EXPECT_EQ(boxes[0].type, MB_YESNO);
  // A null caption is recorded as "Error", and a null text as an empty one.
  EXPECT_EQ(boxes[1].caption, "Error");
  EXPECT_EQ(boxes[1].answer, IDOK);
  EXPECT_EQ(boxes[2].text, "");
}

}  // namespace
