// Colours with their names, fonts, pens and brushes.
#include "vcl/Graphics.h"

#include <cstring>
#include <limits>

// ---- colours ----------------------------------------------------------------------------

namespace {

// Gives colours and character sets their names and keeps the drawing tools: font, pen and brush.
// Each tool stores plain properties and creates its GDI handle only when Handle is called. A
// setter that really changes something calls Changed, which drops the old handle and then notifies
// the owner through OnChange, so the next Handle call builds a fresh one. Assign copies all fields
// inside BeginChange and EndChange, so that the owner hears of one change instead of several.
constexpr TIdentMapEntry kColorNames[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"},
    {clSkyBlue, "clSkyBlue"},
    {clCream, "clCream"},
    {clMedGray, "clMedGray"},
    {clActiveBorder, "clActiveBorder"},
    {clActiveCaption, "clActiveCaption"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clBackground, "clBackground"},
    {clBtnFace, "clBtnFace"},
    {clBtnHighlight, "clBtnHighlight"},
    {clBtnShadow, "clBtnShadow"},
    {clBtnText, "clBtnText"},
    {clCaptionText, "clCaptionText"},
    {clDefault, "clDefault"},
    {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"},
    {clGrayText, "clGrayText"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clHotLight, "clHotLight"},
    {clInactiveBorder, "clInactiveBorder"},
    {clInactiveCaption, "clInactiveCaption"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clInfoBk, "clInfoBk"},
    {clInfoText, "clInfoText"},
    {clMenu, "clMenu"},
    {clMenuBar, "clMenuBar"},
    {clMenuHighlight, "clMenuHighlight"},
    {clMenuText, "clMenuText"},
    {clNone, "clNone"},
    {clScrollBar, "clScrollBar"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clWindowText, "clWindowText"},
};

// The numbers are the Windows character set values, which LogFont hands to GDI unchanged, so they
// cannot be renumbered.
constexpr TIdentMapEntry kCharsetNames[] = {
    {0, "ANSI_CHARSET"},      {1, "DEFAULT_CHARSET"},    {2, "SYMBOL_CHARSET"},
    {77, "MAC_CHARSET"},      {128, "SHIFTJIS_CHARSET"}, {129, "HANGEUL_CHARSET"},
    {130, "JOHAB_CHARSET"},   {134, "GB2312_CHARSET"},   {136, "CHINESEBIG5_CHARSET"},
    {161, "GREEK_CHARSET"},   {162, "TURKISH_CHARSET"},  {163, "VIETNAMESE_CHARSET"},
    {177, "HEBREW_CHARSET"},  {178, "ARABIC_CHARSET"},   {186, "BALTIC_CHARSET"},
    {204, "RUSSIAN_CHARSET"}, {222, "THAI_CHARSET"},     {238, "EASTEUROPE_CHARSET"},
    {255, "OEM_CHARSET"},
};

// The reader and writer find the names through the type of each property.
[[maybe_unused]] const bool kNamesRegistered = [] {
  // This runs during static initialisation. The type infos are local statics built on first call,
  // so they exist in time whatever order the program's files are initialised in.
  RegisterIntegerConsts(TypeInfo_TColor(), kColorNames);
  RegisterIntegerConsts(TypeInfo_TFontCharset(), kCharsetNames);
  return true;
}();

// Multiplies in 64 bits, so the product of two ints cannot overflow, and rounds to the nearest
// with halves away from zero. For -11, 72 and 96 the product is -792; (792 + 48) / 96 gives 8, and
// the differing signs make it -8.
int MulDiv(int a, int b, int c) {
  const long long p = static_cast<long long>(a) * b;
  const long long q = (p >= 0) == (c >= 0) ? (std::llabs(p) + std::llabs(c) / 2) / std::llabs(c)
                                           : -((std::llabs(p) + std::llabs(c) / 2) / std::llabs(c));
  return static_cast<int>(q);
}

}  // namespace

PTypeInfo TypeInfo_TColor() {
  static const TTypeInfo Info =
      TTypeInfo::MakeInteger("TColor", std::numeric_limits<Integer>::min(), std::numeric_limits<Integer>::max());
  return &Info;
}

PTypeInfo TypeInfo_TFontCharset() {
  static const TTypeInfo Info = TTypeInfo::MakeInteger("TFontCharset", 0, 255);
  return &Info;
}

COLORREF ColorToRGB(TColor Color) {
  // A negative value stands for a system colour, with its index in the low byte, and is looked up
  // at each call. Other values are already RGB.
  if (Color < 0) return GetSysColor(Color & 0xFF);
  return static_cast<COLORREF>(Color);
}

bool ColorToIdent(TColor Color, String& Ident) { return IntToIdent(Color, Ident, kColorNames); }
bool IdentToColor(std::string_view Ident, TColor& Color) { return IdentToInt(Ident, Color, kColorNames); }

String ColorToString(TColor Color) {
  String s;
  if (ColorToIdent(Color, s)) return s;
  // A colour without a name is written as eight hex digits, so 0x123456 becomes $00123456.
  return "$" + IntToHex(static_cast<std::uint32_t>(Color), 8);
}

TColor StringToColor(std::string_view S) {
  TColor c;
  // Names are tried first; other text must be a number, and StrToInt decides what happens to text
  // that is neither.
  if (IdentToColor(S, c)) return c;
  return StrToInt(S);
}

bool CharsetToIdent(Integer Charset, String& Ident) { return IntToIdent(Charset, Ident, kCharsetNames); }
bool IdentToCharset(std::string_view Ident, Integer& Charset) { return IdentToInt(Ident, Charset, kCharsetNames); }

// ---- TGraphicsObject --------------------------------------------------------------------

DEFINE_CLASS(TGraphicsObject) {}

void TGraphicsObject::Changed() {
  // While a change is open, the notification is only noted, however many times this is called;
  // EndChange sends it once.
  if (FChanging > 0) {
    FPending = true;
    return;
  }
  if (FOnChange) FOnChange(this);
}

void TGraphicsObject::EndChange() {
  // Only the outermost EndChange notifies, and only if something changed. The pending flag is
  // cleared before Changed, so a handler that opens a new change starts afresh.
  if (--FChanging > 0 || !FPending) return;
  FPending = false;
  Changed();
}

// ---- TFont ------------------------------------------------------------------------------

DEFINE_CLASS(TFont) {
  Def.Property("Charset", &TFont::FCharset, &TFont::SetCharset).Type(TypeInfo_TFontCharset());
  Def.Property("Color", &TFont::FColor, &TFont::SetColor).Type(TypeInfo_TColor());
  Def.Property("Height", &TFont::FHeight, &TFont::SetHeight);
  Def.Property("Name", &TFont::FName, &TFont::SetName);
  Def.Property("Pitch", &TFont::FPitch, &TFont::SetPitch).Default(fpDefault);
  // Size is calculated from Height and the resolution, so only Height needs saving.
  Def.Property("Size", &TFont::Size, &TFont::SetSize).Stored(false);
  Def.Property("Style", &TFont::FStyle, &TFont::SetStyle);
}

TFont::TFont() = default;

TFont::~TFont() {
  if (FHandle) DeleteObject(FHandle);
}

void TFont::Assign(TPersistent* Source) {
  if (auto* f = dynamic_cast<TFont*>(Source)) {
    // Assigning a font to itself would otherwise drop its handle and notify for nothing.
    if (f == this) return;
    BeginChange();
    FName = f->FName;
    FHeight = f->FHeight;
    FColor = f->FColor;
    FStyle = f->FStyle;
    FCharset = f->FCharset;
    FPitch = f->FPitch;
    // The resolution travels with the height, since the same height at another resolution would be
    // a different Size.
    FPixelsPerInch = f->FPixelsPerInch;
    // Called inside the open change, this drops the handle at once but leaves the notification to
    // EndChange. The source's handle is not copied, as each font deletes its own.
    Changed();
    EndChange();
    return;
  }
  inherited::Assign(Source);
}

void TFont::Changed() {
  // The handle describes the old properties, so it goes before the owner is told; a handler that
  // asks for Handle then gets the new font. Handles fetched earlier are invalid from here on.
  if (FHandle) {
    DeleteObject(FHandle);
    FHandle = nullptr;
  }
  inherited::Changed();
}

void TFont::SetName(const String& Value) {
  // An empty name is ignored and the current face stays.
  if (Value.empty() || Value == FName) return;
  FName = Value;
  Changed();
}

void TFont::SetHeight(Integer Value) {
  if (Value == FHeight) return;
  FHeight = Value;
  Changed();
}

// Heights are normally negative, which in GDI means the height of the characters without the
// leading. At 96 pixels per inch a height of -11 gives size 8.
Integer TFont::Size() const { return -MulDiv(FHeight, 72, FPixelsPerInch); }

// The reverse of Size: 8 points at 96 pixels per inch are 768 / 72, rounded to 11, and stored as
// -11. Rounding means that not every height survives a trip through Size.
void TFont::SetSize(Integer Value) { SetHeight(-MulDiv(Value, FPixelsPerInch, 72)); }

void TFont::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Changed();
}

