// What a window manager does: classes, the parent/child tree, positions and coordinate
// mapping, visibility, enabling, focus, capture, painting state, window longs and texts.
#include <gtest/gtest.h>

#include "TestSupport.h"

using namespace wintest;

namespace {

// Keeps the order of the log and ignores other messages in between, so a comparison checks the
// relative sequence of the chosen kinds.
std::vector<UINT> MessagesOf(HWND h, std::initializer_list<UINT> kinds) {
  std::vector<UINT> out;
  for (const auto& e : TRecorder::Log())
    if (e.Hwnd == h && std::find(kinds.begin(), kinds.end(), e.Msg) != kinds.end()) out.push_back(e.Msg);
  return out;
}

}  // namespace

TEST(Classes, CreationNeedsARegisteredClassAndAParentForChildren) {
  EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 1, 1, 0, 0, 0, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
  HWND w = TRecorder::Create();  // registers the recorder class
  ASSERT_TRUE(w);
  // Class names are matched without regard to case, so the class is found and the call fails only
  // because a child needs a parent.
  EXPECT_EQ(CreateWindowExA(0, "testrecorder0", "", WS_CHILD, 0, 0, 1, 1, 0, 0, 0, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_TLW_WITH_WSCHILD);
  WNDCLASSA wc;
  ASSERT_TRUE(GetClassInfoA(0, "TESTRECORDER0", &wc));
  // wc was just filled from the registered class, so this is an exact duplicate.
  EXPECT_FALSE(RegisterClassA(&wc));
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
  // The class cannot go while w still exists, which is why w is destroyed last.
  EXPECT_FALSE(UnregisterClassA("TestRecorder0", 0));
  EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
  DestroyWindow(w);
}

TEST(Windows, CreationSendsItsMessagesInOrder) {
  TRecorder::Clear();
  HWND w = TRecorder::Create(0, 0, 3, 4, 50, 60);
  EXPECT_EQ(MessagesOf(w, {WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE}),
            (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE}));
  auto size = TRecorder::Of(w, WM_SIZE);
  ASSERT_EQ(size.size(), 1u);
  // Width sits in the low word and height in the high word: 60 * 65536 + 50.
  EXPECT_EQ(size[0].LParam, MAKELPARAM(50, 60));
  DestroyWindow(w);
}

// Every position is relative to the parent, so a screen position is the sum along the chain. For
// grand that is 100 + 10 + 5 = 115 across and 50 + 20 + 6 = 76 down.
TEST(Windows, TreePositionsAndCoordinateMapping) {
  HWND top = TRecorder::Create(0, 0, 100, 50, 300, 200);
  HWND child = TRecorder::Create(top, WS_VISIBLE, 10, 20, 50, 40);
  HWND grand = TRecorder::Create(child, WS_VISIBLE, 5, 6, 10, 10);
  EXPECT_EQ(GetParent(child), top);
  EXPECT_EQ(GetParent(grand), child);
  EXPECT_EQ(GetParent(top), 0u);
  EXPECT_TRUE(IsChild(top, grand));
  EXPECT_FALSE(IsChild(grand, top));

  RECT r;
  ASSERT_TRUE(GetWindowRect(grand, &r));
  EXPECT_EQ(r.left, 115);
  EXPECT_EQ(r.top, 76);
  EXPECT_EQ(r.right, 125);
  // A client rectangle starts at 0,0, so right and bottom are simply the width and height.
  ASSERT_TRUE(GetClientRect(child, &r));
  EXPECT_EQ(r.right, 50);
  EXPECT_EQ(r.bottom, 40);

  // Window 0 stands for the screen. From grand to top, the point 1,2 gains the offsets of grand
  // and child: 1 + 5 + 10 = 16 and 2 + 6 + 20 = 28. Each mapping is also tested in reverse.
  struct TCase {
    HWND From, To;
    POINT In, Out;
  } cases[] = {
      {grand, top, {1, 2}, {16, 28}},
      {top, grand, {16, 28}, {1, 2}},
      {child, 0, {0, 0}, {110, 70}},
      {0, child, {110, 70}, {0, 0}},
  };
  for (const auto& c : cases) {
    POINT p = c.In;
    MapWindowPoints(c.From, c.To, &p, 1);
    EXPECT_EQ(p.x, c.Out.x);
    EXPECT_EQ(p.y, c.Out.y);
  }
  POINT p{1, 1};
  ClientToScreen(grand, &p);
  // To the screen it is 1 + 115 = 116, and back into top it is 116 - 100 = 16.
  EXPECT_EQ(p.x, 116);
  ScreenToClient(top, &p);
  EXPECT_EQ(p.x, 16);

  TRecorder::Clear();
  ASSERT_TRUE(MoveWindow(child, 30, 40, 60, 70, TRUE));
  ASSERT_EQ(TRecorder::Of(child, WM_MOVE).size(), 1u);
  EXPECT_EQ(TRecorder::Of(child, WM_MOVE)[0].LParam, MAKELPARAM(30, 40));
  EXPECT_EQ(TRecorder::Of(child, WM_SIZE)[0].LParam, MAKELPARAM(60, 70));
  ASSERT_TRUE(GetWindowRect(grand, &r));
  // Only child was moved, but grand follows it on the screen: 100 + 30 + 5 = 135.
  EXPECT_EQ(r.left, 135);
  DestroyWindow(top);
}

