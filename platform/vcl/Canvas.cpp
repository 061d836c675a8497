// TCanvas: font, pen and brush selected into a device context on demand.
#include "vcl/Graphics.h"

namespace {
// Indexed by the pen's mode, so the order must follow that enumeration.
constexpr int kRop2[] = {R2_BLACK,       R2_WHITE,      R2_NOP,         R2_NOT,        R2_COPYPEN,  R2_NOTCOPYPEN,
                         R2_MERGEPENNOT, R2_MASKPENNOT, R2_MERGENOTPEN, R2_MASKNOTPEN, R2_MERGEPEN, R2_NOTMERGEPEN,
                         R2_MASKPEN,     R2_NOTMASKPEN, R2_XORPEN,      R2_NOTXORPEN};
}  // namespace

DEFINE_CLASS(TCanvas) {}

TCanvas::TCanvas()
    : FFont(std::make_unique<TFont>()), FPen(std::make_unique<TPen>()), FBrush(std::make_unique<TBrush>()) {
  FFont->SetOnChange(TNotifyEvent(this, &TCanvas::FontChanged));
  FPen->SetOnChange(TNotifyEvent(this, &TCanvas::PenChanged));
  FBrush->SetOnChange(TNotifyEvent(this, &TCanvas::BrushChanged));
}

// Puts the stock objects back while the canvas's own font, pen and brush still exist; the context
// itself is not released here.
TCanvas::~TCanvas() { SetHandle(nullptr); }

// Fires Changing because the caller may draw on the raw context; no Changed follows from here, as
// the canvas cannot see that drawing.
HDC TCanvas::Handle() {
  Changing();
  RequiredState({csHandleValid, csFontValid, csPenValid, csBrushValid});
  return FHandle;
}

void TCanvas::SetHandle(HDC Value) {
  if (FHandle == Value) return;
  if (FHandle) {
    // Must run while FHandle is still the old context. It also clears the tool flags, so the next
    // drawing call selects the tools into the new one.
    DeselectHandles();
    FState.Exclude(csHandleValid);
  }
  FHandle = Value;
  if (FHandle) FState.Include(csHandleValid);
}

void TCanvas::DeselectHandles() {
  if (!FHandle) return;
  if (FState.Contains(csFontValid)) SelectObject(FHandle, GetStockObject(SYSTEM_FONT));
  if (FState.Contains(csPenValid)) SelectObject(FHandle, GetStockObject(BLACK_PEN));
  if (FState.Contains(csBrushValid)) SelectObject(FHandle, GetStockObject(WHITE_BRUSH));
  FState = FState - TCanvasStates{csFontValid, csPenValid, csBrushValid};
}

void TCanvas::Refresh() { DeselectHandles(); }

// Selects only what is missing: with handle and font valid, a call for handle, font and brush
// selects just the brush. A flag therefore has to be cleared whenever its tool changes, or the
// context keeps the old one.
void TCanvas::RequiredState(TCanvasStates ReqState) {
  const TCanvasStates needed = ReqState - FState;
  if (needed.Empty()) return;
  if (needed.Contains(csHandleValid)) {
    // CreateHandle has to leave a context in FHandle; if it is still null, drawing is refused
    // before any tool is selected.
    CreateHandle();
    if (!FHandle) throw EInvalidOperation("Canvas does not allow drawing");
  }
  if (needed.Contains(csFontValid)) {
    SelectObject(FHandle, FFont->Handle());
    SetTextColor(FHandle, ColorToRGB(FFont->Color()));
  }
  if (needed.Contains(csPenValid)) {
    SelectObject(FHandle, FPen->Handle());
    SetROP2(FHandle, kRop2[FPen->Mode()]);
  }
  if (needed.Contains(csBrushValid)) {
    SelectObject(FHandle, FBrush->Handle());
    // Background colour and mode come from the brush, so they also govern text and the gaps of
    // broken lines: a solid brush fills them, others leave them open.
    if (FBrush->Style() == bsSolid) {
      SetBkColor(FHandle, ColorToRGB(FBrush->Color()));
      SetBkMode(FHandle, OPAQUE);
    } else {
      // Inverts the colour and keeps its low 24 bits: 0x0000FF becomes 0xFFFF00.
      SetBkColor(FHandle, ~ColorToRGB(FBrush->Color()) & 0xFFFFFF);
      SetBkMode(FHandle, TRANSPARENT);
    }
  }
  // Recorded last, so an exception on the way leaves the tools marked as not selected.
  FState = FState + needed;
}

// A font changed while the context holds it is selected again at once, text colour and all:
// a caller that took the raw context before the change (and draws with DrawText on it) draws
// in the font the canvas holds now, not in a stock font and the old colour.
void TCanvas::FontChanged(TObject*) {
  if (FState.Contains(csFontValid)) {
    // With the flag still set, RequiredState would find nothing to do.
    FState.Exclude(csFontValid);
    RequiredState({csFontValid});
  }
}

