// Editor activation: a click into the current row's value cell or a key opens the editor of
// the row's kind over the cell. The inspector keeps one editor per editor class, shared by
// every row whose kind uses it and bound anew (field, place, read-only state, colour,
// hooks) at every opening; the press that opened it is replayed into it.
//
// Sections: ActivateEditor - Active - the shared editors - binding per kind - the replay.
#include <cstdint>

#include "inspector/InplaceEditors.h"
#include "inspector/RowKinds.h"
#include "inspector/Rowscope.h"

// ---- ActivateEditor -----------------------------------------------------------------------

// A row that is not there (no current row, or an item added from outside, without a field
// or a descriptor) opens nothing, and neither does a read-only one; FActiveEditor nil tells
// the caller.
void TXelRowscope::ActivateEditor(Integer Index, const TPoint& P) {
  FActiveEditor = nullptr;
  if (Index < 0 || Index >= Items()->Count() || Index >= FViewerList->Count()) return;
  TObject* Item = Items()->Objects(Index);
  auto* Viewer = static_cast<TDBViewerobj*>(FViewerList->Items(Index));
  if (!Is<TField>(Item) || !Viewer) return;
  auto* Field = static_cast<TField*>(Item);
  if (Field->ReadOnly() || ReadOnly()) return;
  TBaseInspectorControl* Presenter = Viewer->FInspectorControl;
  if (!Presenter) return;
  Presenter->Active(FValueRect, P, true);
}

// ---- Active -------------------------------------------------------------------------------

void TBaseInspectorControl::Active(const TRect& Rect, const TPoint& P, bool Show) {
  if (!Show) {
    if (FControl) {
      FControl->Hide();
      FControl = nullptr;
    }
    return;
  }
  // The cell as it stood when the activation began, whatever painting does meanwhile.
  const TRect Cell = Rect;
  if (!FControl) {
    CreateControlClass();
    if (!FControl) return;
  }
  AssignPropertys(Cell);
  // Visible first: a hidden control cannot take the focus.
  FControl->SetVisible(true);
  FControl->SetFocus();
  FInspector->FActiveEditor = FControl;
  if (P.X > 0 || P.Y > 0) {
    POINT Q{P.X, P.Y};
    MapWindowPoints(FInspector->Handle(), FControl->Handle(), &Q, 1);
    // Y above X in one 32-bit value, as the press message carries a point.
    const auto Packed = static_cast<std::uint32_t>(Q.y) * 65536u + static_cast<std::uint32_t>(Q.x);
    DoSendmessage(static_cast<Integer>(Packed));
  }
}

// ---- the shared editors -------------------------------------------------------------------

bool TBaseInspectorControl::RowReadOnly() const { return FField->ReadOnly() || FInspector->ReadOnly(); }

template <class E, class F>
void TBaseInspectorControl::CreateSharedEditor(F SetFixed) {
  const Integer I = FInspector->findcontrolClass(E::StaticClass());
  if (I >= 0) {
    FControl = static_cast<TWinControl*>(FInspector->FEditorList->Items(I));
    return;
  }
  auto* Editor = new E(this);
  FControl = Editor;
  SetFixed(Editor);
  FInspector->FEditorList->Add(Editor);
}

// The fixed properties, in the order each kind sets them; the data source is set only here.
void TBaseInspectorControl::CreateControlClass() {
  CreateSharedEditor<TInplaceEdit>([this](TInplaceEdit* E) {
    E->SetBorderStyle(bsNone);
    E->SetParent(FInspector);
    E->SetDataSource(FInspector->DataSource());
  });
}

void TMemoInspectorControl::CreateControlClass() {
  CreateSharedEditor<TInplaceMemo>([this](TInplaceMemo* E) {
    E->SetBorderStyle(bsNone);
    E->SetScrollBars(ssVertical);
    E->SetParent(FInspector);
    E->SetDataSource(FInspector->DataSource());
  });
}

void TBoolInspectorControl::CreateControlClass() {
  CreateSharedEditor<TInplaceCheckbox>([this](TInplaceCheckbox* E) {
    E->SetParent(FInspector);
    E->SetDataSource(FInspector->DataSource());
  });
}

