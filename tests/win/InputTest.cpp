// Injected keyboard and mouse input: key state, key messages and their translation,
// mouse targets, coordinates and double clicks.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "win/Input.h"

using namespace wintest;

namespace {

// Injects keys and mouse events and checks which window gets them, and as which messages.
// Injection updates the asynchronous key state at once but only queues the messages: Drain
// retrieves, translates and dispatches them, and the TRecorder windows log what reaches them, so
// the log is read after a Drain. Drain leaves WM_PAINT out of its result but still dispatches it,
// since a window that is never painted would keep asking and the loop would not end.
std::vector<MSG> Drain() {
  std::vector<MSG> out;
  MSG m;
  while (PeekMessageA(&m, 0, 0, 0, PM_REMOVE)) {
    if (m.message != WM_PAINT) out.push_back(m);
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  return out;
}

// Key state outlasts a single test, hence the reset on both sides; one test ends with Ctrl still
// down.
struct InputTest : ::testing::Test {
  void SetUp() override { win::ResetInput(); }
  void TearDown() override { win::ResetInput(); }
};

}  // namespace

TEST_F(InputTest, KeysGoToTheFocusWindowAndTranslateToCharacters) {
  HWND top = TRecorder::Create(0, WS_VISIBLE);
  HWND edit = TRecorder::Create(top, WS_VISIBLE);
  SetFocus(edit);
  Drain();
  // Vk is a key, not a character: 'A' is the A key and Shift decides the case. A Ch of 0 means
  // that no WM_CHAR may come.
  struct TCase {
    bool Shift;
    int Vk;
    char Ch;
  } cases[] = {{false, 'A', 'a'},      {true, 'A', 'A'},         {false, '1', '1'},     {true, '1', '!'},
               {false, VK_SPACE, ' '}, {false, VK_RETURN, '\r'}, {true, VK_OEM_2, '?'}, {false, VK_F2, 0}};
  for (const auto& c : cases) {
    if (c.Shift) win::InjectKey(VK_SHIFT, true);
    EXPECT_EQ(win::InjectKey(c.Vk, true), edit);
    win::InjectKey(c.Vk, false);
    // Shift is up again before anything is retrieved, so the right character depends on the key
    // state as of each message, not on the current one.
    if (c.Shift) win::InjectKey(VK_SHIFT, false);
    TRecorder::Clear();
    auto got = Drain();
    auto chars = TRecorder::Of(edit, WM_CHAR);
    if (c.Ch) {
      ASSERT_EQ(chars.size(), 1u) << c.Vk;
      EXPECT_EQ(chars[0].WParam, static_cast<unsigned char>(c.Ch));
    } else {
      EXPECT_TRUE(chars.empty());
    }
    auto downs = TRecorder::Of(edit, WM_KEYDOWN);
    ASSERT_FALSE(downs.empty());
    // With Shift held, its own key-down comes first, so the tested key is the last.
    EXPECT_EQ(downs.back().WParam, static_cast<WPARAM>(c.Vk));
    // The character comes right after its key-down, before the key-up.
    std::vector<UINT> seq;
    for (const auto& e : TRecorder::Log())
      if (e.Hwnd == edit && (e.Msg == WM_KEYUP || e.Msg == WM_CHAR) && e.WParam != VK_SHIFT) seq.push_back(e.Msg);
    if (c.Ch) {
      EXPECT_EQ(seq.front(), WM_CHAR);
    }
  }
  DestroyWindow(top);
}

TEST_F(InputTest, AsyncKeyStateFollowsInjectionAndKeyDataCarriesTransitions) {
  HWND w = TRecorder::Create(0, WS_VISIBLE);
  SetFocus(w);
  EXPECT_EQ(GetAsyncKeyState(VK_SHIFT) & 0x8000, 0);
  win::InjectKey(VK_LSHIFT, true);
  EXPECT_NE(GetAsyncKeyState(VK_SHIFT) & 0x8000, 0);
  EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0);  // not until the message is retrieved
  Drain();
  EXPECT_NE(GetKeyState(VK_SHIFT) & 0x8000, 0);
  win::InjectKey(VK_LSHIFT, false);
  EXPECT_EQ(GetAsyncKeyState(VK_SHIFT) & 0x8000, 0);
  TRecorder::Clear();
  win::InjectKey(VK_TAB, true);
  win::InjectKey(VK_TAB, true);  // auto-repeat
  win::InjectKey(VK_TAB, false);
  Drain();
  auto downs = TRecorder::Of(w, WM_KEYDOWN);
  std::erase_if(downs, [](const TRecorder::TEntry& e) { return e.WParam != VK_TAB; });
  ASSERT_EQ(downs.size(), 2u);
  // Bit 30 tells whether the key was down before: clear on the first press, set on the repeat.
  EXPECT_EQ(downs[0].LParam & (1 << 30), 0);
  EXPECT_NE(downs[1].LParam & (1 << 30), 0);
  auto ups = TRecorder::Of(w, WM_KEYUP);
  // The Shift release injected before Clear was still in the queue, so the same Drain logged it
  // too.
  std::erase_if(ups, [](const TRecorder::TEntry& e) { return e.WParam != VK_TAB; });
  ASSERT_EQ(ups.size(), 1u);
  EXPECT_NE(static_cast<DWORD>(ups[0].LParam) & 0x80000000u, 0u);
  win::SetKeyState(VK_CONTROL, true);
  EXPECT_NE(GetAsyncKeyState(VK_CONTROL) & 0x8000, 0);
  DestroyWindow(w);
}

