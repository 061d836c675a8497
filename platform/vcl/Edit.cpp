// The single-line edit: text, caret, selection, keys, mouse and painting. The memo's own
// parts are in Memo.cpp.
#include "vcl/Edit.h"

#include <algorithm>
#include <cassert>

#include "vcl/Forms.h"
#include "vcl/gfx/Painter.h"

namespace {

// In UTF-8 every byte after the first of a character has the bits 10xxxxxx, so masking with 0xC0
// leaves 0x80 for exactly those bytes.
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
// Bytes from 0x80 up count as word characters, so a scan over words never stops inside a
// multi-byte character. The unsigned cast is needed because isalnum is undefined for negative
// values.
bool IsWordChar(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u >= 0x80 || std::isalnum(u) || c == '_';
}

// The next and previous caret positions: a line break (CR LF) and a multi-byte character
// count as one step.
int NextPos(const String& s, int p) {
  const int n = static_cast<int>(s.size());
  // At the end the result is n again, not something past it, so a loop that steps with NextPos
  // needs its own stop.
  if (p >= n) return n;
  // In "a\r\nb" position 1 steps to 3. A CR or LF standing alone is an ordinary one-byte step.
  if (s[static_cast<std::size_t>(p)] == '\r' && p + 1 < n && s[static_cast<std::size_t>(p) + 1] == '\n')
    return p + 2;
  ++p;
  while (p < n && IsContinuation(s[static_cast<std::size_t>(p)])) ++p;
  return p;
}
int PrevPos(const String& s, int p) {
  if (p <= 0) return 0;
  if (p >= 2 && s[static_cast<std::size_t>(p) - 1] == '\n' && s[static_cast<std::size_t>(p) - 2] == '\r')
    return p - 2;
  // Steps back at least one byte, then over continuation bytes to the lead byte, so the result is
  // the start of a character.
  --p;
  while (p > 0 && IsContinuation(s[static_cast<std::size_t>(p)])) --p;
  return p;
}

}  // namespace

DEFINE_CLASS(TCustomEdit) {}

// The defaults repeat what the constructor and the field initialisers set, for example clWindow,
// bsSingle and a TabStop of true. Change both places together. Color and Font also name a function
// that decides whether they are stored.
DEFINE_CLASS(TEdit) {
  Def.Property("Align", &TEdit::Align, &TEdit::SetAlign).Default(alNone);
  Def.Property("AutoSelect", &TEdit::AutoSelect, &TEdit::SetAutoSelect).Default(true);
  Def.Property("BorderStyle", &TEdit::BorderStyle, &TEdit::SetBorderStyle).Default(bsSingle);
  Def.Property("CharCase", &TEdit::CharCase, &TEdit::SetCharCase).Default(ecNormal);
  Def.Property("Color", &TEdit::Color, &TEdit::SetColor)
      .Type(TypeInfo_TColor())
      .Default(clWindow)
      .Stored(&TEdit::IsColorStored);
  Def.Property("Cursor", &TEdit::Cursor, &TEdit::SetCursor).Type(TypeInfo_TCursor()).Default(crDefault);
  Def.Property("Enabled", &TEdit::Enabled, &TEdit::SetEnabled).Default(true);
  Def.Property("Font", &TEdit::Font, &TEdit::SetFont).Stored(&TEdit::IsFontStored);
  Def.Property("HideSelection", &TEdit::HideSelection, &TEdit::SetHideSelection).Default(true);
  Def.Property("Hint", &TEdit::Hint, &TEdit::SetHint);
  Def.Property("MaxLength", &TEdit::MaxLength, &TEdit::SetMaxLength).Default(0);
  Def.Property("ParentColor", &TEdit::ParentColor, &TEdit::SetParentColor).Default(false);
  Def.Property("ParentFont", &TEdit::ParentFont, &TEdit::SetParentFont).Default(true);
  Def.Property("PopupMenu", &TEdit::PopupMenu, &TEdit::SetPopupMenu);
  Def.Property("ReadOnly", &TEdit::ReadOnly, &TEdit::SetReadOnly).Default(false);
  Def.Property("ShowHint", &TEdit::ShowHint, &TEdit::SetShowHint).Default(false);
  Def.Property("TabOrder", &TEdit::TabOrder, &TEdit::SetTabOrder).Default(-1);
  Def.Property("TabStop", &TEdit::TabStop, &TEdit::SetTabStop).Default(true);
  Def.Property("Text", &TEdit::Text, &TEdit::SetTextProp);
  Def.Property("Visible", &TEdit::Visible, &TEdit::SetVisible).Default(true);
  Def.Property("OnChange", &TEdit::OnChange, &TEdit::SetOnChange);
  Def.Property("OnClick", &TEdit::OnClick, &TEdit::SetOnClick);
  Def.Property("OnDblClick", &TEdit::OnDblClick, &TEdit::SetOnDblClick);
  Def.Property("OnEnter", &TEdit::OnEnter, &TEdit::SetOnEnter);
  Def.Property("OnExit", &TEdit::OnExit, &TEdit::SetOnExit);
  Def.Property("OnKeyDown", &TEdit::OnKeyDown, &TEdit::SetOnKeyDown);
  Def.Property("OnKeyPress", &TEdit::OnKeyPress, &TEdit::SetOnKeyPress);
  Def.Property("OnKeyUp", &TEdit::OnKeyUp, &TEdit::SetOnKeyUp);
  Def.Property("OnMouseDown", &TEdit::OnMouseDown, &TEdit::SetOnMouseDown);
  Def.Property("OnMouseMove", &TEdit::OnMouseMove, &TEdit::SetOnMouseMove);
  Def.Property("OnMouseUp", &TEdit::OnMouseUp, &TEdit::SetOnMouseUp);
}

