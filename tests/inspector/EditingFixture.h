// What the editing and input tests share: an inspector on a shown form over a table with a
// row of each kind, driven by injected mouse and keys through the ordinary message loop.
#pragma once
#include <memory>
#include <string>

#include "InspectorFixture.h"
#include "bde/DBTables.h"
#include "win/Input.h"

// Rows: NAME, CITY (plain text), NOTES (memo), ACTIVE (boolean), PHOTO (a 100 x 50
// picture), SCAN (an empty picture). Two records.
TTableSpec EditingTable();

class EditingTest : public ::testing::Test {
public:
  enum Row { kName, kCity, kNotes, kActive, kPhoto, kScan };

  void SetUp() override;
  // A new form and inspector over the table file as it stands.
  void OpenForm();
  void TearDown() override;
  TXelRowscope* Insp() const { return F->Inspector; }
  TBaseInspectorControl* Presenter(int I) const { return Access::Presenter(Insp(), I); }
  TWinControl* Active() const { return Access::ActiveEditor(Insp()); }
  TList* Editors() const { return Access::EditorList(Insp()); }
  TField* Field(const char* Name) const { return F->Table->FieldByName(Name); }

  void Pump();
  // The inspector's children in sight: open editors.
  int VisibleEditors() const;
  // The selected row's value cell as painting records it.
  TRect Cell(int I) const;
  // A left click on row I's label column: the list box selects the row and paints it,
  // which records its value cell.
  void SelectRow(int I);
  // Mouse input at a point of the inspector's client area; a click is a press, the message
  // loop, then a release, as a hand does it.
  void Mouse(UINT Message, int X, int Y);
  void Click(int X, int Y, UINT Down = WM_LBUTTONDOWN);
  // A key pressed and released at the keyboard; with Shift, Shift is held from before (its
  // own press went elsewhere).
  void Key(int VK, bool Shift = false);
  void Type(const char* Text);
  // Forgets the last press and releases every key, so the next press is a single one.
  void Settle();

  TTempDir Dir;
  std::unique_ptr<TInspectorForm> F;
};
