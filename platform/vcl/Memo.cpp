// The memo: lines over the edit's text, word wrap, the vertical scroll bar and the keys
// that move between lines.
#include <algorithm>

#include "vcl/Edit.h"
#include "vcl/gfx/Painter.h"

// ---- lines --------------------------------------------------------------------------------

DEFINE_CLASS(TMemoStrings) {}

// Presents the edit's single text string as lines, in two different ways. TMemoStrings cuts it at
// line breaks only and, for a change, splits the whole text, edits the pieces and writes the
// joined result back. Layout also applies word wrap, and its display lines are what the caret,
// paging, top line and scroll bar count, so the two line numbers differ once a paragraph wraps.
// Neither result is stored: both are worked out again from the current text, width and font.
// Whatever alters the layout must therefore happen before CaretMoved, which brings the top line
// back in step.
std::vector<String> TMemoStrings::Split() const {
  std::vector<String> out;
  const String t = FMemo->Text();
  if (t.empty()) return out;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= t.size(); ++i) {
    if (i == t.size()) {
      out.push_back(t.substr(start));
      break;
    }
    if (t[i] == '\r' || t[i] == '\n') {
      out.push_back(t.substr(start, i - start));
      if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n') ++i;
      start = i + 1;
      // A break at the very end makes no empty last line.
      if (start == t.size()) break;
    }
  }
  return out;
}

// Breaks go between lines, not after the last. Editing any line thus rewrites lone CR or LF breaks
// as CR LF and drops a break at the very end of the text.
void TMemoStrings::Join(const std::vector<String>& Lines) {
  String t;
  for (std::size_t i = 0; i < Lines.size(); ++i) {
    if (i) t += "\r\n";
    t += Lines[i];
  }
  FMemo->SetTextProp(t);
}

// Splits the whole text on each call, as Get does, so code that needs several lines should call
// Split once and keep the result.
int TMemoStrings::Count() const { return static_cast<int>(Split().size()); }

String TMemoStrings::Get(int Index) const {
  const auto l = Split();
  if (Index < 0 || Index >= static_cast<int>(l.size()))
    throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  return l[static_cast<std::size_t>(Index)];
}

void TMemoStrings::Put(int Index, const String& S) {
  auto l = Split();
  if (Index < 0 || Index >= static_cast<int>(l.size()))
    throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  l[static_cast<std::size_t>(Index)] = S;
  Join(l);
}

void TMemoStrings::Insert(int Index, const String& S) {
  auto l = Split();
  // An index equal to the line count appends. An empty memo has no lines, so 0 is then the only
  // valid index.
  if (Index < 0 || Index > static_cast<int>(l.size()))
    throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  l.insert(l.begin() + Index, S);
  Join(l);
}

void TMemoStrings::Delete(int Index) {
  auto l = Split();
  if (Index < 0 || Index >= static_cast<int>(l.size()))
    throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  l.erase(l.begin() + Index);
  Join(l);
}

void TMemoStrings::Clear() { FMemo->SetTextProp(""); }

// ---- the memo -----------------------------------------------------------------------------

DEFINE_CLASS(TCustomMemo) {}

