// The SDL2 display backend: an SDL window per shown top-level window, presenting its
// surface through the window surface (no renderer, so pixels stay exact), SDL input turned
// into the window system's injected input, and the mouse cursor.
//
// Sections: state and start-up - windows and presenting - input - cursor.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "vcl/Display.h"
#include "vcl/Forms.h"
#include "win/Input.h"

namespace vcl::display {
namespace {

struct TShown {
  SDL_Window* Sdl = nullptr;
  TWinControl* Control = nullptr;
  HWND Owner = 0;  // the top-level window that had the keyboard as this one opened
  bool Dirty = true;
};

struct TState {
  bool Tried = false;
  bool Ok = false;
  bool Quit = false;
  std::map<HWND, TShown> Windows;
  std::map<Uint32, HWND> BySdlId;
  std::map<int, SDL_Cursor*> Cursors;
  TCursor Cursor = crArrow;
};

// Never destroyed: forms may be freed while the program ends, after SDL has quit.
TState& S() {
  static TState* s = new TState();
  return *s;
}

// At exit the backend stops taking calls (forms freed later find it gone). SDL itself is
// left to the end of the process: quitting it unloads the libraries it opened while their
// allocations are still referenced.
void QuitAtExit() {
  TState& s = S();
  for (auto& [h, w] : s.Windows)
    if (w.Sdl) SDL_DestroyWindow(w.Sdl);
  s.Windows.clear();
  s.BySdlId.clear();
  s.Quit = true;
}

// Starts the video driver the environment names (SDL_VIDEODRIVER), else one whose display the
// environment announces. SDL's own probing would also try drivers that cannot be there, whose
// libraries complain on standard error (Wayland's about XDG_RUNTIME_DIR) on every start.
bool StartScreen(const char* Named) {
  if (Named && *Named) return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  for (const auto& [var, driver] : {std::pair{"DISPLAY", "x11"}, std::pair{"WAYLAND_DISPLAY", "wayland"}}) {
    const char* v = std::getenv(var);
    if (!v || !*v) continue;
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver, SDL_HINT_OVERRIDE);  // also over an empty variable
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
  }
  return false;
}

// One line for a person who started a program without a screen to show it on.
void SayThereIsNoScreen(const char* Named) {
  const char* display = std::getenv("DISPLAY");
  if (Named && *Named)
    std::fprintf(stderr, "No display for video driver '%s': windows are not shown.\n", Named);
  else if (display && *display)
    std::fprintf(stderr, "Cannot open display '%s': windows are not shown.\n", display);
  else
    std::fprintf(stderr, "No display (DISPLAY is not set): windows are not shown.\n");
}

bool Start() {
  TState& s = S();
  if (s.Tried) return s.Ok && !s.Quit;
  s.Tried = true;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Leaves the screen saver alone, which also keeps SDL off the session bus.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // The window surface stays a plain software framebuffer: no GL renderer behind it, so
  // the pixels shown are exactly the surface's.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // A click that brings the keyboard to a window is a click in it too, as on the system the
  // framework comes from; SDL would drop a press that closely follows the focus.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // Only video: probing audio makes noise and is not needed.
  const char* named = std::getenv("SDL_VIDEODRIVER");
  const bool offscreenAsked = named && std::strcmp(named, "offscreen") == 0;
  if (!StartScreen(named)) {
    // No screen: the offscreen driver still gives windows with surfaces.
    if (!offscreenAsked) SayThereIsNoScreen(named);
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  }
  s.Ok = true;
  SDL_StartTextInput();
  std::atexit(&QuitAtExit);
  return true;
}

RECT ScreenRectOf(TWinControl* W) {
  RECT r{0, 0, 0, 0};
  if (W->HandleAllocated()) GetWindowRect(W->Handle(), &r);
  return r;
}

TShown* Find(TWinControl* W) {
  TState& s = S();
  if (!W->HandleAllocated()) return nullptr;
  auto it = s.Windows.find(W->Handle());
  return it == s.Windows.end() ? nullptr : &it->second;
}

void Present(TShown& w) {
  vcl::Surface* src = w.Control->TopLevelSurface();
  if (!src || src->Empty()) return;
  int sw = 0, sh = 0;
  SDL_GetWindowSize(w.Sdl, &sw, &sh);
  if (sw != src->Width() || sh != src->Height()) SDL_SetWindowSize(w.Sdl, src->Width(), src->Height());
  SDL_Surface* dst = SDL_GetWindowSurface(w.Sdl);
  if (!dst) return;
  if (SDL_MUSTLOCK(dst)) SDL_LockSurface(dst);
  const int cw = std::min(dst->w, src->Width()), ch = std::min(dst->h, src->Height());
  if (dst->format->format == SDL_PIXELFORMAT_RGB888 || dst->format->format == SDL_PIXELFORMAT_ARGB8888) {
    for (int y = 0; y < ch; ++y)
      std::memcpy(static_cast<Uint8*>(dst->pixels) + static_cast<std::size_t>(y) * dst->pitch, src->Row(y),
                  static_cast<std::size_t>(cw) * 4);
  } else {
    SDL_ConvertPixels(cw, ch, SDL_PIXELFORMAT_RGB888, src->Row(0), src->Width() * 4, dst->format->format,
                      dst->pixels, dst->pitch);
  }
  if (SDL_MUSTLOCK(dst)) SDL_UnlockSurface(dst);
  SDL_UpdateWindowSurface(w.Sdl);
  w.Dirty = false;
}

// The top-level window whose keyboard a window that opens now borrows: the one with the focus.
HWND KeyboardOwner(TWinControl* Window) {
  TWinControl* c = FindControl(GetFocus());
  while (c && c->Parent()) c = c->Parent();
  return c && c != Window && c->HandleAllocated() ? c->Handle() : 0;
}

// A window that closes hands the keyboard back to its owner. Without a window manager SDL
// gives the keyboard to every window it shows and the X server gives it to nobody when that
// window goes, so keys would never reach the form again; with one, this asks it to activate
// the owner, which it mostly has anyway.
void GiveKeyboardBack(HWND Owner) {
  auto it = S().Windows.find(Owner);
  if (it == S().Windows.end()) return;
  SDL_RaiseWindow(it->second.Sdl);
  SDL_SetWindowInputFocus(it->second.Sdl);
}

}  // namespace