TEST_F(InputTest, MouseGoesToTheDeepestEnabledChildWithClientCoordinates) {
  HWND top = TRecorder::Create(0, WS_VISIBLE, 200, 100, 300, 200);
  HWND panel = TRecorder::Create(top, WS_VISIBLE, 10, 10, 100, 100);
  // Injected points are in top's client area. The button's corner lies at 10 + 20, 10 + 30 there,
  // so the point 35, 45 becomes 5, 5 in the button.
  HWND button = TRecorder::Create(panel, WS_VISIBLE, 20, 30, 40, 20);
  HWND off = TRecorder::Create(top, WS_VISIBLE | WS_DISABLED, 150, 10, 50, 50);
  Drain();
  struct TCase {
    int X, Y;
    HWND Target;
    LPARAM Lp;
  } cases[] = {
      {35, 45, button, MAKELPARAM(5, 5)},   // inside the button
      {15, 15, panel, MAKELPARAM(5, 5)},    // the panel around it
      {250, 5, top, MAKELPARAM(250, 5)},    // nothing but the form
      {160, 20, top, MAKELPARAM(160, 20)},  // a disabled child lets it through
  };
  for (const auto& c : cases) {
    TRecorder::Clear();
    EXPECT_EQ(win::InjectMouse(top, WM_LBUTTONDOWN, c.X, c.Y), c.Target);
    win::InjectMouse(top, WM_LBUTTONUP, c.X, c.Y);
    Drain();
    auto d = TRecorder::Of(c.Target, WM_LBUTTONDOWN);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].LParam, c.Lp);
    EXPECT_EQ(d[0].WParam & MK_LBUTTON, MK_LBUTTON);
    Sleep(GetDoubleClickTime() / 10);
  }
  (void)off;
  POINT p;
  GetCursorPos(&p);
  // The last injected point, 160, 20, plus the window's origin at 200, 100.
  EXPECT_EQ(p.x, 360);
  EXPECT_EQ(p.y, 120);
  // The capture window takes every mouse message, in its own coordinates.
  SetCapture(button);
  TRecorder::Clear();
  EXPECT_EQ(win::InjectMouse(top, WM_MOUSEMOVE, 0, 0), button);
  Drain();
  ASSERT_EQ(TRecorder::Of(button, WM_MOUSEMOVE).size(), 1u);
  // The point 0, 0 lies up and left of the button's corner at 30, 40, so both packed coordinates
  // are negative.
  EXPECT_EQ(TRecorder::Of(button, WM_MOUSEMOVE)[0].LParam, MAKELPARAM(-30, -40));
  ReleaseCapture();
  DestroyWindow(top);
}

TEST_F(InputTest, SecondQuickPressBecomesDoubleClickOnlyWithTheClassStyle) {
  HWND top = TRecorder::Create(0, WS_VISIBLE, 0, 0, 100, 100, CS_DBLCLKS);
  HWND plain = TRecorder::Create(0, WS_VISIBLE, 200, 0, 100, 100);
  Drain();
  for (HWND w : {top, plain}) {
    TRecorder::Clear();
    // With CS_DBLCLKS the three presses arrive as down, double click, down: a double click does
    // not serve as the first half of another.
    for (int i = 0; i < 3; ++i) {
      win::InjectMouse(w, WM_LBUTTONDOWN, 10, 10);
      win::InjectMouse(w, WM_LBUTTONUP, 10, 10);
    }
    Drain();
    size_t dbl = TRecorder::Of(w, WM_LBUTTONDBLCLK).size();
    size_t down = TRecorder::Of(w, WM_LBUTTONDOWN).size();
    if (w == top) {
      EXPECT_EQ(dbl, 1u);
      EXPECT_EQ(down, 2u);  // the third press starts afresh
    } else {
      EXPECT_EQ(dbl, 0u);
      EXPECT_EQ(down, 3u);
    }
  }
  // Presses too far apart in time are two single clicks.
  TRecorder::Clear();
  // The press before this one went to plain, so this one starts a new pair and the delay alone
  // decides about the next.
  win::InjectMouse(top, WM_LBUTTONDOWN, 10, 10);
  Sleep(GetDoubleClickTime() + 50);
  win::InjectMouse(top, WM_LBUTTONDOWN, 10, 10);
  Drain();
  EXPECT_EQ(TRecorder::Of(top, WM_LBUTTONDBLCLK).size(), 0u);
  DestroyWindow(top);
  DestroyWindow(plain);
}
