// The list box.
//
// Sections: items - construction and properties - the window part (rows, heights, scrolling,
// selection, painting, keys, mouse) - the owner-draw dispatch.
#include "vcl/ListBox.h"

#include <algorithm>
#include <cassert>

#include "vcl/Forms.h"
#include "vcl/gfx/Painter.h"

// ---- items --------------------------------------------------------------------------------

DEFINE_CLASS(TListBoxStrings) {}

int TListBoxStrings::Count() const { return static_cast<int>(FListBox->FRows.size()); }

String TListBoxStrings::Get(int Index) const {
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  return FListBox->FRows[static_cast<std::size_t>(Index)].Text;
}

// Replaces the row by deleting it and inserting a new one at the same place, so an unselected list
// or a selection elsewhere comes out unchanged: with row 5 selected and Index 2, Delete moves the
// selection to 4 and the insertion moves it back to 5.
void TListBoxStrings::Put(int Index, const String& S) {
  // Fetched before the deletion, which drops the row's object with it; GetObject also rejects a
  // bad Index before anything changes.
  TObject* obj = GetObject(Index);
  const int sel = FListBox->FItemIndex;
  Delete(Index);
  InsertObject(Index, S, obj);
  // Deleting the selected row cleared the selection. SetItemIndex restores it without a Click.
  if (sel == Index) FListBox->SetItemIndex(sel);
}

TObject* TListBoxStrings::GetObject(int Index) const {
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  return FListBox->FRows[static_cast<std::size_t>(Index)].Data;
}

// Only the stored pointer changes: the row is neither measured nor drawn again.
void TListBoxStrings::PutObject(int Index, TObject* AObject) {
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  FListBox->FRows[static_cast<std::size_t>(Index)].Data = AObject;
}

// Index may equal Count(), which appends. An explicit position is taken as given even in a sorted
// list, since InsertRow looks for the sorted place only when the index is negative.
void TListBoxStrings::Insert(int Index, const String& S) {
  if (Index < 0 || Index > Count()) throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  FListBox->InsertRow(Index, S);
}

void TListBoxStrings::Delete(int Index) {
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  FListBox->DeleteRow(Index);
}

void TListBoxStrings::Clear() { FListBox->ResetRows(); }

// The -1 leaves the place to InsertRow: the sorted position in a sorted list, the end otherwise.
// The result is the index the row really got.
int TListBoxStrings::Add(const String& S) { return FListBox->InsertRow(-1, S); }

int TListBoxStrings::AddObject(const String& S, TObject* AObject) {
  const int i = Add(S);
  PutObject(i, AObject);
  return i;
}

// A linear search without regard to case; the first match wins and -1 means none.
int TListBoxStrings::IndexOf(std::string_view S) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(FListBox->FRows[static_cast<std::size_t>(i)].Text, S)) return i;
  return -1;
}

// ---- construction and properties ----------------------------------------------------------

// The list box keeps the tab stop on; its descendants publish the rest as they need it.
DEFINE_CLASS(TCustomListBox) {
  // The default agrees with FTabStop = true in the constructor; change the two together.
  Def.Property("TabStop", &TCustomListBox::TabStop, &TCustomListBox::SetTabStop).Default(true);
}

