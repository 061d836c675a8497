// Keyboard and mouse state and the injection of input: the asynchronous state changes when
// input is injected; the state GetKeyState reports follows the key messages as the thread
// retrieves them, as on the system.
#include "win/Input.h"

#include <cstdlib>

#include "win/Internal.h"

using namespace win::detail;

namespace win::detail {
// Turns injected keys, characters and mouse events into posted messages and keeps the key tables
// that go with them. An Inject call updates gAsync under gInputMutex, picks the focus, capture or
// hit window, and hands a MSG to PostTo. NoteKeyMessageRetrieved later brings gSync and gToggle up
// to date from the key message, and TranslateKey reads those two to find the character. The mutex
// is released before calls to GetFocus, GetCapture, GetCursorPos and PostTo.
HWND HitTest(TWindow* w, POINT p);
BOOL PostTo(const MSG& m);
}  // namespace win::detail

namespace {

// Guards the tables, gCursor and gLastPress. It is not recursive, so GetCursorPos or GetKeyState
// called with it held would deadlock.
std::mutex gInputMutex;
bool gAsync[256];
bool gSync[256];
// On/off state as for Caps Lock, flipped by presses recorded in gSync.
bool gToggle[256];
POINT gCursor{0, 0};

// The last button press, kept to recognise a double click. A zero Hwnd means there is none to pair
// with.
struct TLastPress {
  HWND Hwnd = 0;
  UINT Message = 0;
  DWORD Time = 0;
  POINT Pt{};
} gLastPress;

// Keys that stand for a left or right key as well.
int Generic(int vk) {
  // clang-format off
  switch (vk) {
    case VK_LSHIFT: case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL: case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU: case VK_RMENU: return VK_MENU;
    default: return 0;
  }
  // clang-format on
}

// The caller holds gInputMutex. A left or right key also writes its generic entry: VK_LSHIFT down
// sets VK_SHIFT too.
void Set(bool* table, int vk, bool down, bool toggles) {
  vk &= 0xFF;
  // Tested before the entry is overwritten: only a change from up to down flips the toggle, so the
  // repeats of a held Caps Lock count once.
  if (toggles && down && !table[vk]) gToggle[vk] = !gToggle[vk];
  table[vk] = down;
  if (int g = Generic(vk)) table[g] = down;
}

}  // namespace

namespace win::detail {

void NoteKeyMessageRetrieved(const MSG& m) {
  bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
  bool up = m.message == WM_KEYUP || m.message == WM_SYSKEYUP;
  if (!down && !up) return;
  std::lock_guard<std::mutex> g(gInputMutex);
  Set(gSync, static_cast<int>(m.wParam), down, true);
}

// US layout.
char TranslateKey(int vk) {
  bool shift, ctrl, alt, caps;
  {
    // Copied under one lock, so the four flags belong to the same moment.
    std::lock_guard<std::mutex> g(gInputMutex);
    shift = gSync[VK_SHIFT];
    ctrl = gSync[VK_CONTROL];
    alt = gSync[VK_MENU];
    caps = gToggle[VK_CAPITAL];
  }
  if (vk >= 'A' && vk <= 'Z') {
    // Ctrl+C gives 67 - 65 + 1 = 3. With Alt held as well the key gives its ordinary letter.
    if (ctrl && !alt) return static_cast<char>(vk - 'A' + 1);
    // Shift and Caps Lock cancel each other: with both, 'A' (65) becomes 'a' (97).
    bool upper = shift != caps;
    return static_cast<char>(upper ? vk : vk + 32);
  }
  if (ctrl) return 0;
  // The string is indexed by digit: Shift+2 picks '@' at index 2. Caps Lock has no effect here.
  if (vk >= '0' && vk <= '9') return shift ? ")!@#$%^&*("[vk - '0'] : static_cast<char>(vk);
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return static_cast<char>('0' + vk - VK_NUMPAD0);
  switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_BACK: return '\b';
    case VK_TAB: return '\t';
    case VK_ESCAPE: return 27;
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return '.';
    case VK_DIVIDE: return '/';
    case VK_OEM_1: return shift ? ':' : ';';
    case VK_OEM_PLUS: return shift ? '+' : '=';
    case VK_OEM_COMMA: return shift ? '<' : ',';
    case VK_OEM_MINUS: return shift ? '_' : '-';
    case VK_OEM_PERIOD: return shift ? '>' : '.';
    case VK_OEM_2: return shift ? '?' : '/';
    case VK_OEM_3: return shift ? '~' : '`';
    case VK_OEM_4: return shift ? '{' : '[';
    case VK_OEM_5: return shift ? '|' : '\\';
    case VK_OEM_6: return shift ? '}' : ']';
    case VK_OEM_7: return shift ? '"' : '\'';
    // 0 means the key yields no character.
    default: return 0;
  }
}

}  // namespace win::detail

