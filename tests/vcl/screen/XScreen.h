// The test's own connection to the X server: finds the windows it shows, reads back the
// screen, and types and clicks through the server (XTest), so input goes where the server's
// keyboard focus and pointer really are. Kept apart from the framework's headers, whose names
// Xlib's macros would clash with.
#pragma once
#include <optional>
#include <string>

#include "vcl/gfx/Surface.h"

class TXScreen {
public:
  TXScreen();
  ~TXScreen();
  TXScreen(const TXScreen&) = delete;
  TXScreen& operator=(const TXScreen&) = delete;
  bool Open() const { return FDpy != nullptr; }

  struct TPlace {
    unsigned long W = 0;
    int X = 0, Y = 0, Width = 0, Height = 0;
  };
  // A mapped window named Name (in a window manager's frame or not), or (Name empty) a
  // frameless pop-up (override-redirect, holding no window); the topmost one when several
  // match. The place is
  // in screen coordinates.
  std::optional<TPlace> Find(const std::string& Name);
  // Whether a window manager runs on the display (it announces itself on the root window).
  bool HasWindowManager();
  // What the screen shows at the place, in the surface's pixel format.
  vcl::Surface Read(const TPlace& P);
  void Click(int X, int Y);
  // A key by its X name ("a", "Down", "Escape"), pressed and released.
  void Key(const char* Name);

private:
  void* FDpy;
};

// A window manager (evilwm: small, stacking, announces itself as the standard asks) started on
// the display for the object's life.
class TWindowManager {
public:
  explicit TWindowManager(TXScreen& X);
  ~TWindowManager();
  TWindowManager(const TWindowManager&) = delete;
  TWindowManager& operator=(const TWindowManager&) = delete;
  bool Running() const { return FRunning; }

private:
  int FPid = -1;
  bool FRunning = false;
};