DEFINE_CLASS(TListBox) {
  using T = TListBox;
  Def.Property("Align", &T::Align, &T::SetAlign).Default(alNone);
  Def.Property("BorderStyle", &T::BorderStyle, &T::SetBorderStyle).Default(bsSingle);
  // Color and ParentColor declare the values that the constructor sets, clWindow and false.
  Def.Property("Color", &T::Color, &T::SetColor)
      .Type(TypeInfo_TColor())
      .Default(clWindow)
      .Stored(&T::IsColorStored);
  Def.Property("Ctl3D", &T::Ctl3D, &T::SetCtl3D).Stored(&T::IsCtl3DStored);
  Def.Property("DragCursor", &T::DragCursor, &T::SetDragCursor).Type(TypeInfo_TCursor()).Default(crDrag);
  Def.Property("DragMode", &T::DragMode, &T::SetDragMode).Default(dmManual);
  Def.Property("Enabled", &T::Enabled, &T::SetEnabled).Default(true).Stored(&T::IsEnabledStored);
  Def.Property("Font", &T::Font, &T::SetFont).Stored(&T::IsFontStored);
  Def.Property("IntegralHeight", &T::IntegralHeight, &T::SetIntegralHeight).Default(false);
  // No fixed default is given: in the standard style the getter returns a height derived from the
  // font.
  Def.Property("ItemHeight", &T::ItemHeight, &T::SetItemHeight).Stored(&T::IsItemHeightStored);
  Def.Property("Items", &T::Items, &T::SetItems);
  Def.Property("ParentColor", &T::ParentColor, &T::SetParentColor).Default(false);
  Def.Property("ParentCtl3D", &T::ParentCtl3D, &T::SetParentCtl3D).Default(true);
  Def.Property("ParentFont", &T::ParentFont, &T::SetParentFont).Default(true);
  Def.Property("ParentShowHint", &T::ParentShowHint, &T::SetParentShowHint).Default(true);
  Def.Property("PopupMenu", &T::PopupMenu, &T::SetPopupMenu);
  Def.Property("ShowHint", &T::ShowHint, &T::SetShowHint).Stored(&T::IsShowHintStored);
  Def.Property("Sorted", &T::Sorted, &T::SetSorted).Default(false);
  Def.Property("Style", &T::Style, &T::SetStyle).Default(lbStandard);
  Def.Property("TabOrder", &T::TabOrder, &T::SetTabOrder).Default(-1);
  Def.Property("Visible", &T::Visible, &T::SetVisible).Default(true).Stored(&T::IsVisibleStored);
  Def.Property("OnClick", &T::OnClick, &T::SetOnClick).Stored(&T::IsOnClickStored);
  Def.Property("OnDblClick", &T::OnDblClick, &T::SetOnDblClick);
  Def.Property("OnDragDrop", &T::OnDragDrop, &T::SetOnDragDrop);
  Def.Property("OnDragOver", &T::OnDragOver, &T::SetOnDragOver);
  Def.Property("OnDrawItem", &T::OnDrawItem, &T::SetOnDrawItem);
  Def.Property("OnEndDrag", &T::OnEndDrag, &T::SetOnEndDrag);
  Def.Property("OnEnter", &T::OnEnter, &T::SetOnEnter);
  Def.Property("OnExit", &T::OnExit, &T::SetOnExit);
  Def.Property("OnKeyDown", &T::OnKeyDown, &T::SetOnKeyDown);
  Def.Property("OnKeyPress", &T::OnKeyPress, &T::SetOnKeyPress);
  Def.Property("OnKeyUp", &T::OnKeyUp, &T::SetOnKeyUp);
  Def.Property("OnMeasureItem", &T::OnMeasureItem, &T::SetOnMeasureItem);
  Def.Property("OnMouseDown", &T::OnMouseDown, &T::SetOnMouseDown);
  Def.Property("OnMouseMove", &T::OnMouseMove, &T::SetOnMouseMove);
  Def.Property("OnMouseUp", &T::OnMouseUp, &T::SetOnMouseUp);
  Def.Property("OnStartDrag", &T::OnStartDrag, &T::SetOnStartDrag);
}

TCustomListBox::TCustomListBox(TComponent* AOwner)
    : TWinControl(AOwner), FItems(new TListBoxStrings(this)), FCanvas(std::make_unique<TControlCanvas>(this)) {
  // Click comes from a change of selection, as the list box reports it.
  SetControlStyle(ControlStyle() - TControlStyle{csClickEvents});
  // The bounds go straight into the fields, so BoundsChanged does not run during construction.
  FLeft = 0;
  FTop = 0;
  FWidth = 121;
  FHeight = 97;
  FTabStop = true;
  SetColor(clWindow);
  SetParentColor(false);
}

// FItems is a raw pointer that the list box owns; the canvas is freed by its unique_ptr.
TCustomListBox::~TCustomListBox() { delete FItems; }

void TCustomListBox::SetItems(TStrings* Value) {
  if (Value) FItems->Assign(Value);
}

// Turns the properties into window styles. They are read only while the window is being created,
// which is why SetStyle, SetBorderStyle and Ctl3DChanged call RecreateWnd after changing one.
void TCustomListBox::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  Params.Style |= LBS_NOTIFY | LBS_HASSTRINGS;
  if (FStyle == lbOwnerDrawFixed) Params.Style |= LBS_OWNERDRAWFIXED;
  if (FStyle == lbOwnerDrawVariable) Params.Style |= LBS_OWNERDRAWVARIABLE;
  if (!FIntegralHeight) Params.Style |= LBS_NOINTEGRALHEIGHT;
  if (FBorderStyle == bsSingle) {
    if (Ctl3D())
      Params.ExStyle |= WS_EX_CLIENTEDGE;
    else
      Params.Style |= WS_BORDER;
  }
}

void TCustomListBox::CreateHandleDone() {
  // Rows added before the window existed are measured now, in order.
  for (int i = 0; i < static_cast<int>(FRows.size()); ++i)
    if (FRows[static_cast<std::size_t>(i)].Height < 0) MeasureRow(i);
  // The measured heights may have changed the total, so the need for a scroll bar is decided after
  // the loop.
  UpdateScrollBar();
}