// Unlike the font, a changed pen is not selected again at once: a stock pen stands in until the
// next call that needs the pen. FHandle is not null here, since SetHandle clears the pen flag
// before it replaces a context.
void TCanvas::PenChanged(TObject*) {
  if (FState.Contains(csPenValid)) {
    FState.Exclude(csPenValid);
    SelectObject(FHandle, GetStockObject(BLACK_PEN));
  }
}

void TCanvas::BrushChanged(TObject*) {
  if (FState.Contains(csBrushValid)) {
    FState.Exclude(csBrushValid);
    SelectObject(FHandle, GetStockObject(WHITE_BRUSH));
  }
}

void TCanvas::Changing() {
  if (FOnChanging) FOnChanging(this);
}

void TCanvas::Changed() {
  if (FOnChange) FOnChange(this);
}

TPoint TCanvas::PenPos() {
  RequiredState({csHandleValid});
  POINT p;
  GetCurrentPositionEx(FHandle, &p);
  return TPoint(p);
}

TRect TCanvas::ClipRect() {
  RequiredState({csHandleValid});
  RECT r;
  GetClipBox(FHandle, &r);
  return TRect(r);
}

void TCanvas::FillRect(const TRect& Rect) {
  Changing();
  RequiredState({csHandleValid, csBrushValid});
  const RECT r = Rect;
  ::FillRect(FHandle, &r, FBrush->Handle());
  Changed();
}

void TCanvas::MoveTo(Integer X, Integer Y) {
  RequiredState({csHandleValid});
  MoveToEx(FHandle, X, Y, nullptr);
}

void TCanvas::LineTo(Integer X, Integer Y) {
  Changing();
  // The brush is required too, as it sets how the gaps of a broken pen are drawn.
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  ::LineTo(FHandle, X, Y);
  Changed();
}

void TCanvas::TextOut(Integer X, Integer Y, const String& Text) {
  Changing();
  RequiredState({csHandleValid, csFontValid, csBrushValid});
  ExtTextOutA(FHandle, X, Y, 0, nullptr, Text.data(), static_cast<UINT>(Text.size()), nullptr);
  // Leaves the pen position at the end of the text: at X 10 with a width of 30 it moves to 40,
  // where a following LineTo starts.
  MoveTo(X + TextWidth(Text), Y);
  Changed();
}

void TCanvas::TextRect(const TRect& Rect, Integer X, Integer Y, const String& Text) {
  Changing();
  RequiredState({csHandleValid, csFontValid, csBrushValid});
  UINT options = ETO_CLIPPED;
  // Opaque output fills the whole rectangle with the background colour before the text; a bsClear
  // brush keeps what is underneath.
  if (FBrush->Style() != bsClear) options |= ETO_OPAQUE;
  const RECT r = Rect;
  ExtTextOutA(FHandle, X, Y, options, &r, Text.data(), static_cast<UINT>(Text.size()), nullptr);
  Changed();
}

TSize TCanvas::TextExtent(const String& Text) {
  RequiredState({csHandleValid, csFontValid});
  SIZE s;
  GetTextExtentPoint32A(FHandle, Text.data(), static_cast<int>(Text.size()), &s);
  return s;
}

void TCanvas::DrawFocusRect(const TRect& Rect) {
  Changing();
  // The rectangle is drawn by XOR, so a second call with the same one removes it.
  RequiredState({csHandleValid, csBrushValid});
  const RECT r = Rect;
  ::DrawFocusRect(FHandle, &r);
  Changed();
}

TColor TCanvas::Pixels(Integer X, Integer Y) {
  RequiredState({csHandleValid});
  return static_cast<TColor>(GetPixel(FHandle, X, Y));
}

void TCanvas::SetPixels(Integer X, Integer Y, TColor Value) {
  Changing();
  RequiredState({csHandleValid, csPenValid});
  SetPixel(FHandle, X, Y, ColorToRGB(Value));
  Changed();
}

void TCanvas::Draw(Integer X, Integer Y, TGraphic* Graphic) {
  // A null or empty graphic returns before Changing, so neither event fires.
  if (!Graphic || Graphic->Empty()) return;
  Changing();
  RequiredState({csHandleValid});
  Graphic->Draw(this, Bounds(X, Y, Graphic->Width(), Graphic->Height()));
  Changed();
}

void TCanvas::StretchDraw(const TRect& Rect, TGraphic* Graphic) {
  if (!Graphic || Graphic->Empty()) return;
  Changing();
  RequiredState({csHandleValid});
  Graphic->Draw(this, Rect);
  Changed();
}