void TFont::SetStyle(TFontStyles Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  Changed();
}

void TFont::SetCharset(TFontCharset Value) {
  if (Value == FCharset) return;
  FCharset = Value;
  Changed();
}

void TFont::SetPitch(TFontPitch Value) {
  if (Value == FPitch) return;
  FPitch = Value;
  Changed();
}

LOGFONTA TFont::LogFont() const {
  LOGFONTA lf;
  lf.lfHeight = FHeight;
  lf.lfWeight = FStyle.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = FStyle.Contains(fsItalic);
  lf.lfUnderline = FStyle.Contains(fsUnderline);
  lf.lfStrikeOut = FStyle.Contains(fsStrikeOut);
  lf.lfCharSet = FCharset;
  lf.lfPitchAndFamily = FPitch == fpFixed ? FIXED_PITCH : FPitch == fpVariable ? VARIABLE_PITCH : DEFAULT_PITCH;
  std::strncpy(lf.lfFaceName, FName.c_str(), LF_FACESIZE - 1);
  return lf;
}

HFONT TFont::Handle() {
  // The font is created on first use and then reused until Changed drops it. This object keeps
  // ownership, so callers must not delete the handle.
  if (!FHandle) {
    const LOGFONTA lf = LogFont();
    FHandle = CreateFontIndirectA(&lf);
  }
  return FHandle;
}