// In the standard style FItemHeight is kept but has no effect; it counts again once the style is
// owner-drawn.
Integer TCustomListBox::ItemHeight() const { return FStyle == lbStandard ? StandardItemHeight() : FItemHeight; }

void TCustomListBox::SetItemHeight(Integer Value) {
  if (Value <= 0 || Value == FItemHeight) return;
  FItemHeight = Value;
  // FTopsValid counts the leading entries of FTops that can be trusted. Setting it to 1 keeps only
  // the top of row 0 and makes RowTop add up the rest again.
  FTopsValid = 1;  // rows not measured yet take it
  UpdateScrollBar();
  Invalidate();
}

// The new style is stored before RecreateWnd because CreateParams reads it, and the cached tops
// are dropped because RowHeight depends on it.
void TCustomListBox::SetStyle(TListBoxStyle Value) {
  if (FStyle == Value) return;
  FStyle = Value;
  FTopsValid = 1;
  RecreateWnd();
  UpdateScrollBar();
  Invalidate();
}

void TCustomListBox::SetSorted(bool Value) {
  if (FSorted == Value) return;
  FSorted = Value;
  // Switching sorting off leaves the rows in their present order.
  if (!Value) return;
  // Whole rows move, so each keeps its object and measured height and only the tops become stale.
  // The sort is stable, which matches InsertRow placing a new row after those with equal text.
  std::stable_sort(FRows.begin(), FRows.end(),
                   [](const TRow& a, const TRow& b) { return CompareText(a.Text, b.Text) < 0; });
  FTopsValid = 1;
  Invalidate();
}

void TCustomListBox::SetBorderStyle(TBorderStyle Value) {
  if (FBorderStyle == Value) return;
  FBorderStyle = Value;
  RecreateWnd();
  Realign();
  Invalidate();
}

// The thickness of the edge on one side in pixels, 0 without a border. UpdateScrollBar takes it
// off twice, for top and bottom.
int TCustomListBox::BorderWidth() const {
  if (FBorderStyle != bsSingle) return 0;
  return vcl::look::EdgeWidth(Ctl3D() ? vcl::look::Edge::Sunken : vcl::look::Edge::Flat);
}

// CreateParams chooses between the sunken edge and the plain border by Ctl3D, so the window is
// made again; the edge width may differ too, which alters the inset and the height left for rows.
void TCustomListBox::Ctl3DChanged() {
  RecreateWnd();
  InsetChanged();
  UpdateScrollBar();
}

// The scroll bar takes its strip from the right side only, so it narrows the client area but
// leaves its height alone. The result depends on FScrollBar, hence the InsetChanged call whenever
// UpdateScrollBar flips that flag.
TRect TCustomListBox::NonClientInset() const {
  const int b = BorderWidth();
  return TRect(b, b, b + (FScrollBar ? vcl::look::kScrollBarSize : 0), b);
}

void TCustomListBox::BoundsChanged() {
  TWinControl::BoundsChanged();
  UpdateScrollBar();
}

void TCustomListBox::FontChanged() {
  // Zero marks the cached line height as unknown. It is cleared first so that whatever asks for
  // the item height from here on measures with the new font.
  FStandardHeight = 0;
  TWinControl::FontChanged();
  UpdateScrollBar();
}

// ---- the window part ----------------------------------------------------------------------

int TCustomListBox::StandardItemHeight() const {
  // The height of a text line in the control's font, measured once per font.
  if (FStandardHeight > 0) return FStandardHeight;
  // A canvas of its own keeps the font and binding of FCanvas untouched, even if the height is
  // asked for while a row is being drawn.
  TControlCanvas probe(nullptr);
  probe.Font()->Assign(Font());
  const int h = probe.TextHeight("Wg");
  probe.FreeOwnHandle();
  // 13 stands in when the measurement yields nothing, so the standard row height is always
  // positive.
  FStandardHeight = h > 0 ? h : 13;
  return FStandardHeight;
}

// Only the variable style uses heights per row. A stored height above 0 was measured, 0 is a row
// measured as empty, and a negative one is not measured yet and counts as FItemHeight.
int TCustomListBox::RowHeight(int Index) const {
  assert(Index >= 0 && Index < static_cast<int>(FRows.size()));
  if (FStyle != lbOwnerDrawVariable) return ItemHeight();
  const int h = FRows[static_cast<std::size_t>(Index)].Height;
  return h > 0 ? h : (h == 0 ? 0 : FItemHeight);
}