// By the usual streaming convention a value equal to its default is not written, so the defaults
// here have to match what a newly constructed memo holds.
DEFINE_CLASS(TMemo) {
  Def.Property("Align", &TMemo::Align, &TMemo::SetAlign).Default(alNone);
  Def.Property("BorderStyle", &TMemo::BorderStyle, &TMemo::SetBorderStyle).Default(bsSingle);
  Def.Property("Color", &TMemo::Color, &TMemo::SetColor)
      .Type(TypeInfo_TColor())
      .Default(clWindow)
      .Stored(&TMemo::IsColorStored);
  Def.Property("Enabled", &TMemo::Enabled, &TMemo::SetEnabled).Default(true);
  Def.Property("Font", &TMemo::Font, &TMemo::SetFont).Stored(&TMemo::IsFontStored);
  Def.Property("Lines", &TMemo::Lines, &TMemo::SetLines);
  Def.Property("MaxLength", &TMemo::MaxLength, &TMemo::SetMaxLength).Default(0);
  Def.Property("ParentColor", &TMemo::ParentColor, &TMemo::SetParentColor).Default(false);
  Def.Property("ParentFont", &TMemo::ParentFont, &TMemo::SetParentFont).Default(true);
  Def.Property("PopupMenu", &TMemo::PopupMenu, &TMemo::SetPopupMenu);
  Def.Property("ReadOnly", &TMemo::ReadOnly, &TMemo::SetReadOnly).Default(false);
  Def.Property("ScrollBars", &TMemo::ScrollBars, &TMemo::SetScrollBars).Default(ssNone);
  Def.Property("TabOrder", &TMemo::TabOrder, &TMemo::SetTabOrder).Default(-1);
  Def.Property("TabStop", &TMemo::TabStop, &TMemo::SetTabStop).Default(true);
  Def.Property("Visible", &TMemo::Visible, &TMemo::SetVisible).Default(true);
  Def.Property("WantReturns", &TMemo::WantReturns, &TMemo::SetWantReturns).Default(true);
  Def.Property("WantTabs", &TMemo::WantTabs, &TMemo::SetWantTabs).Default(false);
  Def.Property("WordWrap", &TMemo::WordWrap, &TMemo::SetWordWrap).Default(true);
  Def.Property("OnChange", &TMemo::OnChange, &TMemo::SetOnChange);
  Def.Property("OnClick", &TMemo::OnClick, &TMemo::SetOnClick);
  Def.Property("OnEnter", &TMemo::OnEnter, &TMemo::SetOnEnter);
  Def.Property("OnExit", &TMemo::OnExit, &TMemo::SetOnExit);
  Def.Property("OnKeyDown", &TMemo::OnKeyDown, &TMemo::SetOnKeyDown);
  Def.Property("OnKeyPress", &TMemo::OnKeyPress, &TMemo::SetOnKeyPress);
}

// The memo owns FLines for its whole life; the adapter holds no text itself, only the way back to
// this memo.
TCustomMemo::TCustomMemo(TComponent* AOwner) : TCustomEdit(AOwner), FLines(new TMemoStrings(this)) {
  FWidth = 185;
  FHeight = 89;
  SetAutoSelect(false);
}

TCustomMemo::~TCustomMemo() { delete FLines; }

// Copies the strings into the memo's own adapter, so the caller keeps Value and the Lines pointer
// does not change. Null is ignored.
void TCustomMemo::SetLines(TStrings* Value) {
  if (Value) FLines->Assign(Value);
}

void TCustomMemo::SetWordWrap(bool Value) {
  if (FWordWrap == Value) return;
  FWordWrap = Value;
  // Must follow the flag change: Layout reads FWordWrap, and the old top line counted lines of the
  // previous layout.
  CaretMoved();
  Invalidate();
}

void TCustomMemo::SetScrollBars(TScrollStyle Value) {
  if (FScrollBars == Value) return;
  FScrollBars = Value;
  InsetChanged();
}

TRect TCustomMemo::NonClientInset() const {
  TRect r = TCustomEdit::NonClientInset();
  // The bar's strip comes out of the client area, so showing it also narrows the width that Layout
  // wraps to. PaintNonClient and NonClientMouse place the bar by the same size.
  if (FScrollBars == ssVertical || FScrollBars == ssBoth) r.Right += vcl::look::kScrollBarSize;
  return r;
}

LRESULT TCustomMemo::DialogCode() const {
  LRESULT c = DLGC_WANTARROWS | DLGC_WANTCHARS;
  // Asking for all keys lets Enter reach the memo instead of the dialog's default button. Tab is
  // requested separately and otherwise moves the focus.
  if (FWantReturns) c |= DLGC_WANTALLKEYS;
  if (FWantTabs) c |= DLGC_WANTTAB;
  return c;
}

