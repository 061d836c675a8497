// A pop-up window: a top-level window without a frame that opens at a screen point above
// everything else (the drop-down list of a combo box, a pop-up menu). While it is open it
// holds the mouse capture, so a press outside it closes it.
#pragma once
#include "vcl/Controls.h"
#include "vcl/gfx/Surface.h"

class TPopupWindow : public TCustomControl {
  DECLARE_CLASS(TPopupWindow, TCustomControl)
public:
  explicit TPopupWindow(TComponent* AOwner);
  ~TPopupWindow() override;

  // Shows the window with its top left at the screen point (X, Y).
  void PopupAt(Integer X, Integer Y);
  // Hides it and gives the capture back; Closed follows.
  void CloseUp();
  bool IsOpen() const { return FOpen; }

  vcl::Surface* TopLevelSurface() override { return &FSurface; }
  void SurfaceChanged() override;
  const vcl::Surface& Snapshot();
  bool Showing() const override { return FOpen && Visible(); }
  TRect NonClientInset() const override { return TRect(1, 1, 1, 1); }
  TPoint ClientOrigin() const override { return TPoint(Left() + 1, Top() + 1); }
  void Dispatch(TMessage& Message) override;

protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateHandleDone() override;
  void BoundsChanged() override;
  void PaintNonClient(HDC WindowDC) override;
  virtual void Closed() {}

private:
  bool FOpen = false;
  vcl::Surface FSurface;
};
