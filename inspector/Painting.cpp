// Row painting: DrawItem paints one row of the inspector (background, lines, separator, the
// selected row's sunken frame, label, value cell, focus rectangle) and DrawValue hands the
// value cell to the row's presenter. Painting the selected row records its value cell in
// FValueRect, where the mouse hit test and the editor placement find it.
//
// The canvas keeps what the last painted row left on it (font, brush, pen): row building
// measures label widths in that font, so the order of the steps below is part of the
// behaviour, not only of the picture.
#include "inspector/RowKinds.h"
#include "inspector/Rowscope.h"

namespace {

// A line from (X1, Y1) up to, not including, (X2, Y2) in the pen's colour.
void Line(TCanvas* C, Integer X1, Integer Y1, Integer X2, Integer Y2) {
  C->MoveTo(X1, Y1);
  C->LineTo(X2, Y2);
}

}  // namespace

void TXelRowscope::DrawItem(Integer Index, const TRect& Rect, TOwnerDrawState State) {
  // An application's own painting replaces all of the control's, the judging included.
  if (OnDrawItem()) {
    OnDrawItem()(this, Index, Rect, State);
    return;
  }
  auto* Field = static_cast<TField*>(Items()->Objects(Index));
  if (!Field) return;

  TCanvas* C = Canvas();
  TPen* Pen = C->Pen();
  const TRect R = Rect;
  const bool Selected = State.Contains(odSelected);

  // Row background: the selected row's value cell gets its own fill further down.
  C->Brush()->SetColor(FLabelColor);
  C->SetFont(FLabelFont);
  TRect Back = R;
  if (Selected) Back.Right = FSepPos;
  C->FillRect(Back);

  Pen->SetColor(Selected ? clBtnHighlight : clBtnShadow);
  Pen->SetMode(pmCopy);
  Pen->SetWidth(1);
  Pen->SetStyle(psSolid);
  Line(C, R.Left, R.Bottom - 1, R.Right, R.Bottom - 1);

  if (!Selected) {
    // The etched separator.
    Pen->SetColor(clBtnShadow);
    Line(C, FSepPos, R.Top, FSepPos, R.Bottom);
    Pen->SetColor(clBtnHighlight);
    Line(C, FSepPos + 1, R.Top, FSepPos + 1, R.Bottom);
  } else {
    // The double separator, then the sunken frame: shadow outside, black inside.
    Pen->SetColor(clBtnHighlight);
    Line(C, FSepPos + 2, R.Top + 1, FSepPos + 2, R.Bottom);
    Pen->SetColor(clBtnShadow);
    Line(C, FSepPos + 1, R.Top + 2, FSepPos + 1, R.Bottom);
    Line(C, R.Right, R.Top, R.Left, R.Top);
    C->LineTo(R.Left, R.Bottom);
    Pen->SetColor(clBlack);
    Line(C, R.Right - 1, R.Top + 1, R.Left + 1, R.Top + 1);
    C->LineTo(R.Left + 1, R.Bottom - 1);
  }

  // Every painted row is judged; only Error is looked at here.
  bool Error = false;
  bool AllowEdit = false;
  EditChanged(Field, Field->DisplayText(), AllowEdit, Error);

  TRect LabelRect(R.Left, R.Top + 1, FSepPos, R.Bottom - 1);
  if (Selected) LabelRect = TRect(R.Left + 1, R.Top + 2, FSepPos + 1, R.Bottom - 1);
  C->SetFont(Selected ? FHighlightFont : FLabelFont);

  SetBkMode(C->Handle(), TRANSPARENT);
  const String Label = "  " + Field->DisplayLabel();
  UINT Format = DT_LEFT;
  if (FLabelAlignment == taRightJustify) {
    LabelRect.Right -= 5;
    Format = DT_RIGHT;
  } else if (FLabelAlignment == taCenter) {
    Format = DT_CENTER;
  }
  RECT LR = LabelRect;
  DrawText(C->Handle(), Label.c_str(), static_cast<int>(Label.size()), &LR, Format);

  Pen->SetColor(clBtnFace);
  C->Font()->SetColor(clNavy);

  if (Selected) {
    // A focused editor covers the cell: it is left alone, and so is FValueRect.
    if (FActiveEditor && FActiveEditor->Focused()) return;
    if (FActiveEditor) FActiveEditor->SetVisible(false);
    FValueRect = ItemRect(ItemIndex());
    FValueRect.Left = FSepPos + 2;
    FValueRect.Top = FValueRect.Top + 2;
    if (Field->ReadOnly() || FDataLink->ReadOnly()) {
      C->Brush()->SetColor(FReadonlyColor);
      C->SetFont(FReadonlyFont);
    } else {
      C->Brush()->SetColor(FHighlightColor);
      C->SetFont(FHighlightFont);
    }
    if (Error) C->Brush()->SetColor(FErrorColor);
    C->FillRect(FValueRect);
    SetBkColor(C->Handle(), GetSysColor(COLOR_HIGHLIGHT));
    SetBkMode(C->Handle(), OPAQUE);
    C->Font()->SetColor(clHighlightText);
    DrawValue(Index, FValueRect, Field, true);
  } else {
    TRect Cell = R;
    Cell.Left = FSepPos + 2;
    if (Error) {
      C->Brush()->SetColor(FErrorColor);
      C->FillRect(TRect(FSepPos + 3, R.Top + 1, R.Right, R.Bottom - 1));
    } else {
      C->Brush()->SetColor(FLabelColor);
    }
    DrawValue(Index, Cell, Field, false);
  }

  // The list box's dispatch inverts the same rectangle over a focused row once more.
  if (State.Contains(odFocused) && Selected) C->DrawFocusRect(R);
}

// A row without a descriptor, or whose descriptor has no presenter, shows its value as
// plain text, where the plain-text presenter would put it.
void TXelRowscope::DrawValue(const Integer Index, const TRect& Rect, TField* Field, bool Selected) {
  if (Index >= 0 && Index < FViewerList->Count()) {
    auto* Viewer = static_cast<TDBViewerobj*>(FViewerList->Items(Index));
    if (Viewer && Viewer->FInspectorControl) {
      Viewer->FInspectorControl->DrawValue(Canvas(), Rect, Selected);
      return;
    }
  }
  Canvas()->TextOut(Rect.Left + 2, Rect.Top + 2, Field->DisplayText());
}
