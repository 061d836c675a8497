// The list box: a column of rows, one selected, with a vertical scroll bar when the rows do
// not fit. Owner-drawn styles ask their control to paint each row (DrawItem, OnDrawItem)
// and, for lbOwnerDrawVariable, to measure it when it is added.
//
// Owner-draw-variable descendant (what the record inspector does):
//
//   class TRows : public TCustomListBox {
//     DECLARE_CLASS(TRows, TCustomListBox)
//   public:
//     explicit TRows(TComponent* AOwner) : TCustomListBox(AOwner) { SetStyle(lbOwnerDrawVariable); }
//     void Dispatch(TMessage& M) override {
//       if (M.Msg == CN_MEASUREITEM) { Crack<TWMMeasureItem>(M, [&](TWMMeasureItem& W) { CNMeasureItem(W); }); return; }
//       TCustomListBox::Dispatch(M);
//     }
//   protected:
//     void DrawItem(Integer Index, const TRect& Rect, TOwnerDrawState State) override;
//   };
//
// Items->AddObject(S, Obj) first inserts the row, which sends WM_MEASUREITEM to the parent
// (reflected back as CN_MEASUREITEM) with the new index, and only then attaches Obj.
//
// Sections: the window part (rows, selection, scrolling, keys and mouse, as a list box
// window does it) - the framework part (Items, the owner-draw dispatch, properties).
#pragma once
#include <vector>

#include "vcl/Controls.h"
#include "vcl/Menus.h"
#include "vcl/ScrollTrack.h"

DECLARE_ENUM(TListBoxStyle, lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable)
// The bits of the owner-draw state are those of the system's ODS_ flags.
DECLARE_ENUM(TOwnerDrawStateFlag, odSelected, odGrayed, odDisabled, odChecked, odFocused, odDefault, odHotLight,
             odInactive, odNoAccel, odNoFocusRect, odReserved1, odReserved2, odComboBoxEdit)
using TOwnerDrawState = TSetOf<TOwnerDrawStateFlag>;

using TDrawItemEvent =
    TMethodPtr<void(TWinControl* Control, Integer Index, const TRect& Rect, TOwnerDrawState State)>;
using TMeasureItemEvent = TMethodPtr<void(TWinControl* Control, Integer Index, Integer& Height)>;

class TCustomListBox;

// Items of a list box: they live in the list box's window part.
class TListBoxStrings : public TStrings {
  DECLARE_CLASS(TListBoxStrings, TStrings)
public:
  explicit TListBoxStrings(TCustomListBox* ListBox) : FListBox(ListBox) {}
  int Count() const override;
  String Get(int Index) const override;
  void Put(int Index, const String& S) override;
  TObject* GetObject(int Index) const override;
  void PutObject(int Index, TObject* AObject) override;
  void Insert(int Index, const String& S) override;
  void Delete(int Index) override;
  void Clear() override;
  int Add(const String& S) override;
  // The row is added (and measured) first; the object is attached afterwards.
  int AddObject(const String& S, TObject* AObject) override;
  int IndexOf(std::string_view S) const override;

private:
  TCustomListBox* FListBox;
};

class TCustomListBox : public TWinControl {
  DECLARE_CLASS(TCustomListBox, TWinControl)
public:
  explicit TCustomListBox(TComponent* AOwner);
  ~TCustomListBox() override;

  TStrings* Items() const { return FItems; }
  void SetItems(TStrings* Value);
  TControlCanvas* Canvas() const { return FCanvas.get(); }
  // The selected row, -1 for none. Setting it repaints the rows concerned at once and
  // scrolls the row into view.
  Integer ItemIndex() const { return FItemIndex; }
  void SetItemIndex(Integer Value);
  // The height of rows in the fixed styles (and the start of every measurement).
  Integer ItemHeight() const;
  void SetItemHeight(Integer Value);
  // The row's rectangle in client coordinates (above the client area for rows scrolled
  // away); empty for an index outside the list.
  TRect ItemRect(Integer Index) const;
  // The row at a client point, or -1 (or the nearest row when not Existing).
  Integer ItemAtPos(const TPoint& Pos, bool Existing) const;
  Integer TopIndex() const { return FTopIndex; }
  void SetTopIndex(Integer Value);
  TListBoxStyle Style() const { return FStyle; }
  void SetStyle(TListBoxStyle Value);
  bool Sorted() const { return FSorted; }
  void SetSorted(bool Value);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  bool IntegralHeight() const { return FIntegralHeight; }
  void SetIntegralHeight(bool Value) { FIntegralHeight = Value; }
  // The row that has the keyboard focus rectangle (the selected one, else the first).
  Integer CaretIndex() const;
  void Clear() { FItems->Clear(); }
  bool ScrollBarVisible() const { return FScrollBar; }