// A row whose picture is empty (or could not be read when it was painted) has nothing to
// show or edit: it gets no editor, and a key that asked for one goes on to the list.
void TPictureInspectorControl::CreateControlClass() {
  if (FPicture->Width() <= 0 || FPicture->Height() <= 0) return;
  CreateSharedEditor<TInplaceImage>([this](TInplaceImage* E) {
    E->SetParent(FInspector);
    E->SetBorderStyle(bsNone);
    E->SetStretch(true);
    E->SetQuickDraw(false);
    E->SetDataSource(FInspector->DataSource());
  });
}

// ---- binding per kind ---------------------------------------------------------------------
// An editor that is not of the kind's class (a custom kind that brings its own editor but
// keeps this binding) raises the framework's invalid-cast error.

template <class E>
void TBaseInspectorControl::Bind(E* Editor, const TRect& Place) {
  const bool RO = RowReadOnly();
  Editor->SetDataField(FField->FieldName());
  Editor->SetBounds(Place.Left, Place.Top, Place.Right - Place.Left, Place.Bottom - Place.Top);
  Editor->SetReadOnly(RO);
  Editor->SetColor(RO ? FInspector->FReadonlyColor : FInspector->FEditColor);
}

// The text is judged at once, before the hooks are attached: a refusal (the silent abort)
// leaves the editor hidden and unhooked.
void TBaseInspectorControl::AssignPropertys(const TRect& Rect) {
  auto* Editor = As<TDBEdit>(FControl);
  Bind(Editor, Rect);
  if (!RowReadOnly()) DBEditOnchange(FControl);
  Editor->SetOnExit(TNotifyEvent(this, &TBaseInspectorControl::DBEditOnExit));
  Editor->SetOnChange(TNotifyEvent(this, &TBaseInspectorControl::DBEditOnchange));
}

// The memo's text is first judged at its first change.
void TMemoInspectorControl::AssignPropertys(const TRect& Rect) {
  auto* Editor = As<TDBMemo>(FControl);
  Bind(Editor, Rect);
  Editor->SetOnExit(TNotifyEvent(this, &TBaseInspectorControl::DBEditOnExit));
  Editor->SetOnChange(TNotifyEvent(this, &TBaseInspectorControl::DBEditOnchange));
}

// One pixel right of the cell's left edge and one pixel wider than the cell.
void TBoolInspectorControl::AssignPropertys(const TRect& Rect) {
  auto* Editor = As<TDBCheckBox>(FControl);
  Bind(Editor, TRect(Rect.Left + 1, Rect.Top, Rect.Right + 2, Rect.Bottom));
  Editor->SetOnExit(TNotifyEvent(this, &TBaseInspectorControl::DBEditOnExit));
}

// The image covers only the fitted picture, moved to the cell's left edge plus one pixel;
// the rest of the cell shows the editor colour.
void TPictureInspectorControl::AssignPropertys(const TRect& Rect) {
  auto* Editor = As<TDBImage>(FControl);
  TCanvas* Canvas = FInspector->Canvas();
  Canvas->Brush()->SetColor(FInspector->FEditColor);
  Canvas->FillRect(TRect(Rect.Left, Rect.Top + 1, Rect.Right, Rect.Bottom));
  TRect D = GetDrawRect(Rect);
  const Integer dx = Rect.Left - D.Left;
  Bind(Editor, TRect(D.Left + dx + 1, D.Top, D.Right + dx + 1, D.Bottom));
  Editor->SetOnMouseDown(TMouseEvent(this, &TBaseInspectorControl::DBMouseDown));
  Editor->SetOnDblClick(TNotifyEvent(this, &TBaseInspectorControl::dbdblclick));
}

// ---- the replay ---------------------------------------------------------------------------

// Posted, not sent: the editor takes the press after the current message, once it is
// visible and focused, so the caret lands where the user clicked.
void TBaseInspectorControl::DoSendmessage(Integer LParam) {
  PostMessageA(FControl->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, static_cast<LPARAM>(LParam));
}

// A press into a picture row's cell is not replayed: the image editor reports presses, and
// the one that opened it is no press on it.
void TPictureInspectorControl::DoSendmessage(Integer LParam) { (void)LParam; }
