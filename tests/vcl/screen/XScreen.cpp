/*
 * Drives an X display from the test's side over its own connection: it looks up mapped windows,
 * copies screen pixels and injects pointer and key input through XTest. A lookup gives a place in
 * root-window coordinates, which reading and clicking use unchanged. Input ends with XSync, so the
 * server has processed it on return, though the receiving program may not have. A second class
 * forks a window manager, polls the root window over the same connection until one announces
 * itself, and ends its process on destruction.
 */
#include "XScreen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace {
// A window that went between finding and reading is no reason to end the test program.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }
Display* D(void* P) { return static_cast<Display*>(P); }
}  // namespace

// The handler is process-wide, so it covers other Xlib connections too; Xlib's default one would
// exit the program on a protocol error.
TXScreen::TXScreen() : FDpy(XOpenDisplay(nullptr)) { XSetErrorHandler(&IgnoreXErrors); }

TXScreen::~TXScreen() {
  if (FDpy) XCloseDisplay(D(FDpy));
}

namespace {

// The topmost viewable window below Parent (itself included) that Match accepts.
template <class F>
std::optional<TXScreen::TPlace> Search(Display* D, Window Parent, const F& Match, bool Deep) {
  Window root = 0, parent = 0, *kids = nullptr;
  unsigned n = 0;
  std::optional<TXScreen::TPlace> found;
  if (!XQueryTree(D, Parent, &root, &parent, &kids, &n)) return found;
  // XQueryTree lists children bottom to top, so a later match overwrites an earlier one and the
  // topmost wins.
  for (unsigned i = 0; i < n; ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(D, kids[i], &a) || a.map_state != IsViewable) continue;
    if (Match(kids[i], a)) {
      int x = 0, y = 0;
      Window child = 0;
      // Attributes give a position relative to the parent: a client at (1, 1) in a borderless
      // frame at (40, 40) has to come out as (41, 41).
      XTranslateCoordinates(D, kids[i], root, 0, 0, &x, &y, &child);
      found = TXScreen::TPlace{kids[i], x, y, a.width, a.height};
    } else if (Deep) {
      if (auto inner = Search(D, kids[i], Match, Deep)) found = inner;
    }
  }
  if (kids) XFree(kids);
  return found;
}

}  // namespace

std::optional<TXScreen::TPlace> TXScreen::Find(const std::string& Name) {
  Display* d = D(FDpy);
  XSync(d, False);
  if (Name.empty())  // a window manager's frames are override-redirect too, but hold a window
    return Search(
        d, DefaultRootWindow(d),
        [&](Window w, const XWindowAttributes& a) {
          Window root = 0, parent = 0, *kids = nullptr;
          unsigned n = 0;
          if (!a.override_redirect || !XQueryTree(d, w, &root, &parent, &kids, &n)) return false;
          if (kids) XFree(kids);
          return n == 0;
        },
        false);
  return Search(
      d, DefaultRootWindow(d),
      [&](Window w, const XWindowAttributes&) {
        char* name = nullptr;
        XFetchName(d, w, &name);
        const bool match = name && Name == name;
        if (name) XFree(name);
        return match;
      },
      true);
}

bool TXScreen::HasWindowManager() {
  Display* d = D(FDpy);
  const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // A missing property also returns Success, but with no items, so the count decides.
  const bool has = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format,
                                      &count, &after, &data) == Success &&
                   count == 1;
  if (data) XFree(data);
  return has;
}

vcl::Surface TXScreen::Read(const TPlace& P) {
  Display* d = D(FDpy);
  XSync(d, False);
  XImage* im = XGetImage(d, DefaultRootWindow(d), P.X, P.Y, static_cast<unsigned>(P.Width),
                         static_cast<unsigned>(P.Height), AllPlanes, ZPixmap);
  // XGetImage fails when the rectangle reaches beyond the screen, for example; the caller then
  // gets an empty surface.
  if (!im) return vcl::Surface();
  vcl::Surface out(P.Width, P.Height);
  for (int y = 0; y < P.Height; ++y)
    for (int x = 0; x < P.Width; ++x) out.Row(y)[x] = static_cast<vcl::Pixel>(XGetPixel(im, x, y) & 0xFFFFFF);
  XDestroyImage(im);
  return out;
}

void TXScreen::Click(int X, int Y) {
  Display* d = D(FDpy);
  XTestFakeMotionEvent(d, -1, X, Y, 0);
  XTestFakeButtonEvent(d, 1, True, 0);
  XTestFakeButtonEvent(d, 1, False, 0);
  XSync(d, False);
}

void TXScreen::Key(const char* Name) {
  Display* d = D(FDpy);
  // Only the key itself is pressed, without Shift, so "A" types the same as "a".
  const KeyCode k = XKeysymToKeycode(d, XStringToKeysym(Name));
  XTestFakeKeyEvent(d, k, True, 0);
  XTestFakeKeyEvent(d, k, False, 0);
  XSync(d, False);
}

TWindowManager::TWindowManager(TXScreen& X) {
  FPid = fork();
  if (FPid == 0) {
    execlp("evilwm", "evilwm", "-fn", "fixed", static_cast<char*>(nullptr));  // a font every X server has
    // _exit skips the exit handlers and buffered output copied from the test program by fork.
    _exit(127);
  }
  if (FPid < 0) return;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!(FRunning = X.HasWindowManager()) && std::chrono::steady_clock::now() < end) {
    int status = 0;
    if (waitpid(FPid, &status, WNOHANG) == FPid) {  // not installed, or no display for it
      // The child is already reaped here, so the destructor must not signal or wait for that pid.
      FPid = -1;
      return;
    }
    usleep(10000);
  }
}

TWindowManager::~TWindowManager() {
  if (FPid <= 0) return;
  kill(FPid, SIGTERM);
  waitpid(FPid, nullptr, 0);
}