bool Available() { return Start(); }

bool HasWindows() { return S().Ok && !S().Quit && !S().Windows.empty(); }

// ---- windows and presenting -----------------------------------------------------------------

void WindowShown(TWinControl* Window) {
  if (!Start() || !Window->HandleAllocated()) return;
  TState& s = S();
  if (Find(Window)) {
    WindowChanged(Window);
    return;
  }
  const RECT r = ScreenRectOf(Window);
  const bool popup = !Is<TCustomForm>(Window);
  Uint32 flags = SDL_WINDOW_HIDDEN;
  if (popup)
    flags |= SDL_WINDOW_BORDERLESS | SDL_WINDOW_POPUP_MENU | SDL_WINDOW_SKIP_TASKBAR;
  else if (static_cast<TCustomForm*>(Window)->BorderStyle() == bsSizeable)
    flags |= SDL_WINDOW_RESIZABLE;
  const String caption = Window->Caption();
  SDL_Window* sdl = SDL_CreateWindow(caption.c_str(), r.left, r.top, std::max<LONG>(1, r.right - r.left),
                                     std::max<LONG>(1, r.bottom - r.top), flags);
  if (!sdl) return;
  TShown w;
  w.Sdl = sdl;
  w.Control = Window;
  w.Owner = KeyboardOwner(Window);
  s.Windows[Window->Handle()] = w;
  s.BySdlId[SDL_GetWindowID(sdl)] = Window->Handle();
  SDL_ShowWindow(sdl);
  // A window manager frames the window as it shows; placed again now, within its frame, the
  // window's content stands where the form has it (as it does at once without one).
  if (!popup) SDL_SetWindowPosition(sdl, r.left, r.top);
  Present(s.Windows[Window->Handle()]);
}

void WindowHidden(TWinControl* Window) {
  TState& s = S();
  if (!s.Ok || s.Quit) return;
  for (auto it = s.Windows.begin(); it != s.Windows.end(); ++it) {
    if (it->second.Control != Window) continue;
    const HWND owner = it->second.Owner;
    s.BySdlId.erase(SDL_GetWindowID(it->second.Sdl));
    SDL_DestroyWindow(it->second.Sdl);
    s.Windows.erase(it);
    GiveKeyboardBack(owner);
    return;
  }
}

void WindowChanged(TWinControl* Window) {
  if (!S().Ok || S().Quit) return;
  TShown* w = Find(Window);
  if (!w) return;
  const RECT r = ScreenRectOf(Window);
  SDL_SetWindowPosition(w->Sdl, r.left, r.top);
  SDL_SetWindowSize(w->Sdl, std::max<LONG>(1, r.right - r.left), std::max<LONG>(1, r.bottom - r.top));
  SDL_SetWindowTitle(w->Sdl, Window->Caption().c_str());
  w->Dirty = true;
}

