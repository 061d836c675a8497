// The row kinds: construction, value painting per kind and the picture fit. Opening a
// kind's editor (Active, CreateControlClass, AssignPropertys, DoSendmessage) is in
// Activation.cpp.
#include "inspector/RowKinds.h"

DEFINE_CLASS(TBaseInspectorControl) {}
DEFINE_CLASS(TMemoInspectorControl) {}
DEFINE_CLASS(TBoolInspectorControl) {}
DEFINE_CLASS(TPictureInspectorControl) {}

// ---- construction -----------------------------------------------------------------------

TBaseInspectorControl::TBaseInspectorControl(TComponent* AOwner)
    : TComponent(AOwner), FInspector(As<TXelRowscope>(AOwner)) {
  FControl = nullptr;
}

TPictureInspectorControl::TPictureInspectorControl(TComponent* AOwner) : TBaseInspectorControl(AOwner) {
  FPicture = new TPicture();
}

TPictureInspectorControl::~TPictureInspectorControl() { FreeAndNil(FPicture); }

// ---- value painting ---------------------------------------------------------------------

void TBaseInspectorControl::DrawValue(TCanvas* Canvas, const TRect& Rect, bool Selected) {
  (void)Selected;
  const TRect Cell = Rect;
  DoDrawValue(Canvas, Cell);
}

// One line in the canvas font, not clipped to the cell.
void TBaseInspectorControl::DoDrawValue(TCanvas* Canvas, const TRect& Rect) {
  Canvas->TextOut(Rect.Left + 2, Rect.Top + 2, FField->DisplayText());
}

// The value itself, not its display text, wrapped at word boundaries and clipped to the
// cell; an ampersand marks a mnemonic as everywhere else in the system's text drawing.
void TMemoInspectorControl::DoDrawValue(TCanvas* Canvas, const TRect& Rect) {
  const String Text = FField->AsString();
  RECT R = Rect;
  DrawText(Canvas->Handle(), Text.c_str(), static_cast<int>(Text.size()), &R, DT_WORDBREAK);
}

// A 15 x 15 box whatever the cell's height; a field without a value reads as False.
void TBoolInspectorControl::DoDrawValue(TCanvas* Canvas, const TRect& Rect) {
  const bool Checked = FField->AsBoolean();
  RECT Box{Rect.Left + 1, Rect.Top + 3, Rect.Left + 16, Rect.Top + 18};
  DrawFrameControl(Canvas->Handle(), &Box, DFC_BUTTON, DFCS_BUTTONCHECK | (Checked ? DFCS_CHECKED : 0u));
}

// The picture is decoded anew at every paint. An empty blob, data that is no bitmap or a
// failure while drawing leaves the cell as row painting left it, without a message.
void TPictureInspectorControl::DoDrawValue(TCanvas* Canvas, const TRect& Rect) {
  if (!Is<TBlobField>(FField)) return;
  try {
    FPicture->Assign(FField);
    TRect D = GetDrawRect(Rect);
    const Integer dx = Rect.Left - D.Left;
    D.Left += dx;
    D.Right += dx;
    Canvas->StretchDraw(D, FPicture->Graphic());
  } catch (...) {
    // A picture that cannot be shown leaves the cell blank; painting must go on.
  }
}

TRect TPictureInspectorControl::GetDrawRect(const TRect& Rect) const {
  return FitPictureRect(Rect, FPicture->Width(), FPicture->Height());
}