TCustomEdit::TCustomEdit(TComponent* AOwner)
    : TWinControl(AOwner), FMeasure(std::make_unique<TControlCanvas>(nullptr)) {
  FWidth = 121;
  FHeight = 21;
  FTabStop = true;
  SetColor(clWindow);
  SetParentColor(false);
  SetControlStyle(ControlStyle() - TControlStyle{csSetCaption});
  // The first copy of the font. Later changes arrive through FontChanged.
  FMeasure->Font()->Assign(Font());
}

// FScrollX is in pixels, so the scroll position has to be checked again once the glyph widths have
// changed.
void TCustomEdit::FontChanged() {
  // The measuring canvas follows the font, so layout never has to copy it.
  FMeasure->Font()->Assign(Font());
  TWinControl::FontChanged();
  CaretMoved();
}

// Leaves two pixels on each side for the edge drawn by PaintNonClient. Both test the same border
// style and must keep agreeing.
TRect TCustomEdit::NonClientInset() const {
  const int b = FBorderStyle == bsSingle ? 2 : 0;
  return TRect(b, b, b, b);
}

void TCustomEdit::SetBorderStyle(TBorderStyle Value) {
  if (FBorderStyle == Value) return;
  FBorderStyle = Value;
  InsetChanged();
}

void TCustomEdit::BoundsChanged() {
  TWinControl::BoundsChanged();
  CaretMoved();
}

// ---- caret and selection ------------------------------------------------------------------

Integer TCustomEdit::SelStart() const { return std::min(FAnchor, FCaret); }
// The anchor is the fixed end and the caret the moving one, and either may come first: anchor 7
// and caret 3 give SelStart 3 and SelLength 4. Positions and lengths count bytes of the text, not
// characters.
Integer TCustomEdit::SelLength() const { return std::abs(FCaret - FAnchor); }

String TCustomEdit::SelText() const {
  const String t = Text();
  // substr throws when the start lies past the end, so every change of the text must leave FAnchor
  // and FCaret inside it.
  return t.substr(static_cast<std::size_t>(SelStart()), static_cast<std::size_t>(SelLength()));
}

// Collapses the selection, so a caller that wants a range sets SelStart first and SelLength after
// it.
void TCustomEdit::SetSelStart(Integer Value) {
  const int n = static_cast<int>(Text().size());
  FAnchor = FCaret = std::clamp(Value, 0, n);
  CaretMoved();
  Invalidate();
}

