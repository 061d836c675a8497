// The display: what shows top-level windows on a screen. The framework draws every window on
// its top-level window's surface and reads window messages; the display presents those
// surfaces in real windows and turns real input into the same injected input that tests use
// (win/Input.h). Built in DisplaySdl.cpp, the only file that knows the backend (SDL2);
// without a screen it runs SDL's offscreen driver, and when no backend can start at all the
// framework runs on.
#pragma once
#include "vcl/Controls.h"

namespace vcl::display {

// Starts the backend on first use; false when none could start.
bool Available();
// A top-level window became visible, was hidden, moved, resized or renamed.
void WindowShown(TWinControl* Window);
void WindowHidden(TWinControl* Window);
void WindowChanged(TWinControl* Window);
// Its surface changed; Flush presents it.
void SurfaceDirty(TWinControl* Window);
// Presents every changed surface.
void Flush();
// Turns pending real input into injected input; true when there was some.
bool PumpInput();
// True while the backend shows at least one window (the message loop then also polls it).
bool HasWindows();
// What the backend's window for a top-level window shows now (after Flush); false when it
// shows none. For checks that the screen holds exactly the surface.
bool ShownPixels(TWinControl* Window, vcl::Surface& Out);
// The mouse pointer's shape.
void SetCursor(TCursor Cursor);
TCursor CurrentCursor();
// Size of the screen the windows are placed on.
TSize ScreenSize();

}  // namespace vcl::display
