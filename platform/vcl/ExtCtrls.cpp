/*
 * Implements a bevelled container panel and a picture control, both painted through the canvas of
 * TCustomControl. The panel works out its bevels and border twice, once to place aligned children
 * and once to paint, and the two calculations have to match. The image control owns one picture
 * for its whole life and listens to its change event, so a changed picture leads to a repaint. Its
 * painting asks DestRect where the picture goes, while the border is drawn separately in the area
 * that NonClientInset sets aside.
 */
#include "vcl/ExtCtrls.h"

#include "vcl/gfx/Painter.h"

// ---- TPanel -------------------------------------------------------------------------------

DEFINE_CLASS(TCustomPanel) {}

DEFINE_CLASS(TPanel) {
  Def.Property("Align", &TPanel::Align, &TPanel::SetAlign).Default(alNone);
  Def.Property("Alignment", &TPanel::Alignment, &TPanel::SetAlignment).Default(taCenter);
  Def.Property("BevelInner", &TPanel::BevelInner, &TPanel::SetBevelInner).Default(bvNone);
  Def.Property("BevelOuter", &TPanel::BevelOuter, &TPanel::SetBevelOuter).Default(bvRaised);
  Def.Property("BevelWidth", &TPanel::BevelWidth, &TPanel::SetBevelWidth).Default(1);
  Def.Property("BorderWidth", &TPanel::BorderWidth, &TPanel::SetBorderWidth).Default(0);
  Def.Property("Caption", &TPanel::Caption, &TPanel::SetCaption);
  Def.Property("Color", &TPanel::Color, &TPanel::SetColor)
      .Type(TypeInfo_TColor())
      .Default(clBtnFace)
      .Stored(&TPanel::IsColorStored);
  Def.Property("Cursor", &TPanel::Cursor, &TPanel::SetCursor).Type(TypeInfo_TCursor()).Default(crDefault);
  Def.Property("Enabled", &TPanel::Enabled, &TPanel::SetEnabled).Default(true);
  Def.Property("Font", &TPanel::Font, &TPanel::SetFont).Stored(&TPanel::IsFontStored);
  Def.Property("ParentColor", &TPanel::ParentColor, &TPanel::SetParentColor).Default(false);
  Def.Property("ParentFont", &TPanel::ParentFont, &TPanel::SetParentFont).Default(true);
  Def.Property("PopupMenu", &TPanel::PopupMenu, &TPanel::SetPopupMenu);
  Def.Property("TabOrder", &TPanel::TabOrder, &TPanel::SetTabOrder).Default(-1);
  Def.Property("TabStop", &TPanel::TabStop, &TPanel::SetTabStop).Default(false);
  Def.Property("Visible", &TPanel::Visible, &TPanel::SetVisible).Default(true);
  Def.Property("OnClick", &TPanel::OnClick, &TPanel::SetOnClick);
  Def.Property("OnDblClick", &TPanel::OnDblClick, &TPanel::SetOnDblClick);
  Def.Property("OnMouseDown", &TPanel::OnMouseDown, &TPanel::SetOnMouseDown);
  Def.Property("OnMouseMove", &TPanel::OnMouseMove, &TPanel::SetOnMouseMove);
  Def.Property("OnMouseUp", &TPanel::OnMouseUp, &TPanel::SetOnMouseUp);
}

// csAcceptsControls marks the panel as a parent for other controls. The colour set here is also
// the default registered for Color.
TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner) {
  SetControlStyle(ControlStyle() + TControlStyle{csAcceptsControls});
  FWidth = 185;
  FHeight = 41;
  SetColor(clBtnFace);
}

// Rect is changed in place before the base lays out the children. A border of 2 with a raised
// outer bevel of width 1 and no inner bevel moves each side in by 3. A bvSpace bevel takes room
// too, though nothing is drawn for it.
void TCustomPanel::AlignControls(TControl* AControl, TRect& Rect) {
  // Aligned children stay inside the bevels.
  int inset = FBorderWidth;
  if (FBevelOuter != bvNone) inset += FBevelWidth;
  if (FBevelInner != bvNone) inset += FBevelWidth;
  Rect = TRect(Rect.Left + inset, Rect.Top + inset, Rect.Right - inset, Rect.Bottom - inset);
  TCustomControl::AlignControls(AControl, Rect);
}