// Keeps the start and moves the caret. A negative Value puts the caret before the anchor: start 5
// with -2 selects from 3 to 5.
void TCustomEdit::SetSelLength(Integer Value) {
  const int n = static_cast<int>(Text().size());
  const int start = SelStart();
  FAnchor = start;
  FCaret = std::clamp(start + Value, 0, n);
  CaretMoved();
  Invalidate();
}

void TCustomEdit::SelectAll() {
  FAnchor = 0;
  FCaret = static_cast<int>(Text().size());
  CaretMoved();
  Invalidate();
}

void TCustomEdit::SetSelText(const String& Value) { ReplaceRange(SelStart(), SelStart() + SelLength(), Value); }

// Typing, deleting and SetSelText all end here. In "hello", replacing 1 to 3 with "a" gives "halo"
// with the caret at 2. The text is not compared with the old one, so OnChange fires even when
// nothing differs.
void TCustomEdit::ReplaceRange(int From, int To, const String& S) {
  String t = Text();
  const int n = static_cast<int>(t.size());
  From = std::clamp(From, 0, n);
  // Clamped against the corrected From, so a reversed range becomes an empty one and S is simply
  // inserted.
  To = std::clamp(To, From, n);
  t.replace(static_cast<std::size_t>(From), static_cast<std::size_t>(To - From), S);
  FAnchor = FCaret = From + static_cast<int>(S.size());
  // Calls the base directly, because this class's own SetText would send the caret and the scroll
  // position back to 0.
  TControl::SetText(t);
  CaretMoved();
  Change();
}

// Keys and mouse move the caret through here. With Extend the anchor stays and the selection grows
// or shrinks; without it the selection collapses at the new position.
void TCustomEdit::MoveCaret(int Pos, bool Extend) {
  FCaret = std::clamp(Pos, 0, static_cast<int>(Text().size()));
  if (!Extend) FAnchor = FCaret;
  CaretMoved();
  Invalidate();
}

void TCustomEdit::SetText(const String& Value) {
  // Setting the same text again keeps caret, selection and scroll position and fires no OnChange.
  if (Value == Text()) return;
  TControl::SetText(Value);
  FAnchor = FCaret = 0;
  FScrollX = 0;
  FTopLine = 0;
  CaretMoved();
  Change();
}

void TCustomEdit::Change() {
  // Set before the event, so a handler that calls SetModified(false) has the last word.
  FModified = true;
  if (FOnChange) FOnChange(this);
}

// ---- layout and measuring -----------------------------------------------------------------

std::vector<TCustomEdit::TLine> TCustomEdit::Layout() const { return {TLine{0, static_cast<int>(Text().size())}}; }

int TCustomEdit::LineOfPos(const std::vector<TLine>& Lines, int Pos) const {
  assert(!Lines.empty());  // a layout holds a line even for an empty text; callers index it
  for (int i = static_cast<int>(Lines.size()) - 1; i >= 0; --i)
    if (Pos >= Lines[static_cast<std::size_t>(i)].Start) return i;
  return 0;
}

int TCustomEdit::TextWidthOf(std::string_view S) const {
  if (S.empty()) return 0;
  return FMeasure->TextWidth(String(S));
}

int TCustomEdit::LineHeight() const {
  const int h = FMeasure->TextHeight("Wg");
  // PosFromPoint divides by this height, so it must never be 0.
  return h > 0 ? h : 13;
}

TPoint TCustomEdit::PointFromPos(int Pos) const {
  const String t = Text();
  const auto lines = Layout();
  const int li = LineOfPos(lines, Pos);
  const TLine& l = lines[static_cast<std::size_t>(li)];
  const int x = 1 +
                TextWidthOf(std::string_view(t).substr(static_cast<std::size_t>(l.Start),
                                                       static_cast<std::size_t>(Pos - l.Start))) -
                FScrollX;
  return TPoint(x, 1 + (li - FTopLine) * LineHeight());
}