// Distance in pixels from the top of row 0 to the top of row Index; Index may be the row count,
// which gives the total height. Variable rows use running sums extended on demand: heights 20, 15
// and 30 give tops 0, 20, 35 and 65. A const call can therefore still update FTops and FTopsValid.
int TCustomListBox::RowTop(int Index) const {
  const int n = static_cast<int>(FRows.size());
  Index = std::clamp(Index, 0, n);
  if (FStyle != lbOwnerDrawVariable) return Index * ItemHeight();
  assert(FTopsValid >= 1 && FTopsValid <= static_cast<int>(FTops.size()));
  if (Index < FTopsValid) return FTops[static_cast<std::size_t>(Index)];
  if (static_cast<int>(FTops.size()) < n + 1) FTops.resize(static_cast<std::size_t>(n) + 1);
  // Each top builds on the one before it, so the loop has to start at the first stale entry;
  // FTopsValid is at least 1, so k - 1 is a valid index.
  for (int k = FTopsValid; k <= Index; ++k)
    FTops[static_cast<std::size_t>(k)] = FTops[static_cast<std::size_t>(k) - 1] + RowHeight(k - 1);
  FTopsValid = Index + 1;
  return FTops[static_cast<std::size_t>(Index)];
}

// Row Index was added, removed or measured: its own top still holds, the later ones not.
void TCustomListBox::RowsChangedFrom(int Index) { FTopsValid = std::clamp(Index + 1, 1, FTopsValid); }