void SurfaceDirty(TWinControl* Window) {
  if (!S().Ok || S().Quit) return;
  if (TShown* w = Find(Window)) w->Dirty = true;
}

void Flush() {
  TState& s = S();
  if (!s.Ok || s.Quit) return;
  for (auto& [h, w] : s.Windows)
    if (w.Dirty) Present(w);
}

bool ShownPixels(TWinControl* Window, vcl::Surface& Out) {
  if (!S().Ok || S().Quit) return false;
  TShown* w = Find(Window);
  if (!w) return false;
  SDL_Surface* src = SDL_GetWindowSurface(w->Sdl);
  if (!src) return false;
  Out = vcl::Surface(src->w, src->h);
  if (SDL_MUSTLOCK(src)) SDL_LockSurface(src);
  SDL_ConvertPixels(src->w, src->h, src->format->format, src->pixels, src->pitch, SDL_PIXELFORMAT_RGB888,
                    Out.Row(0), src->w * 4);
  if (SDL_MUSTLOCK(src)) SDL_UnlockSurface(src);
  for (vcl::Pixel& p : Out.Pixels()) p &= 0xFFFFFF;
  return true;
}

TSize ScreenSize() {
  if (Start()) {
    SDL_DisplayMode m;
    if (SDL_GetDesktopDisplayMode(0, &m) == 0 && m.w > 0 && m.h > 0) return TSize{m.w, m.h};
  }
  return TSize{1024, 768};
}

// ---- input ----------------------------------------------------------------------------------

namespace {

int VirtualKey(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return 'A' + (k - SDLK_a);
  if (k >= SDLK_0 && k <= SDLK_9) return '0' + (k - SDLK_0);
  if (k >= SDLK_F1 && k <= SDLK_F12) return VK_F1 + (k - SDLK_F1);
  if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return VK_NUMPAD0 + 1 + (k - SDLK_KP_1);
  // clang-format off
  switch (k) {
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_RETURN: case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL: case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT: case SDLK_RALT: return VK_MENU;
    case SDLK_CAPSLOCK: return VK_CAPITAL;
    case SDLK_KP_0: return VK_NUMPAD0;
    case SDLK_KP_MULTIPLY: return VK_MULTIPLY;
    case SDLK_KP_PLUS: return VK_ADD;
    case SDLK_KP_MINUS: return VK_SUBTRACT;
    case SDLK_KP_PERIOD: return VK_DECIMAL;
    case SDLK_KP_DIVIDE: return VK_DIVIDE;
    case SDLK_SEMICOLON: return VK_OEM_1;
    case SDLK_EQUALS: return VK_OEM_PLUS;
    case SDLK_COMMA: return VK_OEM_COMMA;
    case SDLK_MINUS: return VK_OEM_MINUS;
    case SDLK_PERIOD: return VK_OEM_PERIOD;
    case SDLK_SLASH: return VK_OEM_2;
    case SDLK_BACKQUOTE: return VK_OEM_3;
    case SDLK_LEFTBRACKET: return VK_OEM_4;
    case SDLK_BACKSLASH: return VK_OEM_5;
    case SDLK_RIGHTBRACKET: return VK_OEM_6;
    case SDLK_QUOTE: return VK_OEM_7;
    case SDLK_APPLICATION: return VK_APPS;
    default: return 0;
  }
  // clang-format on
}

HWND TopOfEvent(Uint32 WindowId) {
  auto it = S().BySdlId.find(WindowId);
  return it == S().BySdlId.end() ? 0 : it->second;
}

UINT ButtonMessage(Uint8 Button, bool Down) {
  switch (Button) {
    case SDL_BUTTON_LEFT: return Down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case SDL_BUTTON_RIGHT: return Down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    case SDL_BUTTON_MIDDLE: return Down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    default: return 0;
  }
}

}  // namespace