void TCustomPanel::Paint() {
  TCanvas* c = Canvas();
  HDC dc = c->Handle();
  RECT r{0, 0, ClientWidth(), ClientHeight()};
  // Each pass handles one ring and leaves r as the rectangle inside it, so the next ring, the
  // border and the caption all start from what remains. The order outer bevel, border, inner bevel
  // therefore matters.
  auto bevel = [&](TBevelCut cut) {
    if (cut == bvNone) return;
    for (int i = 0; i < FBevelWidth; ++i) {
      if (cut == bvSpace)
        r = RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
      else
        r = vcl::look::DrawEdge(dc, r,
                                cut == bvRaised ? vcl::look::Edge::BevelRaised : vcl::look::Edge::BevelLowered);
    }
  };
  bevel(FBevelOuter);
  r = RECT{r.left + FBorderWidth, r.top + FBorderWidth, r.right - FBorderWidth, r.bottom - FBorderWidth};
  bevel(FBevelInner);
  const String text = Caption();
  if (!text.empty()) {
    c->Font()->Assign(Font());
    // Keeps the text from filling its background over the panel.
    SetBkMode(c->Handle(), TRANSPARENT);
    const UINT align = FAlignment == taCenter ? DT_CENTER : FAlignment == taRightJustify ? DT_RIGHT : DT_LEFT;
    // DT_VCENTER works only together with DT_SINGLELINE. The -1 makes the call read up to the
    // terminating null.
    DrawTextA(c->Handle(), text.c_str(), -1, &r, DT_SINGLELINE | DT_VCENTER | align);
  }
}

// ---- TImage -------------------------------------------------------------------------------

DEFINE_CLASS(TCustomImage) {}

DEFINE_CLASS(TImage) {
  Def.Property("Align", &TImage::Align, &TImage::SetAlign).Default(alNone);
  Def.Property("BorderStyle", &TImage::BorderStyle, &TImage::SetBorderStyle).Default(bsNone);
  Def.Property("Center", &TImage::Center, &TImage::SetCenter).Default(false);
  Def.Property("Color", &TImage::Color, &TImage::SetColor).Type(TypeInfo_TColor()).Default(clWindow);
  Def.Property("Picture", &TImage::Picture, &TImage::SetPicture);
  Def.Property("Stretch", &TImage::Stretch, &TImage::SetStretch).Default(false);
  Def.Property("TabOrder", &TImage::TabOrder, &TImage::SetTabOrder).Default(-1);
  Def.Property("TabStop", &TImage::TabStop, &TImage::SetTabStop).Default(true);
  Def.Property("Visible", &TImage::Visible, &TImage::SetVisible).Default(true);
  Def.Property("OnClick", &TImage::OnClick, &TImage::SetOnClick);
  Def.Property("OnDblClick", &TImage::OnDblClick, &TImage::SetOnDblClick);
  Def.Property("OnMouseDown", &TImage::OnMouseDown, &TImage::SetOnMouseDown);
  Def.Property("OnMouseMove", &TImage::OnMouseMove, &TImage::SetOnMouseMove);
  Def.Property("OnMouseUp", &TImage::OnMouseUp, &TImage::SetOnMouseUp);
}

TCustomImage::TCustomImage(TComponent* AOwner) : TCustomControl(AOwner), FPicture(new TPicture()) {
  // Connected once, here; SetPicture relies on it for the repaint.
  FPicture->SetOnChange(TNotifyEvent(this, &TCustomImage::PictureChanged));
  FWidth = 105;
  FHeight = 105;
  FTabStop = true;
  SetColor(clWindow);
}

TCustomImage::~TCustomImage() { delete FPicture; }

// Assigns into the existing picture and never replaces the pointer, so the change handler stays
// connected and the destructor deletes the same object.
void TCustomImage::SetPicture(TPicture* Value) { FPicture->Assign(Value); }

void TCustomImage::PictureChanged(TObject*) { Invalidate(); }

// Must agree with PaintNonClient, which draws the sunken edge for the same border style.
TRect TCustomImage::NonClientInset() const {
  const int b = FBorderStyle == bsSingle ? 2 : 0;
  return TRect(b, b, b, b);
}

TRect TCustomImage::DestRect() const {
  const int cw = ClientWidth(), ch = ClientHeight();
  const int pw = FPicture->Width(), ph = FPicture->Height();
  // Stretch is tested first and so wins over Center; the proportions of the picture are not kept.
  if (FStretch) return TRect(0, 0, cw, ch);
  // A picture larger than the client area gets a negative offset and is cut on both sides: client
  // width 100 and picture width 160 give a left of -30.
  if (FCenter) return Bounds((cw - pw) / 2, (ch - ph) / 2, pw, ph);
  return TRect(0, 0, pw, ph);
}

void TCustomImage::PaintNonClient(HDC WindowDC) {
  if (FBorderStyle == bsSingle)
    vcl::look::DrawEdge(WindowDC, RECT{0, 0, Width(), Height()}, vcl::look::Edge::Sunken);
}

void TCustomImage::Paint() {
  TGraphic* g = FPicture->Graphic();
  // Without a graphic, or with an empty one, nothing is drawn here.
  if (!g || g->Empty()) return;
  // Unless Stretch is set, the rectangle has the picture's own size, so the same call draws it
  // unscaled.
  Canvas()->StretchDraw(DestRect(), g);
}