int TCustomEdit::PosFromPoint(const TPoint& P) const {
  const String t = Text();
  const auto lines = Layout();
  // Integer division rounds toward zero, so a point just above the text would still give the top
  // line. The explicit -1 selects the line above instead, and the clamp keeps it within the
  // layout.
  int li = FTopLine + (P.Y - 1 < 0 ? -1 : (P.Y - 1) / LineHeight());
  li = std::clamp(li, 0, static_cast<int>(lines.size()) - 1);
  const TLine& l = lines[static_cast<std::size_t>(li)];
  const int x = P.X - 1 + FScrollX;
  int end = l.Start + l.Length;
  // A wrapped line's last position belongs to the next line, except on the last line.
  int best = l.Start, bestDist = std::abs(x);
  // Measures the text from the line start to each caret position and keeps the nearest. With
  // widths 0, 6 and 12, an x of 8 has distances 8, 2 and 4, so the position at 6 wins.
  for (int p = NextPos(t, l.Start); p <= end; p = NextPos(t, p)) {
    const int w = TextWidthOf(
        std::string_view(t).substr(static_cast<std::size_t>(l.Start), static_cast<std::size_t>(p - l.Start)));
    const int d = std::abs(x - w);
    if (d < bestDist) {
      best = p;
      bestDist = d;
    }
    // Later positions lie further right and can't be nearer. The test follows the comparison so
    // that the first position beyond x still competes.
    if (w > x) break;
    // At the end of the text NextPos returns the same position again, and the loop condition alone
    // would never become false.
    if (p >= end) break;
  }
  return best;
}

void TCustomEdit::CaretMoved() {
  // Keep the caret inside the visible width of a single line.
  const int cw = ClientWidth() - 2;
  // With no usable width there is nothing to scroll into, so FScrollX stays as it is.
  if (cw <= 0) return;
  const String t = Text();
  const int x = TextWidthOf(std::string_view(t).substr(0, static_cast<std::size_t>(FCaret)));
  // Past the right edge the text scrolls just enough: a width of 100 and x 150 give a scroll of
  // 50.
  if (x - FScrollX > cw) FScrollX = x - cw;
  // Past the left edge it scrolls further, to show a third of the width before the caret: from
  // scroll 50 with width 100, x 40 gives 40 - 33 = 7.
  if (x - FScrollX < 0) FScrollX = std::max(0, x - cw / 3);
}

void TCustomEdit::SetTopLine(int Value) {
  const int n = static_cast<int>(Layout().size());
  // The last line may become the top one. A single-line edit has one line, so its top line stays
  // 0.
  Value = std::clamp(Value, 0, std::max(0, n - 1));
  if (Value == FTopLine) return;
  FTopLine = Value;
  Invalidate();
}

// Skips separators to the left, then the word before them. In "foo, bar" position 8 goes to 5, and
// 5 goes to 0.
int TCustomEdit::WordStart(int Pos) const {
  const String t = Text();
  while (Pos > 0 && !IsWordChar(t[static_cast<std::size_t>(Pos) - 1])) --Pos;
  while (Pos > 0 && IsWordChar(t[static_cast<std::size_t>(Pos) - 1])) --Pos;
  return Pos;
}

// Skips the rest of the word and the spaces after it, so in "foo bar" position 1 goes to 4, the
// start of the next word.
int TCustomEdit::WordEnd(int Pos) const {
  const String t = Text();
  const int n = static_cast<int>(t.size());
  while (Pos < n && IsWordChar(t[static_cast<std::size_t>(Pos)])) ++Pos;
  while (Pos < n && t[static_cast<std::size_t>(Pos)] == ' ') ++Pos;
  return Pos;
}

// ---- keys, characters and the mouse -------------------------------------------------------

void TCustomEdit::TypeChar(char C) {
  if (FReadOnly) return;
  if (FCharCase == ecUpperCase) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
  if (FCharCase == ecLowerCase) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  // The selection is about to be replaced, so its bytes don't count: with a limit of 5, "hello"
  // with two bytes selected still takes a character. A limit of 0 means none. Only typing is
  // checked; SetText and SetSelText are not.
  if (FMaxLength > 0 && static_cast<int>(Text().size()) - SelLength() >= FMaxLength) return;
  SetSelText(String(1, C));
}