// ---- TPen -------------------------------------------------------------------------------

DEFINE_CLASS(TPen) {
  Def.Property("Color", &TPen::FColor, &TPen::SetColor).Type(TypeInfo_TColor()).Default(clBlack);
  Def.Property("Mode", &TPen::FMode, &TPen::SetMode).Default(pmCopy);
  Def.Property("Style", &TPen::FStyle, &TPen::SetStyle).Default(psSolid);
  Def.Property("Width", &TPen::FWidth, &TPen::SetWidth).Default(1);
}

TPen::~TPen() {
  if (FHandle) DeleteObject(FHandle);
}

void TPen::Assign(TPersistent* Source) {
  if (auto* p = dynamic_cast<TPen*>(Source)) {
    if (p == this) return;
    BeginChange();
    FColor = p->FColor;
    FWidth = p->FWidth;
    FStyle = p->FStyle;
    FMode = p->FMode;
    // As with the font, the handle goes now and the single notification follows in EndChange.
    Changed();
    EndChange();
    return;
  }
  inherited::Assign(Source);
}

void TPen::Changed() {
  if (FHandle) {
    DeleteObject(FHandle);
    FHandle = nullptr;
  }
  inherited::Changed();
}

void TPen::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Changed();
}

void TPen::SetWidth(Integer Value) {
  // A negative width is ignored, while zero is accepted and gives GDI's thinnest pen.
  if (Value < 0 || Value == FWidth) return;
  FWidth = Value;
  Changed();
}

void TPen::SetStyle(TPenStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  Changed();
}

void TPen::SetMode(TPenMode Value) {
  if (Value == FMode) return;
  FMode = Value;
  // Mode is not part of the GDI pen, but the owner must still hear of it, and the rebuilt handle
  // is the same kind of pen.
  Changed();
}

HPEN TPen::Handle() {
  // The style is passed as a number, so the order of TPenStyle has to match the PS_ constants. A
  // system colour is resolved here and stays fixed until the pen is rebuilt.
  if (!FHandle) FHandle = CreatePen(static_cast<int>(FStyle), FWidth, ColorToRGB(FColor));
  return FHandle;
}

// ---- TBrush -----------------------------------------------------------------------------

DEFINE_CLASS(TBrush) {
  Def.Property("Color", &TBrush::FColor, &TBrush::SetColor).Type(TypeInfo_TColor()).Default(clWhite);
  Def.Property("Style", &TBrush::FStyle, &TBrush::SetStyle).Default(bsSolid);
}

TBrush::~TBrush() {
  if (FHandle) DeleteObject(FHandle);
}

void TBrush::Assign(TPersistent* Source) {
  if (auto* b = dynamic_cast<TBrush*>(Source)) {
    if (b == this) return;
    BeginChange();
    FColor = b->FColor;
    FStyle = b->FStyle;
    Changed();
    EndChange();
    return;
  }
  inherited::Assign(Source);
}

void TBrush::Changed() {
  if (FHandle) {
    DeleteObject(FHandle);  // a stock brush is never deleted
    FHandle = nullptr;
  }
  inherited::Changed();
}

void TBrush::SetColor(TColor Value) {
  // An equal colour may be skipped only if the brush is not clear; otherwise setting the same
  // colour must still make it solid.
  if (Value == FColor && FStyle != bsClear) return;
  FColor = Value;
  if (FStyle == bsClear) FStyle = bsSolid;  // a colour makes a clear brush solid again
  Changed();
}

void TBrush::SetStyle(TBrushStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  Changed();
}

HBRUSH TBrush::Handle() {
  if (!FHandle) {
    switch (FStyle) {
      case bsSolid: FHandle = CreateSolidBrush(ColorToRGB(FColor)); break;
      // The null brush is a shared stock object that paints nothing, which lets what lies behind
      // show through.
      case bsClear: FHandle = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)); break;
      // Hatch styles count from bsHorizontal, which becomes 0, the value of HS_HORIZONTAL. The
      // styles after it must keep the order of the HS_ constants.
      default: FHandle = CreateHatchBrush(static_cast<int>(FStyle) - bsHorizontal, ColorToRGB(FColor)); break;
    }
  }
  return FHandle;
}
