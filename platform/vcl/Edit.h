// Text controls: the single-line edit and the memo.
//
// TCustomEdit keeps the text, the caret and the selection (SelStart, SelLength, SelText),
// handles typing, Backspace, Delete, Home, End, the arrows and Shift selection, presses and
// drags of the mouse, and fires OnChange after every change of the text. TCustomMemo adds
// lines (Lines), word wrap, a vertical scroll bar and Return for a new line. The edit is
// built in Edit.cpp, the memo in Memo.cpp.
//
// Sections: TCustomEdit - TEdit - TCustomMemo - TMemo.
#pragma once
#include <memory>
#include <vector>

#include "vcl/Controls.h"
#include "vcl/Menus.h"
#include "vcl/ScrollTrack.h"

DECLARE_ENUM(TScrollStyle, ssNone, ssHorizontal, ssVertical, ssBoth)
DECLARE_ENUM(TEditCharCase, ecNormal, ecUpperCase, ecLowerCase)

class TCustomEdit : public TWinControl {
  DECLARE_CLASS(TCustomEdit, TWinControl)
public:
  explicit TCustomEdit(TComponent* AOwner);

  // Caret and selection: the selection runs from SelStart over SelLength characters, the
  // caret stands at its end.
  Integer SelStart() const;
  void SetSelStart(Integer Value);
  Integer SelLength() const;
  void SetSelLength(Integer Value);
  String SelText() const;
  // Replaces the selection (typing does the same); OnChange follows.
  void SetSelText(const String& Value);
  void SelectAll();
  void ClearSelection() { SetSelText(""); }
  void Clear() { SetText(""); }
  Integer CaretPos() const { return FCaret; }

  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }
  Integer MaxLength() const { return FMaxLength; }
  void SetMaxLength(Integer Value) { FMaxLength = Value < 0 ? 0 : Value; }
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  bool AutoSelect() const { return FAutoSelect; }
  void SetAutoSelect(bool Value) { FAutoSelect = Value; }
  bool HideSelection() const { return FHideSelection; }
  void SetHideSelection(bool Value) { FHideSelection = Value; }
  TEditCharCase CharCase() const { return FCharCase; }
  void SetCharCase(TEditCharCase Value) { FCharCase = Value; }
  bool Modified() const { return FModified; }
  void SetModified(bool Value) { FModified = Value; }
  TNotifyEvent OnChange() const { return FOnChange; }
  void SetOnChange(TNotifyEvent V) { FOnChange = V; }

  TRect NonClientInset() const override;
  void DefaultHandler(TMessage& Message) override;
  void Dispatch(TMessage& Message) override;

protected:
  // After every change of the text: OnChange.
  virtual void Change();
  void SetText(const String& Value) override;
  void PaintWindow(HDC DC) override;
  void PaintNonClient(HDC WindowDC) override;
  void DoEnter() override;
  LRESULT DialogCode() const override { return DLGC_WANTARROWS | DLGC_WANTCHARS; }
  void BoundsChanged() override;
  void FontChanged() override;

  // Text layout: the visual lines as (start, length) in the text; the single-line edit has
  // one. The memo breaks at line breaks and, with word wrap, at the client width.
  struct TLine {
    int Start = 0;
    int Length = 0;
  };
  virtual std::vector<TLine> Layout() const;
  virtual bool MultiLine() const { return false; }
  virtual void CaretMoved();  // scrolls the caret into view
  int LineOfPos(const std::vector<TLine>& Lines, int Pos) const;
  int TextWidthOf(std::string_view S) const;
  int LineHeight() const;
  int PosFromPoint(const TPoint& P) const;
  TPoint PointFromPos(int Pos) const;
  // Replaces [From, To) with S as typing does (MaxLength, ReadOnly are the caller's).
  void ReplaceRange(int From, int To, const String& S);
  void MoveCaret(int Pos, bool Extend);
  int FirstVisibleLine() const { return FTopLine; }
  void SetTopLine(int Value);
  // Keys the memo handles differently (Up, Down, Return).
  virtual bool MemoKey(WPARAM Key, bool Shift) {
    (void)Key;
    (void)Shift;
    return false;
  }

  int FAnchor = 0;
  int FCaret = 0;
  int FScrollX = 0;
  int FTopLine = 0;

private:
  void TypeChar(char C);
  int WordStart(int Pos) const;
  int WordEnd(int Pos) const;

  bool FReadOnly = false;
  Integer FMaxLength = 0;
  TBorderStyle FBorderStyle = bsSingle;
  bool FAutoSelect = true;
  bool FHideSelection = true;
  TEditCharCase FCharCase = ecNormal;
  bool FModified = false;
  bool FMouseSelecting = false;
  bool FPressFocused = false;
  std::unique_ptr<TControlCanvas> FMeasure;
  TNotifyEvent FOnChange;
};

class TEdit : public TCustomEdit {
  DECLARE_CLASS(TEdit, TCustomEdit)
public:
  explicit TEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}
};

class TCustomMemo;

// The lines of a memo: a view of its text, split at line breaks.
class TMemoStrings : public TStrings {
  DECLARE_CLASS(TMemoStrings, TStrings)
public:
  explicit TMemoStrings(TCustomMemo* Memo) : FMemo(Memo) {}
  int Count() const override;
  String Get(int Index) const override;
  void Put(int Index, const String& S) override;
  void Insert(int Index, const String& S) override;
  void Delete(int Index) override;
  void Clear() override;

private:
  std::vector<String> Split() const;
  void Join(const std::vector<String>& Lines);
  TCustomMemo* FMemo;
};

class TCustomMemo : public TCustomEdit {
  DECLARE_CLASS(TCustomMemo, TCustomEdit)
public:
  explicit TCustomMemo(TComponent* AOwner);
  ~TCustomMemo() override;

  TStrings* Lines() const { return FLines; }
  void SetLines(TStrings* Value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);
  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle Value);
  bool WantReturns() const { return FWantReturns; }
  void SetWantReturns(bool Value) { FWantReturns = Value; }
  bool WantTabs() const { return FWantTabs; }
  void SetWantTabs(bool Value) { FWantTabs = Value; }
  // The visual lines as they stand on the screen now (after wrapping).
  std::vector<String> VisualLines() const;

  TRect NonClientInset() const override;
  void DefaultHandler(TMessage& Message) override;

protected:
  std::vector<TLine> Layout() const override;
  bool MultiLine() const override { return true; }
  void CaretMoved() override;
  bool MemoKey(WPARAM Key, bool Shift) override;
  LRESULT DialogCode() const override;
  void PaintNonClient(HDC WindowDC) override;
  bool NonClientMouse(UINT Msg, const TPoint& WindowPoint) override;

private:
  int VisibleLineCount() const;
  TStrings* FLines;
  bool FWordWrap = true;
  TScrollStyle FScrollBars = ssNone;
  vcl::VScrollTrack FScrollTrack;
  bool FWantReturns = true;
  bool FWantTabs = false;
};

class TMemo : public TCustomMemo {
  DECLARE_CLASS(TMemo, TCustomMemo)
public:
  explicit TMemo(TComponent* AOwner) : TCustomMemo(AOwner) {}
};
