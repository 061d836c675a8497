// Input injection: this layer's own calls (not Win32) through which the display backend
// and tests feed keyboard and mouse input into the window system. Each call updates the
// key state that GetAsyncKeyState/GetKeyState report and posts the window messages the
// system would post, so input reaches windows through the ordinary message loop.
#pragma once
#include "win/Windows.h"

namespace win {

// A key goes down or up: WM_KEYDOWN/WM_KEYUP (WM_SYSKEYDOWN/WM_SYSKEYUP while Alt is
// held) posted to the calling thread's focus window, with the key data in lParam (repeat
// count 1, bit 30 the previous state, bit 31 set for a release). TranslateMessage makes
// WM_CHAR from a key-down (US layout, Shift, Caps Lock and Ctrl honoured). Returns the
// window the message was posted to, 0 when the thread has no focus window (the key state
// still changes).
HWND InjectKey(int vk, bool down);
// A character the keyboard layout cannot produce (text input): WM_CHAR to the focus window.
HWND InjectChar(unsigned char ch);
// Only changes the key state, for input that happens outside any window of this process.
void SetKeyState(int vk, bool down);

// Mouse input at (x, y) in the client coordinates of the top-level window `topLevel`.
// `message` is WM_MOUSEMOVE, WM_[LRM]BUTTONDOWN/UP or WM_MOUSEWHEEL (wheelDelta used).
// The target is the capture window if any, else the deepest visible, enabled child under
// the point. A second press within GetDoubleClickTime and 4 pixels on a window whose class
// has CS_DBLCLKS becomes WM_[LRM]BUTTONDBLCLK. wParam carries the MK_ flags, lParam the
// point in the target's client coordinates (screen coordinates for WM_MOUSEWHEEL). Returns
// the target window, 0 if none.
HWND InjectMouse(HWND topLevel, UINT message, int x, int y, int wheelDelta = 0);

// Releases every key and button (between tests).
void ResetInput();

}  // namespace win
