// Graphics of the framework: colours, fonts, pens, brushes and the canvas that draws with
// them on a device context; pictures (TGraphic, TBitmap, TPicture) come with vcl/Picture.h,
// which this header includes. Colours and the graphics objects are built in Graphics.cpp,
// TCanvas in Canvas.cpp.
//
// Sections: colours - enumerations - graphics objects (TFont, TPen, TBrush) - TCanvas.
#pragma once
#include <memory>
#include <string_view>

#include "vcl/Classes.h"
#include "vcl/Types.h"
#include "vcl/gfx/Gdi.h"

// ---- colours ----------------------------------------------------------------------------
// A colour is 0x00BBGGRR, or a system colour: the high bit set and the system colour index
// in the low byte (clBtnFace = 0x8000000F stands for COLOR_BTNFACE, 15).
using TColor = Integer;

constexpr TColor SystemColor(int index) { return static_cast<TColor>(0x80000000u | static_cast<unsigned>(index)); }

constexpr TColor clScrollBar = SystemColor(COLOR_SCROLLBAR);
constexpr TColor clBackground = SystemColor(COLOR_BACKGROUND);
constexpr TColor clActiveCaption = SystemColor(COLOR_ACTIVECAPTION);
constexpr TColor clInactiveCaption = SystemColor(COLOR_INACTIVECAPTION);
constexpr TColor clMenu = SystemColor(COLOR_MENU);
constexpr TColor clWindow = SystemColor(COLOR_WINDOW);
constexpr TColor clWindowFrame = SystemColor(COLOR_WINDOWFRAME);
constexpr TColor clMenuText = SystemColor(COLOR_MENUTEXT);
constexpr TColor clWindowText = SystemColor(COLOR_WINDOWTEXT);
constexpr TColor clCaptionText = SystemColor(COLOR_CAPTIONTEXT);
constexpr TColor clActiveBorder = SystemColor(COLOR_ACTIVEBORDER);
constexpr TColor clInactiveBorder = SystemColor(COLOR_INACTIVEBORDER);
constexpr TColor clAppWorkSpace = SystemColor(COLOR_APPWORKSPACE);
constexpr TColor clHighlight = SystemColor(COLOR_HIGHLIGHT);
constexpr TColor clHighlightText = SystemColor(COLOR_HIGHLIGHTTEXT);
constexpr TColor clBtnFace = SystemColor(COLOR_BTNFACE);
constexpr TColor clBtnShadow = SystemColor(COLOR_BTNSHADOW);
constexpr TColor clGrayText = SystemColor(COLOR_GRAYTEXT);
constexpr TColor clBtnText = SystemColor(COLOR_BTNTEXT);
constexpr TColor clInactiveCaptionText = SystemColor(COLOR_INACTIVECAPTIONTEXT);
constexpr TColor clBtnHighlight = SystemColor(COLOR_BTNHIGHLIGHT);
constexpr TColor cl3DDkShadow = SystemColor(COLOR_3DDKSHADOW);
constexpr TColor cl3DLight = SystemColor(COLOR_3DLIGHT);
constexpr TColor clInfoText = SystemColor(COLOR_INFOTEXT);
constexpr TColor clInfoBk = SystemColor(COLOR_INFOBK);
constexpr TColor clHotLight = SystemColor(COLOR_HOTLIGHT);
constexpr TColor clGradientActiveCaption = SystemColor(COLOR_GRADIENTACTIVECAPTION);
constexpr TColor clGradientInactiveCaption = SystemColor(COLOR_GRADIENTINACTIVECAPTION);
constexpr TColor clMenuHighlight = SystemColor(COLOR_MENUHILIGHT);
constexpr TColor clMenuBar = SystemColor(COLOR_MENUBAR);

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clLtGray = 0xC0C0C0;
constexpr TColor clDkGray = 0x808080;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// The type information of TColor properties (an integer type with the colour names).
PTypeInfo TypeInfo_TColor();
// A system colour becomes its current value (GetSysColor); any other colour stays as it is.
COLORREF ColorToRGB(TColor Color);
bool ColorToIdent(TColor Color, String& Ident);
bool IdentToColor(std::string_view Ident, TColor& Color);
// "clRed", or "$00FF8080" for a colour without a name; StringToColor takes either (and a
// decimal number), raising EConvertError otherwise.
String ColorToString(TColor Color);
TColor StringToColor(std::string_view S);