// Lines end at line breaks (the break belongs to its line); with word wrap a line also
// ends after the last blank that still fits the client width, or, for a word wider than
// the width, after the last character that fits.
std::vector<TCustomEdit::TLine> TCustomMemo::Layout() const {
  // The resulting ranges are offsets into this text and cover it without gaps or overlaps. There
  // is at least one line, {0, 0} for empty text, and MemoKey relies on that when it clamps to the
  // last line.
  const String t = Text();
  const int width = ClientWidth() - 2;
  std::vector<TLine> out;
  int start = 0;
  const int n = static_cast<int>(t.size());
  while (true) {
    int end = start;
    while (end < n && t[static_cast<std::size_t>(end)] != '\r' && t[static_cast<std::size_t>(end)] != '\n') ++end;
    // [start, end) is one paragraph; break it into lines.
    int ls = start;
    // Wraps while the rest of the paragraph is too wide. With no usable width the paragraph stays
    // whole.
    while (FWordWrap && width > 0 && ls < end &&
           TextWidthOf(std::string_view(t).substr(static_cast<std::size_t>(ls),
                                                  static_cast<std::size_t>(end - ls))) > width) {
      int fit = ls, lastBlank = -1;
      // Measures ever longer prefixes: fit ends as the last end position that still fits,
      // lastBlank as the position just after the last space within it.
      for (int p = ls + 1; p <= end; ++p) {
        if (TextWidthOf(std::string_view(t).substr(static_cast<std::size_t>(ls),
                                                   static_cast<std::size_t>(p - ls))) > width)
          break;
        fit = p;
        if (t[static_cast<std::size_t>(p) - 1] == ' ') lastBlank = p;
      }
      // If eight equal-width characters fit, "hello world" has fit 8 and lastBlank 6, giving lines
      // {0, 6} and {6, 5}. Without a blank the cut is at fit. The minimum of ls + 1 keeps the loop
      // advancing when not even one character fits.
      int brk = lastBlank > ls ? lastBlank : std::max(fit, ls + 1);
      // Blanks after the break stay on this line.
      while (brk < end && t[static_cast<std::size_t>(brk)] == ' ') ++brk;
      out.push_back(TLine{ls, brk - ls});
      ls = brk;
    }
    int lineEnd = end;
    // The paragraph's last line takes in its break, CR LF counting as one: "ab\r\ncd" gives {0, 4}
    // and {4, 2}.
    if (lineEnd < n && t[static_cast<std::size_t>(lineEnd)] == '\r') ++lineEnd;
    if (lineEnd < n && t[static_cast<std::size_t>(lineEnd)] == '\n') ++lineEnd;
    out.push_back(TLine{ls, lineEnd - ls});
    if (end >= n) break;
    start = lineEnd;
    if (start >= n) {
      // Text that ends in a break gets an empty last line, so the caret has a place after it.
      // TMemoStrings does not count that line.
      out.push_back(TLine{n, 0});
      break;
    }
  }
  return out;
}

std::vector<String> TCustomMemo::VisualLines() const {
  const String t = Text();
  std::vector<String> out;
  for (const TLine& l : Layout()) {
    String s = t.substr(static_cast<std::size_t>(l.Start), static_cast<std::size_t>(l.Length));
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    out.push_back(s);
  }
  return out;
}

// Counts whole lines only: a client height of 85 with 13-pixel lines gives 83 / 13 = 6. The
// minimum of 1 keeps paging moving in a very low memo.
int TCustomMemo::VisibleLineCount() const { return std::max(1, (ClientHeight() - 2) / LineHeight()); }

void TCustomMemo::CaretMoved() {
  const auto lines = Layout();
  const int li = LineOfPos(lines, FCaret);
  const int vis = VisibleLineCount();
  if (li < FTopLine) FTopLine = li;
  if (li >= FTopLine + vis) FTopLine = li - vis + 1;
  FScrollX = 0;
  // Wrapped lines need no sideways scrolling, so the offset stays 0; without wrap the inherited
  // code takes over from there.
  if (!WordWrap()) TCustomEdit::CaretMoved();
}

