// TPanel (a container with bevels and a caption) and the picture control TImage, which
// shows a TPicture at its size, centred or stretched, and takes the focus like any windowed
// control.
#pragma once
#include "vcl/Controls.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"

DECLARE_ENUM(TBevelCut, bvNone, bvLowered, bvRaised, bvSpace)

class TCustomPanel : public TCustomControl {
  DECLARE_CLASS(TCustomPanel, TCustomControl)
public:
  explicit TCustomPanel(TComponent* AOwner);
  TBevelCut BevelInner() const { return FBevelInner; }
  void SetBevelInner(TBevelCut Value) {
    FBevelInner = Value;
    Invalidate();
    Realign();
  }
  TBevelCut BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TBevelCut Value) {
    FBevelOuter = Value;
    Invalidate();
    Realign();
  }
  Integer BevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(Integer Value) {
    FBevelWidth = Value < 1 ? 1 : Value;
    Invalidate();
    Realign();
  }
  Integer BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(Integer Value) {
    FBorderWidth = Value < 0 ? 0 : Value;
    Invalidate();
    Realign();
  }
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value) {
    FAlignment = Value;
    Invalidate();
  }

protected:
  void Paint() override;
  void AlignControls(TControl* AControl, TRect& Rect) override;

private:
  TBevelCut FBevelInner = bvNone;
  TBevelCut FBevelOuter = bvRaised;
  Integer FBevelWidth = 1;
  Integer FBorderWidth = 0;
  TAlignment FAlignment = taCenter;
};

class TPanel : public TCustomPanel {
  DECLARE_CLASS(TPanel, TCustomPanel)
public:
  explicit TPanel(TComponent* AOwner) : TCustomPanel(AOwner) {}
};

// The picture control. Stretch fills the client area, Center centres a picture shown at its
// own size (otherwise it stands at the top left).
class TCustomImage : public TCustomControl {
  DECLARE_CLASS(TCustomImage, TCustomControl)
public:
  explicit TCustomImage(TComponent* AOwner);
  ~TCustomImage() override;
  TPicture* Picture() const { return FPicture; }
  void SetPicture(TPicture* Value);
  bool Stretch() const { return FStretch; }
  void SetStretch(bool Value) {
    FStretch = Value;
    Invalidate();
  }
  bool Center() const { return FCenter; }
  void SetCenter(bool Value) {
    FCenter = Value;
    Invalidate();
  }
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value) {
    FBorderStyle = Value;
    InsetChanged();
  }
  TRect NonClientInset() const override;
  // Where the picture is drawn in the client area.
  TRect DestRect() const;

protected:
  void Paint() override;
  void PaintNonClient(HDC WindowDC) override;

private:
  void PictureChanged(TObject* Sender);
  TPicture* FPicture;
  bool FStretch = false;
  bool FCenter = false;
  TBorderStyle FBorderStyle = bsNone;
};

class TImage : public TCustomImage {
  DECLARE_CLASS(TImage, TCustomImage)
public:
  explicit TImage(TComponent* AOwner) : TCustomImage(AOwner) {}
};