  TDrawItemEvent OnDrawItem() const { return FOnDrawItem; }
  void SetOnDrawItem(TDrawItemEvent V) { FOnDrawItem = V; }
  TMeasureItemEvent OnMeasureItem() const { return FOnMeasureItem; }
  void SetOnMeasureItem(TMeasureItemEvent V) { FOnMeasureItem = V; }

  TRect NonClientInset() const override;
  void Dispatch(TMessage& Message) override;
  void DefaultHandler(TMessage& Message) override;

protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateHandleDone() override;
  // Paints a row of an owner-drawn list box; the base fills it and draws its text.
  virtual void DrawItem(Integer Index, const TRect& Rect, TOwnerDrawState State);
  virtual void MeasureItem(Integer Index, Integer& Height);
  // The owner-draw dispatch of the reflected draw-item message.
  void CNDrawItem(TWMDrawItem& Message);
  void CNMeasureItem(TWMMeasureItem& Message);
  void PaintWindow(HDC DC) override;
  void PaintNonClient(HDC WindowDC) override;
  bool NonClientMouse(UINT Msg, const TPoint& WindowPoint) override;
  LRESULT DialogCode() const override { return DLGC_WANTARROWS | DLGC_WANTCHARS; }
  void BoundsChanged() override;
  void FontChanged() override;
  // A flat single line instead of the sunken edge.
  void Ctl3DChanged() override;

private:
  friend class TListBoxStrings;
  struct TRow {
    String Text;
    TObject* Data = nullptr;
    int Height = -1;  // -1 until measured
  };

  // The window part.
  int InsertRow(int Index, const String& S);
  void DeleteRow(int Index);
  void ResetRows();
  void MeasureRow(int Index);
  int RowHeight(int Index) const;
  // Top of row Index (0 to the row count) from the top of row 0; the owner-draw-variable
  // style keeps the running sums, extended on demand and dropped from a changed row on.
  int RowTop(int Index) const;
  void RowsChangedFrom(int Index);
  // The first index in [Lo, Hi] whose row top lies below Offset, or Hi + 1.
  int FirstRowBelow(int Offset, int Lo, int Hi) const;
  int StandardItemHeight() const;
  // How many rows from `Top` fit whole in the client area (at least 1 with rows).
  int RowsFitting(int Top) const;
  int MaxTopIndex() const;
  void UpdateScrollBar();
  void EnsureVisible(int Index);
  // Sets the selection as the user does: repaint at once, scroll, notify (OnClick).
  void SelectRow(int Index, bool Notify);
  void DrawRowNow(int Index, UINT Action);
  void DrawRow(HDC DC, int Index, UINT Action);
  void PageMove(int Direction);
  RECT ScrollBarRect() const;
  int BorderWidth() const;

  TStrings* FItems;
  std::unique_ptr<TControlCanvas> FCanvas;
  std::vector<TRow> FRows;
  mutable std::vector<int> FTops{0};  // FTops[i]: RowTop(i), valid below FTopsValid
  mutable int FTopsValid = 1;
  Integer FItemIndex = -1;
  Integer FTopIndex = 0;
  Integer FItemHeight = 16;
  TListBoxStyle FStyle = lbStandard;
  bool FSorted = false;
  TBorderStyle FBorderStyle = bsSingle;
  bool FIntegralHeight = false;
  bool FScrollBar = false;
  mutable int FStandardHeight = 0;
  vcl::VScrollTrack FScrollTrack;
  TDrawItemEvent FOnDrawItem;
  TMeasureItemEvent FOnMeasureItem;
};

class TListBox : public TCustomListBox {
  DECLARE_CLASS(TListBox, TCustomListBox)
public:
  explicit TListBox(TComponent* AOwner) : TCustomListBox(AOwner) {}

private:
  bool IsItemHeightStored() const { return Style() != lbStandard; }
};