bool PumpInput() {
  TState& s = S();
  if (!s.Ok || s.Quit || s.Windows.empty()) return false;
  bool any = false;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    any = true;
    switch (e.type) {
      case SDL_WINDOWEVENT: {
        const HWND top = TopOfEvent(e.window.windowID);
        if (!top) break;
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          // Keys released while another window had the keyboard must not stay down.
          for (int vk : {VK_SHIFT, VK_CONTROL, VK_MENU}) win::SetKeyState(vk, false);
        } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
          PostMessageA(top, WM_CLOSE, 0, 0);
        } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
          s.Windows[top].Dirty = true;
        } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          TWinControl* c = s.Windows[top].Control;
          if (Is<TCustomForm>(c) && (c->ClientWidth() != e.window.data1 || c->ClientHeight() != e.window.data2)) {
            c->SetClientWidth(e.window.data1);
            c->SetClientHeight(e.window.data2);
          }
          s.Windows[top].Dirty = true;
        } else if (e.window.event == SDL_WINDOWEVENT_MOVED) {
          TWinControl* c = s.Windows[top].Control;
          if (Is<TCustomForm>(c)) {
            const TPoint o = c->ClientOrigin();
            c->SetBounds(c->Left() + e.window.data1 - o.X, c->Top() + e.window.data2 - o.Y, c->Width(),
                         c->Height());
          }
        }
        break;
      }
      case SDL_MOUSEMOTION:
        if (const HWND top = TopOfEvent(e.motion.windowID))
          win::InjectMouse(top, WM_MOUSEMOVE, e.motion.x, e.motion.y);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (const HWND top = TopOfEvent(e.button.windowID))
          if (const UINT m = ButtonMessage(e.button.button, e.type == SDL_MOUSEBUTTONDOWN))
            win::InjectMouse(top, m, e.button.x, e.button.y);
        break;
      case SDL_MOUSEWHEEL:
        if (const HWND top = TopOfEvent(e.wheel.windowID)) {
          int x = 0, y = 0;
          SDL_GetMouseState(&x, &y);
          win::InjectMouse(top, WM_MOUSEWHEEL, x, y, e.wheel.y * WHEEL_DELTA);
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (const int vk = VirtualKey(e.key.keysym.sym)) win::InjectKey(vk, e.type == SDL_KEYDOWN);
        break;
      case SDL_TEXTINPUT:
        // Plain characters come from the translated key; text the layout alone cannot make
        // (beyond ASCII) arrives here.
        for (const char* p = e.text.text; *p; ++p)
          if (static_cast<unsigned char>(*p) >= 0x80) win::InjectChar(static_cast<unsigned char>(*p));
        break;
      case SDL_QUIT:
        if (Application && Application->MainForm())
          PostMessageA(Application->MainForm()->Handle(), WM_CLOSE, 0, 0);
        break;
      default: break;
    }
  }
  return any;
}

// ---- cursor -----------------------------------------------------------------------------------

void SetCursor(TCursor Cursor) {
  TState& s = S();
  if (s.Cursor == Cursor) return;
  s.Cursor = Cursor;
  if (!s.Ok || s.Quit) return;
  if (Cursor == crNone) {
    SDL_ShowCursor(SDL_DISABLE);
    return;
  }
  SDL_ShowCursor(SDL_ENABLE);
  SDL_SystemCursor id = SDL_SYSTEM_CURSOR_ARROW;
  // clang-format off
  switch (Cursor) {
    case crIBeam: id = SDL_SYSTEM_CURSOR_IBEAM; break;
    case crCross: id = SDL_SYSTEM_CURSOR_CROSSHAIR; break;
    case crSizeWE: case crHSplit: id = SDL_SYSTEM_CURSOR_SIZEWE; break;
    case crSizeNS: case crVSplit: id = SDL_SYSTEM_CURSOR_SIZENS; break;
    case crSizeNWSE: id = SDL_SYSTEM_CURSOR_SIZENWSE; break;
    case crSizeNESW: id = SDL_SYSTEM_CURSOR_SIZENESW; break;
    case crSizeAll: id = SDL_SYSTEM_CURSOR_SIZEALL; break;
    case crHourGlass: case crSQLWait: id = SDL_SYSTEM_CURSOR_WAIT; break;
    case crAppStart: id = SDL_SYSTEM_CURSOR_WAITARROW; break;
    case crNo: case crNoDrop: id = SDL_SYSTEM_CURSOR_NO; break;
    case crHandPoint: id = SDL_SYSTEM_CURSOR_HAND; break;
    default: break;
  }
  // clang-format on
  SDL_Cursor*& c = s.Cursors[id];
  if (!c) c = SDL_CreateSystemCursor(id);
  if (c) SDL_SetCursor(c);
}

TCursor CurrentCursor() { return S().Cursor; }

}  // namespace vcl::display