void TCustomEdit::DoEnter() {
  // Arriving by the keyboard (or by a program) selects the whole text of a single line.
  if (FAutoSelect && !MultiLine() && !FPressFocused) SelectAll();
  // Needed even without SelectAll, since the caret and a hidden selection are painted only with
  // the focus.
  Invalidate();
  TWinControl::DoEnter();
}

void TCustomEdit::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // If the base gives this control the focus during the press, DoEnter sees the flag and
      // leaves the selection to the click.
      FPressFocused = true;
      try {
        TWinControl::Dispatch(Message);
      } catch (...) {
        // A flag left standing would stop later arrivals by keyboard from selecting the text.
        FPressFocused = false;
        throw;
      }
      FPressFocused = false;
      return;
    case WM_KILLFOCUS:
      Invalidate();
      TWinControl::Dispatch(Message);
      return;
    default: TWinControl::Dispatch(Message);
  }
}

void TCustomEdit::DefaultHandler(TMessage& Message) {
  const String t = Text();
  switch (Message.Msg) {
    case WM_KEYDOWN: {
      const bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
      // The memo gets the key first; true means it is dealt with.
      if (MemoKey(Message.WParam, shift)) return;
      const auto lines = Layout();
      const TLine& l = lines[static_cast<std::size_t>(LineOfPos(lines, FCaret))];
      switch (Message.WParam) {
        case VK_LEFT:
          // Without Shift a selection collapses to its near edge instead of moving a step:
          // selected 2 to 6, Left goes to 2 and Right to 6.
          if (SelLength() && !shift)
            MoveCaret(SelStart(), false);
          else
            MoveCaret(ctrl ? WordStart(FCaret) : PrevPos(t, FCaret), shift);
          return;
        case VK_RIGHT:
          if (SelLength() && !shift)
            MoveCaret(SelStart() + SelLength(), false);
          else
            MoveCaret(ctrl ? WordEnd(FCaret) : NextPos(t, FCaret), shift);
          return;
        case VK_HOME: MoveCaret(ctrl ? 0 : l.Start, shift); return;
        case VK_END: {
          int e = l.Start + l.Length;
          if (ctrl) e = static_cast<int>(t.size());
          MoveCaret(e, shift);
          return;
        }
        case VK_DELETE:
          // ClearSelection and ReplaceRange don't look at ReadOnly, so it is tested here and for
          // Backspace.
          if (FReadOnly) return;
          if (SelLength())
            ClearSelection();
          else if (FCaret < static_cast<int>(t.size()))
            ReplaceRange(FCaret, NextPos(t, FCaret), "");
          return;
        default: break;
      }
      break;
    }
    case WM_CHAR: {
      const char c = static_cast<char>(Message.WParam);
      if (c == '\b') {
        if (FReadOnly) return;
        if (SelLength())
          ClearSelection();
        else if (FCaret > 0)
          ReplaceRange(PrevPos(t, FCaret), FCaret, "");
        return;
      }
      if (c == '\r') {
        // Only a memo that wants Return takes it, as a new line.
        if (MultiLine() && (DialogCode() & DLGC_WANTALLKEYS) && !FReadOnly) SetSelText("\r\n");
        return;
      }
      if (c == '\t') {
        if (MultiLine() && (DialogCode() & DLGC_WANTTAB)) TypeChar('\t');
        return;
      }
      if (c == 1) {  // Ctrl+A
        SelectAll();
        return;
      }
      // The cast lets the bytes of multi-byte characters through, which would be negative where
      // char is signed. Other control characters are dropped.
      if (static_cast<unsigned char>(c) >= 32 && c != 127) TypeChar(c);
      return;
    }
    case WM_LBUTTONDOWN: {
      const TPoint p(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
      MoveCaret(PosFromPoint(p), (Message.WParam & MK_SHIFT) != 0);
      FMouseSelecting = true;
      return;
    }
    // Selects the word around the click by scanning both ways: in "foo bar" position 5 selects 4
    // to 7. Between two separators the selection is empty.
    case WM_LBUTTONDBLCLK: {
      const TPoint p(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
      const int pos = PosFromPoint(p);
      int s = pos, e = pos;
      while (s > 0 && IsWordChar(t[static_cast<std::size_t>(s) - 1])) --s;
      while (e < static_cast<int>(t.size()) && IsWordChar(t[static_cast<std::size_t>(e)])) ++e;
      FAnchor = s;
      MoveCaret(e, true);
      return;
    }
    case WM_MOUSEMOVE:
      // The button state is tested as well, so a release that never reached this control doesn't
      // leave the selection following the mouse.
      if (FMouseSelecting && (Message.WParam & MK_LBUTTON)) {
        const TPoint p(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
        MoveCaret(PosFromPoint(p), true);
      }
      return;
    case WM_LBUTTONUP: FMouseSelecting = false; return;
    default: break;
  }
  TWinControl::DefaultHandler(Message);
}

// ---- painting -----------------------------------------------------------------------------

void TCustomEdit::PaintNonClient(HDC WindowDC) {
  if (FBorderStyle == bsSingle)
    vcl::look::DrawEdge(WindowDC, RECT{0, 0, Width(), Height()}, vcl::look::Edge::Sunken);
}

void TCustomEdit::PaintWindow(HDC DC) {
  const String t = Text();
  const auto lines = Layout();
  const int lh = LineHeight();
  const bool focused = Focused();
  const bool showSel = SelLength() > 0 && (focused || !FHideSelection);
  const int s0 = SelStart(), s1 = SelStart() + SelLength();
  TCanvas c;
  c.SetHandle(DC);
  c.Font()->Assign(Font());
  if (!Enabled()) c.Font()->SetColor(clGrayText);
  SetBkMode(DC, TRANSPARENT);
  const int ch = ClientHeight();
  for (int li = FTopLine; li < static_cast<int>(lines.size()); ++li) {
    const int y = 1 + (li - FTopLine) * lh;
    // Only the top of a line is tested, so a line cut off at the bottom is still drawn.
    if (y >= ch) break;
    const TLine& l = lines[static_cast<std::size_t>(li)];
    // Line breaks are not drawn.
    int len = l.Length;
    while (len > 0 && (t[static_cast<std::size_t>(l.Start + len - 1)] == '\n' ||
                       t[static_cast<std::size_t>(l.Start + len - 1)] == '\r'))
      --len;
    const std::string_view line =
        std::string_view(t).substr(static_cast<std::size_t>(l.Start), static_cast<std::size_t>(len));
    int x = 1 - FScrollX;
    // Draws one piece and moves x past it, so calls must run from left to right. A selected piece
    // sets the font colour back for the next one.
    auto segment = [&](int from, int to, bool selected) {
      if (to <= from) return;
      const String part(line.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)));
      const int w = c.TextWidth(part);
      if (selected) {
        c.Brush()->SetColor(clHighlight);
        c.Brush()->SetStyle(bsSolid);
        c.FillRect(TRect(x, y, x + w, y + lh));
        c.Font()->SetColor(clHighlightText);
      }
      c.Brush()->SetStyle(bsClear);
      c.TextOut(x, y, part);
      if (selected) c.Font()->SetColor(Enabled() ? Font()->Color() : clGrayText);
      x += w;
    };
    // Cuts the selection to this line: start 10, length 5 and a selection from 12 to 20 give 2 and
    // 5. Without a visible selection both are len, and the first piece is the whole line.
    const int a = showSel ? std::clamp(s0 - l.Start, 0, len) : len;
    const int b = showSel ? std::clamp(s1 - l.Start, 0, len) : len;
    segment(0, a, false);
    segment(a, b, true);
    segment(b, len, false);
  }
  // The caret is a bar one pixel wide painted with the text, so moving it needs an Invalidate.
  if (focused && SelLength() == 0) {
    const TPoint p = PointFromPos(FCaret);
    HBRUSH br = CreateSolidBrush(ColorToRGB(Font()->Color()));
    RECT r{p.X, p.Y, p.X + 1, p.Y + lh};
    FillRect(DC, &r, br);
    DeleteObject(br);
  }
  // The DC belongs to the caller, so the canvas lets go of it before it is destroyed.
  c.SetHandle(nullptr);
}