// Binary search for the first k in Lo..Hi whose top lies beyond Offset, or Hi + 1 if there is
// none. It relies on tops never decreasing, which holds because measured heights are not negative.
// With tops 0, 20, 35, 65 and Offset 20 over 0..3, mid 2 (35) lowers hi to 2, mid 1 (20) raises lo
// to 2, and the result is 2.
int TCustomListBox::FirstRowBelow(int Offset, int Lo, int Hi) const {
  RowTop(Hi);  // the sums up to Hi at once, not piecemeal
  int lo = Lo, hi = Hi + 1;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (RowTop(mid) > Offset)
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

// Asks for the height of one row and stores it, whatever the style; RowHeight uses it only for the
// variable style.
void TCustomListBox::MeasureRow(int Index) {
  assert(Index >= 0 && Index < static_cast<int>(FRows.size()));
  MEASUREITEMSTRUCT mis;
  mis.CtlType = ODT_LISTBOX;
  mis.CtlID = static_cast<UINT>(Handle());
  mis.itemID = static_cast<UINT>(Index);
  mis.itemWidth = static_cast<UINT>(ClientWidth());
  // The preset answer: if nobody handles the question, the row gets FItemHeight.
  mis.itemHeight = static_cast<UINT>(FItemHeight);
  mis.itemData = reinterpret_cast<ULONG_PTR>(FRows[static_cast<std::size_t>(Index)].Data);
  // The question goes to the parent, which reflects it back as CN_MEASUREITEM.
  if (Parent())
    SendMessageA(Parent()->Handle(), WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
  else
    Perform(CN_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
  // A row is at most 255 pixels tall, as the list box window keeps its heights in a byte.
  FRows[static_cast<std::size_t>(Index)].Height = static_cast<int>(std::min<UINT>(mis.itemHeight, 255));
  // Tops after this row were summed with its old height and must be added up again.
  RowsChangedFrom(Index);
}

// Inserts a row and returns its final index. A negative Index asks for the sorted place or, in an
// unsorted list, the end.
int TCustomListBox::InsertRow(int Index, const String& S) {
  if (FSorted && Index < 0) {
    Index = 0;
    // Stops at the first row that compares greater, so equal texts keep their order of arrival:
    // adding "Apple" to "apple", "pear" gives index 1.
    while (Index < static_cast<int>(FRows.size()) &&
           CompareText(FRows[static_cast<std::size_t>(Index)].Text, S) <= 0)
      ++Index;
  }
  if (Index < 0) Index = static_cast<int>(FRows.size());
  assert(Index <= static_cast<int>(FRows.size()));
  // Height -1 marks the row as not measured, which CreateHandleDone looks for later.
  FRows.insert(FRows.begin() + Index, TRow{S, nullptr, -1});
  RowsChangedFrom(Index);
  // Keeps the selection on the same row: with row 2 selected, inserting at 2 makes it 3. With no
  // selection, -1 is below every Index and stays.
  if (FItemIndex >= Index) ++FItemIndex;
  // An owner-draw-variable row is measured from inside the insertion, before its object is
  // attached; without a parent window the measuring waits for the window.
  if (FStyle == lbOwnerDrawVariable && (HandleAllocated() || Parent())) MeasureRow(Index);
  UpdateScrollBar();
  Invalidate();
  return Index;
}

void TCustomListBox::DeleteRow(int Index) {
  assert(Index >= 0 && Index < static_cast<int>(FRows.size()));
  FRows.erase(FRows.begin() + Index);
  // Must come before MaxTopIndex below, which reads the tops.
  RowsChangedFrom(Index);
  // Deleting the selected row leaves nothing selected, without a Click; a selection further down
  // moves up with its row.
  if (FItemIndex == Index)
    FItemIndex = -1;
  else if (FItemIndex > Index)
    --FItemIndex;
  FTopIndex = std::min(FTopIndex, MaxTopIndex());
  UpdateScrollBar();
  Invalidate();
}

// Empties the list and clears the selection without a Click. One valid top remains, as RowTop
// requires even without rows.
void TCustomListBox::ResetRows() {
  FRows.clear();
  FTopsValid = 1;
  FItemIndex = -1;
  FTopIndex = 0;
  UpdateScrollBar();
  Invalidate();
}

// How many whole rows are visible from Top. With 10 rows of 16 pixels and a client height of 100,
// the first top beyond 100 is row 7 at 112, so k is 6 and six rows fit. A single row taller than
// the client area still counts as 1; an empty list gives 0.
int TCustomListBox::RowsFitting(int Top) const {
  const int n = static_cast<int>(FRows.size());
  if (n == 0) return 0;
  Top = std::clamp(Top, 0, n);
  // Rows Top .. k-1 fit whole while the top of row k lies within the client height.
  const int k = FirstRowBelow(RowTop(Top) + ClientHeight(), Top, n) - 1;
  return std::max(k - Top, 1);
}

int TCustomListBox::MaxTopIndex() const {
  // The smallest top row from which the last row is still wholly visible.
  const int n = static_cast<int>(FRows.size());
  // The extra -1 turns the search for "beyond" into "at or beyond". Ten rows of 16 pixels in a
  // client height of 100 search beyond 59 and find row 4 at 64, leaving rows 4 to 9, 96 pixels, in
  // view.
  const int top = FirstRowBelow(RowTop(n) - ClientHeight() - 1, 0, n);
  // A last row taller than the client area makes the search return n, which is no row; the last
  // row is then the limit.
  return std::min(top, std::max(0, n - 1));
}

// Decides whether the scroll bar is shown and brings the top row back into range. It has to follow
// a change of rows, heights, border or bounds, since the client width and the limits of FTopIndex
// depend on the result.
void TCustomListBox::UpdateScrollBar() {
  const int total = RowTop(static_cast<int>(FRows.size()));
  const int b = 2 * BorderWidth();
  const bool need = total > Height() - b;
  if (need != FScrollBar) {
    FScrollBar = need;
    Realign();
    InsetChanged();
  }
  // Without a scroll bar all rows fit, so the list starts at row 0.
  FTopIndex = std::clamp(FTopIndex, 0, FScrollBar ? MaxTopIndex() : 0);
}

// In window coordinates, inside the border, covering the strip that NonClientInset reserves;
// painting and mouse tracking share it.
RECT TCustomListBox::ScrollBarRect() const {
  const int b = BorderWidth();
  return RECT{Width() - b - vcl::look::kScrollBarSize, b, Width() - b, Height() - b};
}

// The row's rectangle in client coordinates, relative to the top row. Rows above it get negative
// positions: with rows of 16 pixels and FTopIndex 2, row 0 starts at -32. Index 0 of an empty list
// still gives one row's rectangle, used for the focus frame.
TRect TCustomListBox::ItemRect(Integer Index) const {
  if (Index < 0 || Index > static_cast<int>(FRows.size())) return TRect();
  if (Index == static_cast<int>(FRows.size()) && Index != 0) return TRect();
  const int y = RowTop(Index) - RowTop(FTopIndex);
  const int h = FRows.empty() ? ItemHeight() : RowHeight(Index);
  return TRect(0, y, ClientWidth(), y + h);
}

// With Existing, a point outside the rows gives -1. Without it the answer is clamped for dragging:
// the top row for a point above, the last row for one below. Rows of 16 pixels, FTopIndex 2 and Y
// 20 give offset 52, and row 3 (48 to 63) is found.
Integer TCustomListBox::ItemAtPos(const TPoint& Pos, bool Existing) const {
  if (FRows.empty()) return Existing ? -1 : 0;
  const int n = static_cast<int>(FRows.size());
  if (Pos.Y >= 0) {
    // The last row whose top is at or above the point holds it, unless the point lies
    // below all rows.
    const int i = FirstRowBelow(RowTop(FTopIndex) + Pos.Y, FTopIndex, n) - 1;
    // Below all rows the search returns n + 1, so i is n and control falls through to the last
    // line.
    if (i < n) return (Existing && (Pos.X < 0 || Pos.X >= ClientWidth())) ? -1 : i;
  }
  if (Pos.Y < 0) return Existing ? -1 : FTopIndex;
  return Existing ? -1 : static_cast<int>(FRows.size()) - 1;
}

void TCustomListBox::SetTopIndex(Integer Value) {
  const int v = std::clamp(Value, 0, FScrollBar ? MaxTopIndex() : 0);
  if (v == FTopIndex) return;
  FTopIndex = v;
  if (HandleAllocated()) {
    // Update paints at once, so SelectRow can rely on a scrolled list being fully redrawn.
    Invalidate();
    Update();
  }
}

void TCustomListBox::EnsureVisible(int Index) {
  if (Index < 0) return;
  if (Index < FTopIndex) {
    SetTopIndex(Index);
    return;
  }
  // The first top row from which the row's bottom is inside the client area.
  const int bottom = RowTop(Index + 1);
  // Scrolls down no further than needed, and not at all if the row is in view. Rows of 16 pixels
  // in a client height of 100 with row 8 wanted: bottom 144, first top beyond 43 is row 3, so rows
  // 3 to 8 show. A row taller than the client area becomes the top row itself.
  SetTopIndex(std::min(FirstRowBelow(bottom - ClientHeight() - 1, FTopIndex, Index), Index));
}

// With nothing selected, the focus frame sits on row 0.
Integer TCustomListBox::CaretIndex() const { return FItemIndex >= 0 ? FItemIndex : 0; }

// An index out of range clears the selection, and a change made here raises no Click, unlike one
// made by key or mouse.
void TCustomListBox::SetItemIndex(Integer Value) {
  if (Value < -1 || Value >= static_cast<int>(FRows.size())) Value = -1;
  SelectRow(Value, false);
}

// The path shared by program, keys and mouse; selecting the current row again does nothing, not
// even a Click.
void TCustomListBox::SelectRow(int Index, bool Notify) {
  if (Index == FItemIndex) return;
  const int old = FItemIndex;
  // Taken before FItemIndex changes, because CaretIndex derives from it.
  const int oldCaret = CaretIndex();
  FItemIndex = Index;
  // The rows concerned are drawn again at once, as the list box window does.
  const int top = FTopIndex;
  EnsureVisible(Index);
  // If the top row moved, SetTopIndex has already repainted an existing window, so single rows are
  // drawn only when it stayed.
  if (top == FTopIndex) {
    if (old >= 0 && old < static_cast<int>(FRows.size())) DrawRowNow(old, ODA_SELECT);
    if (Index >= 0)
      DrawRowNow(Index, ODA_SELECT);
    else if (old < 0 || Focused())
      DrawRowNow(CaretIndex(), ODA_FOCUS);
    // The caret follows the selection: the row that showed it without being selected (the
    // first, while nothing was) loses its focus rectangle.
    if (old < 0 && oldCaret != CaretIndex() && Focused()) DrawRowNow(oldCaret, ODA_FOCUS);
  }
  // Click comes last, so its handler sees the new selection already stored and drawn.
  if (Notify) Click();
}

// Draws one row outside the normal paint cycle, skipping a control that is not showing and rows
// outside the client area. An empty list passes too, as its focus frame may need drawing.
void TCustomListBox::DrawRowNow(int Index, UINT Action) {
  if (!HandleAllocated() || !VisibleInTop()) return;
  if (!FRows.empty() && (Index < 0 || Index >= static_cast<int>(FRows.size()))) return;
  const TRect r = ItemRect(Index);
  if (r.Bottom <= 0 || r.Top >= ClientHeight()) return;
  HDC dc = GetClientDC();
  if (!dc) return;
  // Drawing can run an application's OnDrawItem handler; the context is released even if that
  // throws.
  try {
    DrawRow(dc, FRows.empty() ? -1 : Index, Action);
  } catch (...) {
    DeleteDC(dc);
    throw;
  }
  DeleteDC(dc);
}

// One row through the owner-draw protocol (the parent reflects WM_DRAWITEM back as
// CN_DRAWITEM); the standard style takes the same path, its DrawItem drawing the text.
void TCustomListBox::DrawRow(HDC DC, int Index, UINT Action) {
  // A row of the list, or -1 for the focus frame of an empty one.
  assert(Index < static_cast<int>(FRows.size()) && (Index >= 0 || (Index == -1 && FRows.empty())));
  DRAWITEMSTRUCT dis;
  dis.CtlType = ODT_LISTBOX;
  dis.CtlID = static_cast<UINT>(Handle());
  // For the empty list, -1 passes through the unsigned field and CNDrawItem casts it back to -1.
  dis.itemID = static_cast<UINT>(Index);
  dis.itemAction = Action;
  const bool hasFocus = Focused();
  if (Index >= 0 && Index == FItemIndex) dis.itemState |= ODS_SELECTED;
  // The caret row carries the focus state even when it is not selected.
  if (hasFocus && (Index == CaretIndex() || Index < 0)) dis.itemState |= ODS_FOCUS;
  if (!Enabled()) dis.itemState |= ODS_DISABLED;
  dis.hwndItem = Handle();
  dis.hDC = DC;
  dis.rcItem = ItemRect(Index < 0 ? 0 : Index);
  dis.itemData = Index >= 0 ? reinterpret_cast<ULONG_PTR>(FRows[static_cast<std::size_t>(Index)].Data) : 0;
  // An empty list has nothing to show but its focus frame, so without focus no message is sent.
  if (Index < 0 && !hasFocus) return;
  if (Parent())
    SendMessageA(Parent()->Handle(), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
  else
    Perform(CN_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

void TCustomListBox::PaintWindow(HDC DC) {
  const int ch = ClientHeight();
  if (FRows.empty()) {
    if (Focused()) DrawRow(DC, -1, ODA_DRAWENTIRE | ODA_FOCUS);
    return;
  }
  int y = 0;
  // Stops at the first row that starts below the client area; a row cut off by the lower edge is
  // still drawn.
  for (int i = FTopIndex; i < static_cast<int>(FRows.size()) && y < ch; ++i) {
    DrawRow(DC, i, ODA_DRAWENTIRE);
    y += RowHeight(i);
  }
}

void TCustomListBox::PaintNonClient(HDC WindowDC) {
  const RECT outer{0, 0, Width(), Height()};
  if (FBorderStyle == bsSingle)
    vcl::look::DrawEdge(WindowDC, outer, Ctl3D() ? vcl::look::Edge::Sunken : vcl::look::Edge::Flat);
  if (FScrollBar) {
    // The scroll state counts rows, not pixels: top row, rows that fit, last row index.
    vcl::look::ScrollState s{FTopIndex, RowsFitting(FTopIndex), static_cast<int>(FRows.size()) - 1};
    vcl::look::DrawVScrollBar(WindowDC, ScrollBarRect(), s);
  }
}

bool TCustomListBox::NonClientMouse(UINT Msg, const TPoint& P) {
  const vcl::look::ScrollState s{FTopIndex, RowsFitting(FTopIndex), static_cast<int>(FRows.size()) - 1};
  int pos = FTopIndex;
  bool repaint = false;
  if (!FScrollTrack.Mouse(Handle(), Msg, P.X, P.Y, ScrollBarRect(), FScrollBar, s, pos, repaint)) return false;
  if (repaint) {
    SetTopIndex(pos);
    // SetTopIndex returns early when the position is unchanged, so a repaint requested without
    // scrolling needs its own Invalidate.
    Invalidate();
  }
  return true;
}

void TCustomListBox::PageMove(int Direction) {
  if (FRows.empty()) return;
  const int cur = FItemIndex < 0 ? FTopIndex : FItemIndex;
  // One row less than fits, so a row of the old page stays in view: with six fitting, page down
  // moves from row 2 to row 7.
  const int page = std::max(1, RowsFitting(FTopIndex) - 1);
  SelectRow(std::clamp(cur + Direction * page, 0, static_cast<int>(FRows.size()) - 1), true);
}

// A return marks the message as handled here, a break passes it on to TWinControl. Keys go through
// SelectRow with a Click, so an arrow key at either end of the list changes nothing and raises
// none.
void TCustomListBox::DefaultHandler(TMessage& Message) {
  const int count = static_cast<int>(FRows.size());
  switch (Message.Msg) {
    case WM_KEYDOWN:
      if (count == 0) break;
      switch (Message.WParam) {
        case VK_UP: SelectRow(FItemIndex < 0 ? 0 : std::max(0, FItemIndex - 1), true); return;
        case VK_DOWN: SelectRow(FItemIndex < 0 ? 0 : std::min(count - 1, FItemIndex + 1), true); return;
        case VK_PRIOR: PageMove(-1); return;
        case VK_NEXT: PageMove(1); return;
        case VK_HOME: SelectRow(0, true); return;
        case VK_END: SelectRow(count - 1, true); return;
        default: break;
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // A press selects the row under it before the framework's mouse methods run.
      const TPoint p(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
      const int i = ItemAtPos(p, true);
      // A press beside or below the rows gives -1 and leaves the selection as it is.
      if (i >= 0) SelectRow(i, true);
      if (Message.Msg == WM_LBUTTONDBLCLK && i >= 0) DblClick();
      return;
    }
    case WM_MOUSEMOVE:
      if ((Message.WParam & MK_LBUTTON) && MouseCapture() && count > 0) {
        const TPoint p(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
        // Dragging above the list scrolls up one row for each mouse move; dragging below it
        // scrolls through EnsureVisible in SelectRow.
        if (p.Y < 0 && FTopIndex > 0) SetTopIndex(FTopIndex - 1);
        const int i = ItemAtPos(p, false);
        if (i != FItemIndex) SelectRow(i, true);
      }
      return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: DrawRowNow(CaretIndex(), ODA_FOCUS); return;
    case WM_MOUSEWHEEL: {
      // Three rows a notch; a positive turn (away from the user) scrolls up.
      const int notches = static_cast<short>(HIWORD(Message.WParam)) / WHEEL_DELTA;
      SetTopIndex(FTopIndex - 3 * notches);
      return;
    }
    default: break;
  }
  TWinControl::DefaultHandler(Message);
}

// Takes the two owner-draw messages, whether reflected by the parent or sent through Perform, to
// their typed handlers.
void TCustomListBox::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CN_DRAWITEM: Crack<TWMDrawItem>(Message, [&](TWMDrawItem& M) { CNDrawItem(M); }); return;
    case CN_MEASUREITEM: Crack<TWMMeasureItem>(Message, [&](TWMMeasureItem& M) { CNMeasureItem(M); }); return;
    default: TWinControl::Dispatch(Message);
  }
}

// ---- the owner-draw dispatch --------------------------------------------------------------

void TCustomListBox::CNMeasureItem(TWMMeasureItem& Message) {
  Integer h = static_cast<Integer>(Message.MeasureItemStruct->itemHeight);
  MeasureItem(static_cast<Integer>(Message.MeasureItemStruct->itemID), h);
  // A negative height becomes 0 before the cast; as an unsigned number it would turn huge and
  // MeasureRow would cut it to 255.
  Message.MeasureItemStruct->itemHeight = static_cast<UINT>(std::max<Integer>(h, 0));
}

void TCustomListBox::MeasureItem(Integer Index, Integer& Height) {
  if (FOnMeasureItem) FOnMeasureItem(this, Index, Height);
}

// Binds the canvas to the row's context, presets font and brush (the highlight for a
// selected row), calls DrawItem for a real row or fills the rectangle of the empty list's
// focus row, inverts the focus rectangle over a focused row, and unbinds the canvas.
void TCustomListBox::CNDrawItem(TWMDrawItem& Message) {
  DRAWITEMSTRUCT& d = *Message.DrawItemStruct;
  const TOwnerDrawState state = TOwnerDrawState::FromBits(d.itemState & 0xFFFF);
  const TRect rect(d.rcItem);
  const Integer index = static_cast<Integer>(d.itemID);
  // Bound for this call only; the context belongs to the sender of the message.
  TCanvasBinding binding(*FCanvas, d.hDC);
  // Font and brush are copied into the canvas, so the highlight colours below do not reach the
  // control's own objects. Setting them for each row also keeps a selected row's colours from
  // carrying over to the next.
  FCanvas->SetFont(Font());
  FCanvas->SetBrush(Brush());
  if (index >= 0 && state.Contains(odSelected)) {
    FCanvas->Brush()->SetColor(clHighlight);
    FCanvas->Font()->SetColor(clHighlightText);
  }
  if (index >= 0)
    DrawItem(index, rect, state);
  else
    FCanvas->FillRect(rect);
  // DrawFocusRect inverts pixels, so the frame goes on after the row's content; drawn earlier, the
  // fill would cover it.
  if (state.Contains(odFocused)) {
    RECT r = d.rcItem;
    ::DrawFocusRect(d.hDC, &r);
  }
}

void TCustomListBox::DrawItem(Integer Index, const TRect& Rect, TOwnerDrawState State) {
  // The standard style draws its own rows; the event serves the owner-drawn ones.
  if (FOnDrawItem && FStyle != lbStandard) {
    FOnDrawItem(this, Index, Rect, State);
    return;
  }
  // Uses the brush preset by CNDrawItem, so a selected row gets its highlight here, and the text
  // starts two pixels in from the left.
  FCanvas->FillRect(Rect);
  if (Index >= 0 && Index < static_cast<int>(FRows.size()))
    FCanvas->TextOut(Rect.Left + 2, Rect.Top, FRows[static_cast<std::size_t>(Index)].Text);
}