TEST(Windows, ReparentingMovesAWindowBetweenChildAndTopLevel) {
  UINT msg = RegisterWindowMessageA("WinTestReparent");
  HWND top = TRecorder::Create(0, WS_VISIBLE, 100, 100, 200, 200);
  HWND other = TRecorder::Create(0, WS_VISIBLE, 300, 300, 200, 200);
  HWND a = TRecorder::Create(top, WS_VISIBLE, 10, 10, 20, 20);
  HWND b = TRecorder::Create(top, WS_VISIBLE, 40, 10, 20, 20);
  // Siblings are listed in order of creation here, so a is the first child and b comes after it.
  EXPECT_EQ(GetWindow(top, GW_CHILD), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
  EXPECT_EQ(GetWindow(b, GW_HWNDPREV), a);
  // SetParent returns the previous parent.
  EXPECT_EQ(SetParent(a, other), top);
  EXPECT_EQ(GetParent(a), other);
  EXPECT_EQ(GetWindow(top, GW_CHILD), b);
  RECT r;
  GetWindowRect(a, &r);
  // The offset within the parent is kept while the parent changes: 300 + 10 = 310.
  EXPECT_EQ(r.left, 310);
  // A return value of 0 can also mean that there was no previous parent, so the error code has to
  // tell the two apart; clearing it first rules out a stale value.
  SetLastError(0);
  EXPECT_EQ(SetParent(other, a), 0u);  // a window cannot go under its own child
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(GetParent(other), 0u);
  // Becoming top-level puts it on the broadcast list; becoming a child takes it off.
  SetParent(b, 0);
  TRecorder::Clear();
  PostMessageA(HWND_BROADCAST, msg, 0, 0);
  // The broadcast is posted, not sent, so nothing is logged until the queue is pumped.
  Pump(50);
  EXPECT_EQ(TRecorder::Of(b, msg).size(), 1u);
  EXPECT_EQ(TRecorder::Of(a, msg).size(), 0u);
  DestroyWindow(top);
  DestroyWindow(other);
  // b is no longer below top, so destroying top did not take it along.
  DestroyWindow(b);
}

TEST(Windows, DestroyWindowDestroysChildrenParentFirst) {
  HWND top = TRecorder::Create();
  HWND a = TRecorder::Create(top);
  HWND b = TRecorder::Create(a);
  TRecorder::Clear();
  ASSERT_TRUE(DestroyWindow(top));
  std::vector<HWND> order;
  for (const auto& e : TRecorder::Log())
    if (e.Msg == WM_DESTROY) order.push_back(e.Hwnd);
  // WM_DESTROY goes from the top down, so a parent can still reach its children while handling it.
  EXPECT_EQ(order, (std::vector<HWND>{top, a, b}));
  for (HWND h : {top, a, b}) EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(TRecorder::Of(top, WM_NCDESTROY).size(), 1u);
}

TEST(Windows, VisibilityEnablingFocusAndCapture) {
  HWND top = TRecorder::Create(0, WS_VISIBLE);
  HWND a = TRecorder::Create(top, WS_VISIBLE);
  HWND b = TRecorder::Create(top);
  EXPECT_TRUE(IsWindowVisible(a));
  EXPECT_FALSE(IsWindowVisible(b));
  // ShowWindow returns whether the window was visible before the call, not whether the call
  // succeeded.
  EXPECT_FALSE(ShowWindow(b, SW_SHOW));  // was hidden
  EXPECT_TRUE(IsWindowVisible(b));
  ShowWindow(top, SW_HIDE);
  // IsWindowVisible takes the ancestors into account: a is never hidden itself, yet it counts as
  // invisible while top is.
  EXPECT_FALSE(IsWindowVisible(a));  // a hidden parent hides its children
  ShowWindow(top, SW_SHOW);

  // EnableWindow returns whether the window was disabled before, so the first call gives false and
  // the one that enables it again gives true.
  EXPECT_FALSE(EnableWindow(a, FALSE));
  EXPECT_FALSE(IsWindowEnabled(a));
  EXPECT_TRUE(EnableWindow(a, TRUE));  // was disabled

  TRecorder::Clear();
  EXPECT_EQ(SetFocus(a), 0u);
  EXPECT_EQ(GetFocus(), a);
  EXPECT_EQ(SetFocus(b), a);
  ASSERT_EQ(TRecorder::Of(a, WM_KILLFOCUS).size(), 1u);
  // Each focus message names the other window: WM_KILLFOCUS the one gaining the focus, WM_SETFOCUS
  // the one losing it.
  EXPECT_EQ(TRecorder::Of(a, WM_KILLFOCUS)[0].WParam, b);
  ASSERT_EQ(TRecorder::Of(b, WM_SETFOCUS).size(), 1u);
  EXPECT_EQ(TRecorder::Of(b, WM_SETFOCUS)[0].WParam, a);

  EXPECT_EQ(SetCapture(a), 0u);
  EXPECT_EQ(GetCapture(), a);
  EXPECT_TRUE(ReleaseCapture());
  EXPECT_EQ(GetCapture(), 0u);
  // The log was cleared before the capture was set, so this single message comes from giving it
  // up.
  EXPECT_EQ(TRecorder::Of(a, WM_CAPTURECHANGED).size(), 1u);

  DestroyWindow(b);  // the focus window goes: nobody has the focus
  EXPECT_EQ(GetFocus(), 0u);
  DestroyWindow(top);
}

TEST(Painting, DirtyRectangleMakesPaintWhenQueueIsEmpty) {
  HWND w = TRecorder::Create(0, WS_VISIBLE, 0, 0, 100, 80);
  HWND hidden = TRecorder::Create(0, 0, 0, 0, 100, 80);
  MSG m;
  while (PeekMessageA(&m, 0, 0, 0, PM_REMOVE)) DispatchMessageA(&m);  // first paint
  RECT u;
  EXPECT_FALSE(GetUpdateRect(w, &u, FALSE));

  RECT a{10, 10, 20, 20}, b{50, 5, 60, 15}, out{90, 70, 200, 200};
  InvalidateRect(w, &a, FALSE);
  InvalidateRect(w, &b, FALSE);
  InvalidateRect(w, &out, FALSE);  // clipped to the client area
  InvalidateRect(hidden, nullptr, FALSE);
  // The update area is reported as one bounding rectangle. The third rectangle is clipped to
  // 90,70,100,80, and the union with 10,10,20,20 and 50,5,60,15 is 10,5,100,80.
  ASSERT_TRUE(GetUpdateRect(w, &u, FALSE));
  EXPECT_EQ(u.left, 10);
  EXPECT_EQ(u.top, 5);
  EXPECT_EQ(u.right, 100);
  EXPECT_EQ(u.bottom, 80);

  PostMessageA(w, WM_USER, 0, 0);
  ASSERT_TRUE(PeekMessageA(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER);  // posted messages first
  ASSERT_TRUE(PeekMessageA(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_PAINT);
  EXPECT_EQ(m.hwnd, w);
  // WM_PAINT is generated from the dirty area rather than stored, so PM_REMOVE does not use it up.
  ASSERT_TRUE(PeekMessageA(&m, 0, 0, 0, PM_REMOVE));  // stays until validated
  EXPECT_EQ(m.message, WM_PAINT);
  DispatchMessageA(&m);                                // the default procedure validates
  EXPECT_FALSE(PeekMessageA(&m, 0, 0, 0, PM_REMOVE));  // the hidden window gets none

  InvalidateRect(w, nullptr, FALSE);
  RECT top{0, 0, 100, 30};
  ValidateRect(w, &top);
  ASSERT_TRUE(GetUpdateRect(w, &u, FALSE));
  // The validated strip spans the full width, so what remains is again a rectangle, starting at
  // 30.
  EXPECT_EQ(u.top, 30);
  TRecorder::Clear();
  UpdateWindow(w);  // paints at once, not through the queue
  EXPECT_EQ(TRecorder::Of(w, WM_PAINT).size(), 1u);
  EXPECT_FALSE(GetUpdateRect(w, &u, FALSE));
  DestroyWindow(w);
  DestroyWindow(hidden);
}

namespace {
// A window procedure has no parameter for its predecessor, so the old one is kept in a global,
// which serves one subclassed window at a time.
WNDPROC gOldProc = nullptr;
int gSubclassed = 0;
LRESULT Subclass(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_USER + 7) ++gSubclassed;
  // Everything is passed on, so the window keeps recording and keeps its default behaviour.
  return CallWindowProcA(gOldProc, h, msg, wp, lp);
}
}  // namespace

TEST(Windows, WindowLongsSubclassingAndText) {
  HWND w = TRecorder::Create();
  gOldProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Subclass)));
  ASSERT_NE(gOldProc, nullptr);
  EXPECT_EQ(GetWindowLongPtrA(w, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(Subclass));
  TRecorder::Clear();
  SendMessageA(w, WM_USER + 7, 0, 0);
  EXPECT_EQ(gSubclassed, 1);
  EXPECT_EQ(TRecorder::Of(w, WM_USER + 7).size(), 1u);  // passed on to the old procedure

  int object = 0;
  SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&object));
  EXPECT_EQ(GetWindowLongPtrA(w, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&object));
  // The recorder class reserves no extra window bytes, so this offset is out of range. Since 0
  // could also be a stored value, the error code is checked as well.
  EXPECT_EQ(GetWindowLongPtrA(w, 1000), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);

  ASSERT_TRUE(SetWindowTextA(w, "Hallo Welt"));
  EXPECT_EQ(GetWindowTextLengthA(w), 10);
  char buf[6];
  // The six bytes hold five characters and the terminating zero, which the returned length does
  // not count.
  EXPECT_EQ(GetWindowTextA(w, buf, sizeof buf), 5);
  EXPECT_STREQ(buf, "Hallo");
  DestroyWindow(w);
}