// Font character sets, with their names (DEFAULT_CHARSET ...) in form resources.
using TFontCharset = Byte;
PTypeInfo TypeInfo_TFontCharset();
bool CharsetToIdent(Integer Charset, String& Ident);
bool IdentToCharset(std::string_view Ident, Integer& Charset);

// ---- enumerations -----------------------------------------------------------------------
DECLARE_ENUM(TFontStyle, fsBold, fsItalic, fsUnderline, fsStrikeOut)
using TFontStyles = TSetOf<TFontStyle>;
DECLARE_ENUM(TFontPitch, fpDefault, fpVariable, fpFixed)
DECLARE_ENUM(TPenStyle, psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame)
DECLARE_ENUM(TPenMode, pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot,
             pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor)
DECLARE_ENUM(TBrushStyle, bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross,
             bsDiagCross)

// ---- graphics objects -------------------------------------------------------------------
// Base of fonts, pens and brushes: a change of any value fires OnChange (a canvas listens to
// its own objects this way) and drops the object's handle, which is made again on demand.
class TGraphicsObject : public TPersistent {
  DECLARE_CLASS(TGraphicsObject, TPersistent)
public:
  TGraphicsObject() = default;
  TNotifyEvent OnChange() const { return FOnChange; }
  void SetOnChange(TNotifyEvent Value) { FOnChange = Value; }

protected:
  virtual void Changed();
  // Several changes in a row notify once, at the end.
  void BeginChange() { ++FChanging; }
  void EndChange();

private:
  TNotifyEvent FOnChange;
  int FChanging = 0;
  bool FPending = false;
};

class TFont : public TGraphicsObject {
  DECLARE_CLASS(TFont, TGraphicsObject)
public:
  // The framework's default font: "MS Sans Serif", height -11 (8 points at 96 pixels per
  // inch), clWindowText, DEFAULT_CHARSET, no style, default pitch.
  TFont();
  ~TFont() override;
  // Copies every value, the colour included, with one change notification.
  void Assign(TPersistent* Source) override;

  const String& Name() const { return FName; }
  void SetName(const String& Value);
  // Negative: character height in pixels; positive: cell height.
  Integer Height() const { return FHeight; }
  void SetHeight(Integer Value);
  // Points, through PixelsPerInch: Size 8 is height -11 at 96.
  Integer Size() const;
  void SetSize(Integer Value);
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  TFontStyles Style() const { return FStyle; }
  void SetStyle(TFontStyles Value);
  TFontCharset Charset() const { return FCharset; }
  void SetCharset(TFontCharset Value);
  TFontPitch Pitch() const { return FPitch; }
  void SetPitch(TFontPitch Value);
  Integer PixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(Integer Value) { FPixelsPerInch = Value > 0 ? Value : 96; }

  // The system font for these values, made on first use and kept until a value changes.
  HFONT Handle();
  LOGFONTA LogFont() const;

protected:
  void Changed() override;

private:
  String FName = "MS Sans Serif";
  Integer FHeight = -11;
  TColor FColor = clWindowText;
  TFontStyles FStyle;
  TFontCharset FCharset = DEFAULT_CHARSET;
  TFontPitch FPitch = fpDefault;
  Integer FPixelsPerInch = 96;
  HFONT FHandle = nullptr;
};

class TPen : public TGraphicsObject {
  DECLARE_CLASS(TPen, TGraphicsObject)
public:
  TPen() = default;
  ~TPen() override;
  void Assign(TPersistent* Source) override;

  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  Integer Width() const { return FWidth; }
  void SetWidth(Integer Value);
  TPenStyle Style() const { return FStyle; }
  void SetStyle(TPenStyle Value);
  TPenMode Mode() const { return FMode; }
  void SetMode(TPenMode Value);
  HPEN Handle();

protected:
  void Changed() override;

private:
  TColor FColor = clBlack;
  Integer FWidth = 1;
  TPenStyle FStyle = psSolid;
  TPenMode FMode = pmCopy;
  HPEN FHandle = nullptr;
};

