// Dirty rectangles and timers: the window system keeps what needs painting and which
// timers are due; the queue turns them into WM_PAINT and WM_TIMER when it is otherwise empty.
#include <algorithm>

#include "win/Internal.h"

using namespace win::detail;

namespace {

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT Intersect(const RECT& a, const RECT& b) {
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

}  // namespace

namespace win::detail {

void InvalidateLocal(TWindow* w, const RECT* r) {
  RECT client{0, 0, w->W, w->H};
  RECT add = r ? Intersect(*r, client) : client;
  if (Empty(add)) return;
  if (!w->Dirty) {
    w->Update = add;
    w->Dirty = true;
  } else {
    w->Update = RECT{std::min(w->Update.left, add.left), std::min(w->Update.top, add.top),
                     std::max(w->Update.right, add.right), std::max(w->Update.bottom, add.bottom)};
  }
  w->Queue->NewBits |= QS_PAINT;
}

}  // namespace win::detail

BOOL InvalidateRect(HWND h, const RECT* r, BOOL) {
  if (!h) {
    if (TQueue* q = ExistingQueue())
      for (HWND x : q->Windows)
        if (TWindow* w = FindLocal(x)) InvalidateLocal(w, nullptr);
    return TRUE;
  }
  TWindow* w = FindLocal(h);
  if (!w) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  InvalidateLocal(w, r);
  return TRUE;
}

BOOL ValidateRect(HWND h, const RECT* r) {
  TWindow* w = FindLocal(h);
  if (!w) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (!w->Dirty) return TRUE;
  if (!r) {
    w->Dirty = false;
    return TRUE;
  }
  RECT& u = w->Update;
  // The dirty area is one rectangle: remove what is covered, keeping what may still be
  // dirty (a band that the validated rectangle spans completely can be cut off).
  if (r->left <= u.left && r->right >= u.right) {
    if (r->top <= u.top && r->bottom > u.top)
      u.top = std::min(u.bottom, r->bottom);
    else if (r->bottom >= u.bottom && r->top < u.bottom)
      u.bottom = std::max(u.top, r->top);
  } else if (r->top <= u.top && r->bottom >= u.bottom) {
    if (r->left <= u.left && r->right > u.left)
      u.left = std::min(u.right, r->right);
    else if (r->right >= u.right && r->left < u.right)
      u.right = std::max(u.left, r->left);
  }
  if (Empty(u)) w->Dirty = false;
  return TRUE;
}

BOOL GetUpdateRect(HWND h, LPRECT r, BOOL) {
  TWindow* w = FindLocal(h);
  if (!w) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (r) *r = w->Dirty ? w->Update : RECT{};
  return w->Dirty ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND h) {
  TWindow* w = FindLocal(h);
  if (!w) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (w->Dirty && IsWindowVisible(h)) {
    CallProc(h, WM_PAINT, 0, 0);
    if (!(w = FindLocal(h))) return TRUE;
  }
  std::vector<HWND> kids = w->Children;
  for (HWND c : kids) UpdateWindow(c);
  return TRUE;
}

UINT_PTR SetTimer(HWND h, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  TQueue* q = CurrentQueue();
  if (!q) return 0;
  if (h) {
    TWindow* w = FindLocal(h);
    if (!w) {
      SetError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    if (w->ThreadId != q->ThreadId()) {
      SetError(ERROR_WINDOW_OF_OTHER_THREAD);
      return 0;
    }
  } else {
    // A timer without a window gets an id of its own unless it names one it already has.
    bool known = std::any_of(q->Timers.begin(), q->Timers.end(),
                             [id](const TTimer& t) { return t.Hwnd == 0 && t.Id == id; });
    if (!known || id == 0) id = ++q->NextTimerId;
  }
  elapse = std::max(elapse, USER_TIMER_MINIMUM);
  for (auto& t : q->Timers) {
    if (t.Hwnd == h && t.Id == id) {
      t.Elapse = elapse;
      t.Due = NowMs() + elapse;
      t.Proc = proc;
      t.Announced = false;
      return h ? (id ? id : 1) : id;
    }
  }
  TTimer t;
  t.Hwnd = h;
  t.Id = id;
  t.Elapse = elapse;
  t.Due = NowMs() + elapse;
  t.Proc = proc;
  q->Timers.push_back(t);
  return h ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND h, UINT_PTR id) {
  TQueue* q = ExistingQueue();
  if (q) {
    auto n = std::erase_if(q->Timers, [&](const TTimer& t) { return t.Hwnd == h && t.Id == id; });
    if (n) return TRUE;
  }
  SetError(ERROR_INVALID_PARAMETER);
  return FALSE;
}
