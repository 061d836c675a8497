// Window data: the window longs (procedure, user data, styles, extra bytes), calling a
// previous procedure, and window texts.
#include <cstring>

#include "win/Internal.h"

using namespace win::detail;

// Reads and writes values kept per window and turns the text calls into messages. Negative indices
// select fixed TWindow fields, while others are byte offsets into Extra. The LONG forms pass
// through the LONG_PTR ones. Texts are not stored here: the window's procedure answers the
// messages sent.
LONG_PTR GetWindowLongPtrA(HWND h, int index) {
  TWindow* w = FindLocal(h);
  if (!w) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->Proc);
    case GWLP_HINSTANCE: return static_cast<LONG_PTR>(w->Instance);
    case GWLP_HWNDPARENT: return static_cast<LONG_PTR>(w->Parent ? w->Parent : w->Owner);
    case GWLP_ID: return w->Id;
    case GWL_STYLE: return static_cast<LONG_PTR>(w->Style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->ExStyle);
    case GWLP_USERDATA: return w->UserData;
    default:
      // The whole value must fit: with 16 extra bytes and an 8-byte LONG_PTR, offset 8 passes and
      // 9 fails. Without the sign test, -5 would wrap round to 3 and pass.
      if (index >= 0 && static_cast<std::size_t>(index) + sizeof(LONG_PTR) <= w->Extra.size()) {
        LONG_PTR v;
        // Copied bytewise because the offset need not be aligned.
        std::memcpy(&v, w->Extra.data() + index, sizeof v);
        return v;
      }
      SetError(ERROR_INVALID_INDEX);
      return 0;
  }
}

LONG_PTR SetWindowLongPtrA(HWND h, int index, LONG_PTR v) {
  TWindow* w = FindLocal(h);
  if (!w) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (w->ThreadId != GetCurrentThreadId() && index == GWLP_WNDPROC) {
    SetError(ERROR_ACCESS_DENIED);
    return 0;
  }
  LONG_PTR old = 0;
  // The previous value may itself be 0, so clearing the error first lets a caller tell that from a
  // failure.
  SetError(ERROR_SUCCESS);
  switch (index) {
    case GWLP_WNDPROC:
      old = reinterpret_cast<LONG_PTR>(w->Proc);
      w->Proc = reinterpret_cast<WNDPROC>(v);
      return old;
    case GWLP_HINSTANCE:
      old = static_cast<LONG_PTR>(w->Instance);
      w->Instance = static_cast<HINSTANCE>(v);
      return old;
    case GWLP_ID:
      old = w->Id;
      w->Id = v;
      return old;
    case GWL_STYLE:
      old = static_cast<LONG_PTR>(w->Style);
      // Whether a window is a child is fixed at creation: its handle's station entry says so.
      w->Style = (static_cast<DWORD>(v) & ~WS_CHILD) | (w->Style & WS_CHILD);
      return old;
    case GWL_EXSTYLE:
      old = static_cast<LONG_PTR>(w->ExStyle);
      w->ExStyle = static_cast<DWORD>(v);
      return old;
    case GWLP_USERDATA:
      old = w->UserData;
      w->UserData = v;
      return old;
    // GWLP_HWNDPARENT can be read but not set: having no case above, it ends here with
    // ERROR_INVALID_INDEX.
    default:
      if (index >= 0 && static_cast<std::size_t>(index) + sizeof(LONG_PTR) <= w->Extra.size()) {
        std::memcpy(&old, w->Extra.data() + index, sizeof old);
        std::memcpy(w->Extra.data() + index, &v, sizeof v);
        return old;
      }
      SetError(ERROR_INVALID_INDEX);
      return 0;
  }
}

// An extra-bytes offset must still leave room for a full LONG_PTR.
LONG GetWindowLongA(HWND h, int index) { return static_cast<LONG>(GetWindowLongPtrA(h, index)); }
LONG SetWindowLongA(HWND h, int index, LONG v) { return static_cast<LONG>(SetWindowLongPtrA(h, index, v)); }

// Calls the given procedure directly, without consulting the window's current one, so a
// replacement procedure can pass messages on to its predecessor without re-entering itself.
LRESULT CallWindowProcA(WNDPROC proc, HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (!proc) return 0;
  return proc(h, msg, wp, lp);
}

BOOL SetWindowTextA(HWND h, LPCSTR s) {
  if (!FindLocal(h)) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // A null text is sent as an empty string.
  return static_cast<BOOL>(SendMessageA(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(s ? s : "")));
}

int GetWindowTextA(HWND h, LPSTR s, int n) {
  if (!FindLocal(h)) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return static_cast<int>(SendMessageA(h, WM_GETTEXT, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(s)));
}

// A result of 0 can also mean an empty text.
int GetWindowTextLengthA(HWND h) {
  if (!FindLocal(h)) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return static_cast<int>(SendMessageA(h, WM_GETTEXTLENGTH, 0, 0));
}