class TBrush : public TGraphicsObject {
  DECLARE_CLASS(TBrush, TGraphicsObject)
public:
  TBrush() = default;
  ~TBrush() override;
  void Assign(TPersistent* Source) override;

  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  TBrushStyle Style() const { return FStyle; }
  void SetStyle(TBrushStyle Value);
  HBRUSH Handle();

protected:
  void Changed() override;

private:
  TColor FColor = clWhite;
  TBrushStyle FStyle = bsSolid;
  HBRUSH FHandle = nullptr;
};

// ---- canvas -----------------------------------------------------------------------------
class TGraphic;

enum TCanvasState : Byte { csHandleValid, csFontValid, csPenValid, csBrushValid };
using TCanvasStates = TSetOf<TCanvasState>;

// Draws with its Font, Pen and Brush on a device context (Handle). Each drawing call first
// selects into the context what it needs of the three; changing one of them deselects it,
// so the next call selects it anew. Selecting the brush also sets the context's background:
// a solid brush makes it opaque in the brush colour, another style transparent. Reading
// Handle selects all three, so calls made straight on the context draw with them too.
class TCanvas : public TPersistent {
  DECLARE_CLASS(TCanvas, TPersistent)
public:
  TCanvas();
  ~TCanvas() override;

  // The context. Reading it makes one through CreateHandle when there is none (raising
  // EInvalidOperation "Canvas does not allow drawing" if that yields none either).
  HDC Handle();
  // Binds the canvas to a context it does not own (nil unbinds it).
  void SetHandle(HDC Value);
  bool HandleAllocated() const { return FHandle != nullptr; }
  // Deselects font, pen and brush, so the next call selects them anew.
  void Refresh();

  TFont* Font() const { return FFont.get(); }
  void SetFont(TFont* Value) { FFont->Assign(Value); }
  TPen* Pen() const { return FPen.get(); }
  void SetPen(TPen* Value) { FPen->Assign(Value); }
  TBrush* Brush() const { return FBrush.get(); }
  void SetBrush(TBrush* Value) { FBrush->Assign(Value); }
  TPoint PenPos();
  void SetPenPos(const TPoint& Value) { MoveTo(Value.X, Value.Y); }
  TRect ClipRect();

  void FillRect(const TRect& Rect);
  void MoveTo(Integer X, Integer Y);
  void LineTo(Integer X, Integer Y);
  // Draws at (X, Y), top left of the text cell, and moves the pen position past the text.
  void TextOut(Integer X, Integer Y, const String& Text);
  // Text clipped to Rect, the rectangle filled with the brush first when it is solid.
  void TextRect(const TRect& Rect, Integer X, Integer Y, const String& Text);
  TSize TextExtent(const String& Text);
  Integer TextWidth(const String& Text) { return TextExtent(Text).cx; }
  Integer TextHeight(const String& Text) { return TextExtent(Text).cy; }
  void DrawFocusRect(const TRect& Rect);
  TColor Pixels(Integer X, Integer Y);
  void SetPixels(Integer X, Integer Y, TColor Value);
  // The graphic at its own size with its top left at (X, Y); StretchDraw fills Rect with it.
  void Draw(Integer X, Integer Y, TGraphic* Graphic);
  void StretchDraw(const TRect& Rect, TGraphic* Graphic);

  TNotifyEvent OnChange() const { return FOnChange; }
  void SetOnChange(TNotifyEvent Value) { FOnChange = Value; }
  TNotifyEvent OnChanging() const { return FOnChanging; }
  void SetOnChanging(TNotifyEvent Value) { FOnChanging = Value; }

protected:
  virtual void CreateHandle() {}
  void RequiredState(TCanvasStates ReqState);
  virtual void Changing();
  virtual void Changed();
  TCanvasStates State() const { return FState; }

private:
  void FontChanged(TObject* Sender);
  void PenChanged(TObject* Sender);
  void BrushChanged(TObject* Sender);
  void DeselectHandles();

  HDC FHandle = nullptr;
  TCanvasStates FState;
  std::unique_ptr<TFont> FFont;
  std::unique_ptr<TPen> FPen;
  std::unique_ptr<TBrush> FBrush;
  TNotifyEvent FOnChange;
  TNotifyEvent FOnChanging;
};

#include "vcl/Picture.h"