// Returns false for keys it does not handle. At the first or last line it still returns true, so
// the key counts as used although the caret stays.
bool TCustomMemo::MemoKey(WPARAM Key, bool Shift) {
  if (Key != VK_UP && Key != VK_DOWN && Key != VK_PRIOR && Key != VK_NEXT) return false;
  const auto lines = Layout();
  const int li = LineOfPos(lines, FCaret);
  // Taken before the top line changes. Only X is used later: the caret keeps its pixel column, not
  // its character index, from line to line.
  const TPoint p = PointFromPos(FCaret);
  int target = li;
  const int page = VisibleLineCount();
  if (Key == VK_UP) target = li - 1;
  if (Key == VK_DOWN) target = li + 1;
  if (Key == VK_PRIOR) target = li - page;
  if (Key == VK_NEXT) target = li + page;
  target = std::clamp(target, 0, static_cast<int>(lines.size()) - 1);
  if (target == li) return true;
  if (Key == VK_PRIOR || Key == VK_NEXT)
    FTopLine = std::clamp(FTopLine + (target - li), 0, static_cast<int>(lines.size()) - 1);
  const int y = 1 + (target - FTopLine) * LineHeight();
  MoveCaret(PosFromPoint(TPoint(p.X, y)), Shift);
  return true;
}

void TCustomMemo::PaintNonClient(HDC WindowDC) {
  TCustomEdit::PaintNonClient(WindowDC);
  if (FScrollBars == ssVertical || FScrollBars == ssBoth) {
    const int b = BorderStyle() == bsSingle ? 2 : 0;
    const RECT sb{Width() - b - vcl::look::kScrollBarSize, b, Width() - b, Height() - b};
    const int n = static_cast<int>(Layout().size());
    // The range ends at the last line's index, so 10 lines give 9. NonClientMouse passes the same
    // three values, and the two must agree for the thumb to track what is drawn.
    vcl::look::DrawVScrollBar(WindowDC, sb, vcl::look::ScrollState{FTopLine, VisibleLineCount(), n - 1});
  }
}

void TCustomMemo::DefaultHandler(TMessage& Message) {
  if (Message.Msg == WM_MOUSEWHEEL) {
    // The cast restores the sign, as HIWORD yields 65416 for a delta of -120. One notch moves
    // three lines, and a positive delta moves towards the start.
    SetTopLine(FTopLine - 3 * (static_cast<short>(HIWORD(Message.WParam)) / WHEEL_DELTA));
    return;
  }
  TCustomEdit::DefaultHandler(Message);
}

bool TCustomMemo::NonClientMouse(UINT Msg, const TPoint& P) {
  const bool bar = FScrollBars == ssVertical || FScrollBars == ssBoth;
  const int b = BorderStyle() == bsSingle ? 2 : 0;
  const RECT sb{Width() - b - vcl::look::kScrollBarSize, b, Width() - b, Height() - b};
  // The lines are laid out only for the bar's own messages, not for every move over the memo.
  const bool over = bar && P.X >= sb.left && P.X < sb.right && P.Y >= sb.top && P.Y < sb.bottom;
  // During a drag messages from outside the bar are handled too, so the thumb keeps following the
  // pointer when it slips off.
  if (!over && !FScrollTrack.Dragging()) return false;
  const vcl::look::ScrollState s{FTopLine, VisibleLineCount(), static_cast<int>(Layout().size()) - 1};
  int pos = FTopLine;
  bool repaint = false;
  // pos goes in as the current top line and comes back as the wanted one. A false result leaves
  // the message to the caller.
  if (!FScrollTrack.Mouse(Handle(), Msg, P.X, P.Y, sb, bar, s, pos, repaint)) return false;
  if (repaint) {
    SetTopLine(pos);
    Invalidate();
  }
  return true;
}
