/*
 * Finds top-level windows on an X display, reads screen pixels back and sends clicks and keys
 * through XTest, all over one connection that has to be open first. Places are in root-window
 * coordinates, so a found place can be passed straight to reading or used to work out a click.
 */
#include "x_screen.h"

#include <unistd.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {
// A window that went between finding and reading is no reason to end the test program.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }
Display* D(void* P) { return static_cast<Display*>(P); }
}  // namespace

TXScreen::TXScreen() : FDpy(XOpenDisplay(nullptr)) { XSetErrorHandler(&IgnoreXErrors); }

TXScreen::~TXScreen() {
  if (FDpy) XCloseDisplay(D(FDpy));
}

std::optional<TXScreen::TPlace> TXScreen::Find(const std::string& Name) {
  Display* d = D(FDpy);
  XSync(d, False);
  Window root = DefaultRootWindow(d), parent = 0, *kids = nullptr;
  unsigned n = 0;
  std::optional<TPlace> found;
  if (!XQueryTree(d, root, &root, &parent, &kids, &n)) return found;
  // Children come bottom to top, so the last match kept is the topmost. Only direct children of
  // the root are examined, which is why a.x and a.y already are screen coordinates.
  for (unsigned i = 0; i < n; ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, kids[i], &a) || a.map_state != IsViewable) continue;
    char* name = nullptr;
    XFetchName(d, kids[i], &name);
    const bool match = Name.empty() ? a.override_redirect : (name && Name == name);
    if (name) XFree(name);
    if (match) found = TPlace{kids[i], a.x, a.y, a.width, a.height};
  }
  if (kids) XFree(kids);
  return found;
}

vcl::Surface TXScreen::Read(const TPlace& P) {
  Display* d = D(FDpy);
  XSync(d, False);
  XImage* im = XGetImage(d, DefaultRootWindow(d), P.X, P.Y, static_cast<unsigned>(P.Width),
                         static_cast<unsigned>(P.Height), AllPlanes, ZPixmap);
  // A rectangle partly off the screen makes XGetImage fail, which gives an empty surface.
  if (!im) return vcl::Surface();
  vcl::Surface out(P.Width, P.Height);
  for (int y = 0; y < P.Height; ++y)
    for (int x = 0; x < P.Width; ++x) out.Row(y)[x] = static_cast<vcl::Pixel>(XGetPixel(im, x, y) & 0xFFFFFF);
  XDestroyImage(im);
  return out;
}

void TXScreen::Click(int X, int Y) {
  Display* d = D(FDpy);
  // A person's pointer rests before the press: SDL drops a press that follows the motion at
  // once.
  XTestFakeMotionEvent(d, -1, X, Y, 0);
  // Sends the motion out before the pause; left in Xlib's buffer, it would reach the server
  // together with the press.
  XSync(d, False);
  usleep(50000);
  XTestFakeButtonEvent(d, 1, True, 0);
  XTestFakeButtonEvent(d, 1, False, 0);
  XSync(d, False);
}

void TXScreen::Key(const char* Name) {
  Display* d = D(FDpy);
  const KeyCode k = XKeysymToKeycode(d, XStringToKeysym(Name));
  XTestFakeKeyEvent(d, k, True, 0);
  XTestFakeKeyEvent(d, k, False, 0);
  XSync(d, False);
}
