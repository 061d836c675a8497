/*
 * Builds the two-record table, opens an inspector form over it and turns test actions into
 * injected input. Clicks, keys and typed text all end in Pump, so their effects have been
 * processed when the helper returns. Coordinates are the inspector's own and are mapped to the
 * form only at injection.
 */
#include "EditingFixture.h"

TTableSpec EditingTable() {
  return {"editing",
          {{"NAME", 'C', 20}, {"CITY", 'C', 20}, {"NOTES", 'M'}, {"ACTIVE", 'L'}, {"PHOTO", 'G'}, {"SCAN", 'G'}},
          {{std::string("Anna Berg"), std::string("Bern"), std::string("first line"), true,
            SolidBitmap(100, 50, 0xFF0000), dbf::Value{}},
           {std::string("Carl"), std::string("Chur"), std::string(""), false, dbf::Value{}, dbf::Value{}}}};
}

void EditingTest::SetUp() {
  WriteTable(Dir.Path(), EditingTable());
  OpenForm();
}

void EditingTest::OpenForm() {
  // The old form goes first, releasing the table file before a new one opens it; input left over
  // from it is then dropped.
  F.reset();
  win::ResetInput();
  F = std::make_unique<TInspectorForm>(Dir.Path(), "editing.dbf");
  F->Form->SetBounds(0, 0, 420, 420);
  F->Inspector->SetBounds(0, 0, 300, 400);
  F->Table->Open();
  ASSERT_EQ(Insp()->Items()->Count(), 6);
  F->Form->Show();
  Insp()->SetFocus();
  Pump();
}

void EditingTest::TearDown() {
  F.reset();
  win::ResetInput();
}

void EditingTest::Pump() {
  for (int i = 0; i < 5; ++i) Application->ProcessMessages();
}

int EditingTest::VisibleEditors() const {
  int n = 0;
  for (int i = 0; i < Insp()->ControlCount(); ++i)
    if (Insp()->Controls(i)->Visible()) ++n;
  return n;
}

// A row rectangle of (0, 22, 300, 44) with the separator at 100 gives (102, 24, 300, 44).
TRect EditingTest::Cell(int I) const {
  TRect R = Insp()->ItemRect(I);
  R.Left = Access::SepPos(Insp()) + 2;
  R.Top += 2;
  return R;
}

void EditingTest::SelectRow(int I) {
  const TRect R = Insp()->ItemRect(I);
  Click(5, R.Top + R.Height() / 2);
}

void EditingTest::Mouse(UINT Message, int X, int Y) {
  const TPoint P = Insp()->ClientToScreen(TPoint(X, Y));
  const TPoint Origin = F->Form->ClientToScreen(TPoint(0, 0));
  win::InjectMouse(F->Form->Handle(), Message, P.X - Origin.X, P.Y - Origin.Y);
  Pump();
}

void EditingTest::Click(int X, int Y, UINT Down) {
  Mouse(Down, X, Y);
  // Windows numbers each button's release one above its press: WM_LBUTTONDOWN 0x0201, WM_LBUTTONUP
  // 0x0202.
  Mouse(Down + 1, X, Y);
}

void EditingTest::Key(int VK, bool Shift) {
  if (Shift) win::SetKeyState(VK_SHIFT, true);
  win::InjectKey(VK, true);
  Pump();
  win::InjectKey(VK, false);
  if (Shift) win::SetKeyState(VK_SHIFT, false);
  Pump();
}

void EditingTest::Type(const char* Text) {
  for (const char* c = Text; *c; ++c) {
    // The cast keeps characters above 127 from turning negative where char is signed.
    win::InjectChar(static_cast<unsigned char>(*c));
    Pump();
  }
}

void EditingTest::Settle() { win::ResetInput(); }