SHORT GetAsyncKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  std::lock_guard<std::mutex> g(gInputMutex);
  // 0x8000 makes the SHORT negative, so callers can test for a value below zero.
  return static_cast<SHORT>(gAsync[vk] ? 0x8000 : 0);
}

SHORT GetKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  std::lock_guard<std::mutex> g(gInputMutex);
  // Mouse buttons have no key messages: their state is the current one.
  bool down = (vk == VK_LBUTTON || vk == VK_RBUTTON || vk == VK_MBUTTON) ? gAsync[vk] : gSync[vk];
  // High bit for down, low bit for the toggle: a held key that is toggled on gives 0x8001.
  return static_cast<SHORT>((down ? 0x8000 : 0) | (gToggle[vk] ? 1 : 0));
}

BOOL GetCursorPos(LPPOINT p) {
  if (!p) return FALSE;
  std::lock_guard<std::mutex> g(gInputMutex);
  *p = gCursor;
  return TRUE;
}

UINT GetDoubleClickTime() { return 500; }

namespace win {

void SetKeyState(int vk, bool down) {
  // No message will follow to update gSync, so both tables change here. Only the second call may
  // flip the toggle; two flips for one press would cancel out.
  std::lock_guard<std::mutex> g(gInputMutex);
  Set(gAsync, vk, down, false);
  Set(gSync, vk, down, true);
}

HWND InjectKey(int vk, bool down) {
  vk &= 0xFF;
  bool prev, alt, ctrl;
  {
    std::lock_guard<std::mutex> g(gInputMutex);
    // Read before Set overwrites it; it becomes the previous-state bit below.
    prev = gAsync[vk];
    Set(gAsync, vk, down, false);
    // Read after Set, so pressing Alt itself already counts as Alt held.
    alt = gAsync[VK_MENU];
    ctrl = gAsync[VK_CONTROL];
  }
  HWND target = GetFocus();
  if (!target) {
    std::lock_guard<std::mutex> g(gInputMutex);
    // Without a target no key message will be retrieved, so gSync has to follow here or
    // GetKeyState would miss the key.
    Set(gSync, vk, down, true);
    return 0;
  }
  // Ctrl together with Alt gives the plain key messages.
  bool sys = alt && !ctrl;
  MSG m;
  m.hwnd = target;
  m.message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  m.wParam = static_cast<WPARAM>(vk);
  // A first press gives 1, a repeat 0x40000001, a release 0xC0000001; Alt adds 0x20000000.
  DWORD data = 1;
  if (sys) data |= 1u << 29;
  if (prev || !down) data |= 1u << 30;
  if (!down) data |= 1u << 31;
  m.lParam = static_cast<LPARAM>(data);
  m.time = GetTickCount();
  GetCursorPos(&m.pt);
  return PostTo(m) ? target : 0;
}

// Posts the character directly, with no key-down before it, and leaves the key tables alone.
HWND InjectChar(unsigned char ch) {
  HWND target = GetFocus();
  if (!target) return 0;
  MSG m;
  m.hwnd = target;
  m.message = WM_CHAR;
  m.wParam = ch;
  m.lParam = 1;
  m.time = GetTickCount();
  GetCursorPos(&m.pt);
  return PostTo(m) ? target : 0;
}

HWND InjectMouse(HWND topLevel, UINT message, int x, int y, int wheelDelta) {
  TWindow* top = FindLocal(topLevel);
  if (!top) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  POINT origin = ClientOrigin(top);
  POINT screen{origin.x + x, origin.y + y};
  int button = 0;
  bool down = false;
  // clang-format off
  switch (message) {
    case WM_LBUTTONDOWN: button = VK_LBUTTON; down = true; break;
    case WM_LBUTTONUP: button = VK_LBUTTON; break;
    case WM_RBUTTONDOWN: button = VK_RBUTTON; down = true; break;
    case WM_RBUTTONUP: button = VK_RBUTTON; break;
    case WM_MBUTTONDOWN: button = VK_MBUTTON; down = true; break;
    case WM_MBUTTONUP: button = VK_MBUTTON; break;
    case WM_MOUSEMOVE: case WM_MOUSEWHEEL: break;
    // Refused before the cursor or any button state changes.
    default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
  }
  // clang-format on
  WPARAM keys = 0;
  {
    std::lock_guard<std::mutex> g(gInputMutex);
    gCursor = screen;
    // Done before the flags are gathered: a left press carries MK_LBUTTON, its release does not.
    if (button) gAsync[button] = down;
    if (gAsync[VK_LBUTTON]) keys |= MK_LBUTTON;
    if (gAsync[VK_RBUTTON]) keys |= MK_RBUTTON;
    if (gAsync[VK_MBUTTON]) keys |= MK_MBUTTON;
    if (gAsync[VK_SHIFT]) keys |= MK_SHIFT;
    if (gAsync[VK_CONTROL]) keys |= MK_CONTROL;
  }
  HWND target = GetCapture();
  if (!target) {
    // Cursor and button state have already changed, though no message is posted. A capture window
    // bypasses this check.
    if ((top->Style & WS_DISABLED)) return 0;
    target = HitTest(top, POINT{x, y});
  }
  TWindow* tw = FindLocal(target);
  if (!tw) return 0;
  DWORD now = GetTickCount();
  if (down) {
    std::lock_guard<std::mutex> g(gInputMutex);
    // The unsigned time difference stays right when the tick count wraps round to 0.
    bool dbl = tw->Class && (tw->Class->Info.style & CS_DBLCLKS) && gLastPress.Hwnd == target &&
               gLastPress.Message == message && now - gLastPress.Time <= GetDoubleClickTime() &&
               std::abs(gLastPress.Pt.x - screen.x) <= 2 && std::abs(gLastPress.Pt.y - screen.y) <= 2;
    if (dbl) {
      message += 2;  // WM_xBUTTONDOWN + 2 is WM_xBUTTONDBLCLK
      // Forgotten, so a third quick press is an ordinary one that can start a new pair.
      gLastPress = TLastPress{};
    } else {
      gLastPress = TLastPress{target, message, now, screen};
    }
  }
  POINT o = ClientOrigin(tw);
  MSG m;
  m.hwnd = target;
  m.message = message;
  m.time = now;
  m.pt = screen;
  if (message == WM_MOUSEWHEEL) {
    // The delta goes into the high word as 16 bits: -120 becomes 0xFF88. The WORD cast keeps its
    // sign from spilling into higher bits.
    m.wParam = (static_cast<WPARAM>(static_cast<WORD>(wheelDelta)) << 16) | keys;
    m.lParam = MAKELPARAM(screen.x, screen.y);
  } else {
    m.wParam = keys;
    // With the top-level window at (100, 100) and a child at (10, 20) in it, a click at (15, 30)
    // is screen (115, 130) and reaches the child as (5, 10). Under capture the values may be
    // negative.
    m.lParam = MAKELPARAM(screen.x - o.x, screen.y - o.y);
  }
  return PostTo(m) ? target : 0;
}

void ResetInput() {
  std::lock_guard<std::mutex> g(gInputMutex);
  // The cursor position is kept, and no release messages are posted.
  for (int i = 0; i < 256; ++i) gAsync[i] = gSync[i] = gToggle[i] = false;
  gLastPress = TLastPress{};
}

}  // namespace win
