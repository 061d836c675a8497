// Editor activation on a shown inspector: which editor opens for which row, where it lies,
// how it is bound, that one editor per class serves every row of its kind, the judging of
// the single-line editor's text on opening and its veto, and the replay of the opening
// press. Input is injected and goes through the message loop.
#include "EditingFixture.h"
#include "inspector/PictureFit.h"

namespace {

// A plain-text kind that records the press it replays.
class TRecordingKind : public TBaseInspectorControl {
  DECLARE_CLASS(TRecordingKind, TBaseInspectorControl)
public:
  using TBaseInspectorControl::TBaseInspectorControl;
  void DoSendmessage(Integer LParam) override {
    Replayed.push_back(LParam);
    inherited::DoSendmessage(LParam);
  }
  static inline std::vector<Integer> Replayed;
};
DEFINE_CLASS(TRecordingKind) {}

// A kind that brings no editor.
class TNoEditorKind : public TBaseInspectorControl {
  DECLARE_CLASS(TNoEditorKind, TBaseInspectorControl)
public:
  using TBaseInspectorControl::TBaseInspectorControl;
  void CreateControlClass() override {}
};
DEFINE_CLASS(TNoEditorKind) {}

// An editor class derived from the single-line editor, as a custom kind may bring one.
// The picture kind, looking at the inspector's pixels right after its binding.
class TProbePictureKind : public TPictureInspectorControl {
  DECLARE_CLASS(TProbePictureKind, TPictureInspectorControl)
public:
  using TPictureInspectorControl::TPictureInspectorControl;
  void AssignPropertys(const TRect& Rect) override {
    inherited::AssignPropertys(Rect);
    auto* Form = static_cast<TForm*>(FInspector->Parent());
    const TPoint O = Form->ScreenToClient(FInspector->ClientToScreen(TPoint(0, 0)));
    auto At = [&](int X, int Y) { return Form->Surface().At(O.X + X, O.Y + Y); };
    TopRow = At(Rect.Right - 5, Rect.Top);
    Inside = At(Rect.Right - 5, Rect.Top + 1);
    LastPixel = At(Rect.Right - 1, Rect.Bottom - 1);
  }
  static inline vcl::Pixel TopRow, Inside, LastPixel;
};
DEFINE_CLASS(TProbePictureKind) {}

class TWideEdit : public TInplaceEdit {
  DECLARE_CLASS(TWideEdit, TInplaceEdit)
public:
  using TInplaceEdit::TInplaceEdit;
};
DEFINE_CLASS(TWideEdit) {}

// What a data-aware editor is bound to.
struct TBinding {
  String DataField;
  TDataSource* Source = nullptr;
  bool ReadOnly = false;
};
template <class E>
TBinding BindingAs(TWinControl* Editor) {
  auto* e = static_cast<E*>(Editor);
  return {e->DataField(), e->DataSource(), e->ReadOnly()};
}
TBinding BindingOf(TWinControl* E) {
  if (Is<TDBEdit>(E)) return BindingAs<TDBEdit>(E);
  if (Is<TDBMemo>(E)) return BindingAs<TDBMemo>(E);
  if (Is<TDBCheckBox>(E)) return BindingAs<TDBCheckBox>(E);
  return BindingAs<TDBImage>(E);
}

class Activation : public EditingTest {
public:
  // Opens row I's editor with a click inside its value cell, away from the separator.
  void OpenByClick(int I) {
    SelectRow(I);
    const TRect C = Cell(I);
    Click(C.Left + 10, C.Top + 5);
  }
  void ShowClass(TBaseInspectorControlClass Kind, const char* ForField) {
    Insp()->SetOnGetShowClass(TOnGetShowClass::FromFunction(
        [Kind, ForField](TObject*, TField* AField, Integer&) -> TBaseInspectorControlClass {
          return AField->FieldName() == ForField ? Kind : nullptr;
        }));
    F->Table->Refresh();  // a rebuild asks again
  }
};

// Each kind's editor over its cell, bound to the row's field, focused and active.
TEST_F(Activation, EachKindOpensItsEditorOverTheCell) {
  struct Case {
    int Row;
    TClass Class;
    const char* Field;
    // The editor's bounds from the cell.
    TRect (*Place)(const TRect& Cell);
  };
  const Case Cases[] = {
      {kName, TInplaceEdit::StaticClass(), "NAME", [](const TRect& C) { return C; }},
      {kNotes, TInplaceMemo::StaticClass(), "NOTES", [](const TRect& C) { return C; }},
      {kActive, TInplaceCheckbox::StaticClass(), "ACTIVE",
       [](const TRect& C) { return TRect(C.Left + 1, C.Top, C.Right + 2, C.Bottom); }},
      {kPhoto, TInplaceImage::StaticClass(), "PHOTO",
       [](const TRect& C) {
         const TRect D = FitPictureRect(C, 100, 50);
         return TRect(C.Left + 1, D.Top, C.Left + 1 + D.Width(), D.Bottom);
       }},
  };
  Insp()->SetEditColor(clYellow);
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.Field);
    OpenByClick(c.Row);
    TWinControl* E = Active();
    ASSERT_NE(E, nullptr);
    EXPECT_EQ(E->ClassType(), c.Class);
    EXPECT_EQ(E->Owner(), Presenter(c.Row));
    EXPECT_EQ(E->Parent(), Insp());
    EXPECT_EQ(E->BoundsRect(), c.Place(Cell(c.Row)));
    EXPECT_TRUE(E->Visible());
    EXPECT_TRUE(E->Focused());
    EXPECT_EQ(E->Color(), clYellow);
    const TBinding B = BindingOf(E);
    EXPECT_EQ(B.DataField, c.Field);
    EXPECT_EQ(B.Source, F->Source);
    EXPECT_FALSE(B.ReadOnly);
    Key(VK_ESCAPE);
  }
  // The fixed properties.
  ASSERT_EQ(Editors()->Count(), 4);
  auto* Edit = static_cast<TInplaceEdit*>(Editors()->Items(0));
  EXPECT_EQ(Edit->BorderStyle(), bsNone);
  auto* Memo = static_cast<TInplaceMemo*>(Editors()->Items(1));
  EXPECT_EQ(Memo->BorderStyle(), bsNone);
  EXPECT_EQ(Memo->ScrollBars(), ssVertical);
  auto* Image = static_cast<TInplaceImage*>(Editors()->Items(3));
  EXPECT_EQ(Image->BorderStyle(), bsNone);
  EXPECT_TRUE(Image->Stretch());
  EXPECT_FALSE(Image->QuickDraw());
}

// A row whose field has become read-only by the time it is bound: the editor is read-only
// in the read-only colour, and the single-line text is not judged.
TEST_F(Activation, BindingFollowsTheReadOnlyStateOfTheMoment) {
  int Judged = 0;
  Insp()->SetOnEditChange(TOnChangeEdit::FromFunction(
      [&](TObject*, TField*, String, bool& AllowEdit, bool&) { Judged += AllowEdit; }));
  Insp()->ReadonlyAttr()->setcolor(clAqua);
  SelectRow(kName);
  Judged = 0;
  Field("NAME")->SetReadOnly(true);
  Presenter(kName)->Active(Cell(kName), TPoint(0, 0), true);
  ASSERT_NE(Active(), nullptr);
  EXPECT_TRUE(BindingOf(Active()).ReadOnly);
  EXPECT_EQ(Active()->Color(), clAqua);
  EXPECT_EQ(Judged, 0);
}

// Read-only rows, no current row and a kind without editor open nothing, and the key goes
// on to the list box.
TEST_F(Activation, RefusedRowsOpenNothingAndLeaveTheKeyToTheList) {
  struct Case {
    const char* What;
    void (*Prepare)(Activation&);
    int Row;  // selected before the key, -1 for none
  };
  const Case Cases[] = {
      {"read-only field", [](Activation& T) { T.Field("NAME")->SetReadOnly(true); }, kName},
      {"read-only inspector", [](Activation& T) { T.Insp()->SetReadOnly(true); }, kCity},
      {"no current row", [](Activation&) {}, -1},
      {"kind without editor", [](Activation& T) { T.ShowClass(TNoEditorKind::StaticClass(), "CITY"); }, kCity},
      {"item added from outside", [](Activation& T) { T.Insp()->Items()->AddObject("", nullptr); }, kScan + 1},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.What);
    OpenForm();
    c.Prepare(*this);
    if (c.Row >= 0) {
      OpenByClick(c.Row);
      EXPECT_EQ(Active(), nullptr);
      EXPECT_EQ(VisibleEditors(), 0);
    }
    Key(VK_END);  // the list box's own key: the last row
    EXPECT_EQ(Active(), nullptr);
    EXPECT_EQ(VisibleEditors(), 0);
    EXPECT_EQ(Insp()->ItemIndex(), Insp()->Items()->Count() - 1);
    EXPECT_TRUE(Insp()->Focused());
  }
}

// Two rows of one kind share one editor, owned by the row that made it and re-bound to the
// other; a record move frees it and the next opening makes a new one.
TEST_F(Activation, OneEditorPerClassSharedUntilTheRebuild) {
  OpenByClick(kName);
  TWinControl* First = Active();
  Key(VK_ESCAPE);
  Click(Cell(kCity).Left + 10, Cell(kCity).Top + 5);  // selects the row and opens at once
  EXPECT_EQ(Insp()->ItemIndex(), kCity);
  EXPECT_EQ(Active(), First);
  EXPECT_EQ(Editors()->Count(), 1);
  EXPECT_EQ(First->Owner(), Presenter(kName));
  EXPECT_EQ(Access::Control(Presenter(kCity)), First);
  EXPECT_EQ(BindingOf(First).DataField, "CITY");
  EXPECT_EQ(First->BoundsRect(), Cell(kCity));
  EXPECT_EQ(First->Text(), "Bern");
  Key(VK_ESCAPE);

  F->Table->Next();
  EXPECT_EQ(Editors()->Count(), 0);
  EXPECT_EQ(Active(), nullptr);
  EXPECT_EQ(Insp()->ControlCount(), 0);
  OpenByClick(kCity);
  ASSERT_NE(Active(), nullptr);
  EXPECT_EQ(Editors()->Count(), 1);
  EXPECT_EQ(Active()->Owner(), Presenter(kCity));
  EXPECT_EQ(Active()->Text(), "Chur");
}

// A record move while an editor is open and focused: what was typed is posted, the editor
// goes with the rebuild and the inspector carries on.
TEST_F(Activation, RecordMoveWhileEditingFreesTheOpenEditor) {
  OpenByClick(kCity);
  ASSERT_NE(Active(), nullptr);
  Key(VK_END);
  Type("!");
  F->Table->Next();
  Pump();
  EXPECT_EQ(Editors()->Count(), 0);
  EXPECT_EQ(Insp()->ControlCount(), 0);
  EXPECT_EQ(Field("CITY")->AsString(), "Chur");
  F->Table->Prior();
  EXPECT_EQ(Field("CITY")->AsString(), "Bern!");
  OpenByClick(kCity);
  ASSERT_NE(Active(), nullptr);
  EXPECT_EQ(Active()->Text(), "Bern!");
}

TEST_F(Activation, FindcontrolClassMatchesDerivedClassesAndSkipsNil) {
  Editors()->Add(nullptr);
  auto* Memo = new TInplaceMemo(Presenter(kNotes));
  Editors()->Add(Memo);
  auto* Wide = new TWideEdit(Presenter(kName));
  Editors()->Add(Wide);
  struct Case {
    TClass Class;
    Integer Index;
  };
  const Case Cases[] = {{TInplaceEdit::StaticClass(), 2}, {TWideEdit::StaticClass(), 2},
                        {TDBEdit::StaticClass(), 2},      {TInplaceMemo::StaticClass(), 1},
                        {TCustomEdit::StaticClass(), 1},  {TInplaceCheckbox::StaticClass(), -1},
                        {TWinControl::StaticClass(), 1}};
  for (const Case& c : Cases) EXPECT_EQ(Insp()->findcontrolClass(c.Class), c.Index) << c.Class->ClassName();
  // The derived editor created first serves the plain rows.
  OpenByClick(kName);
  EXPECT_EQ(Active(), Wide);
}

// Opening the single-line editor judges the bound text before the editor shows; the memo's
// opening judges nothing.
TEST_F(Activation, SingleLineTextIsJudgedBeforeItShows) {
  struct TCall {
    TField* Field;
    std::string Text;
    bool AllowEdit, Error, Shown;
  };
  std::vector<TCall> Calls;
  Insp()->SetEditColor(clLime);
  Insp()->SetOnEditChange(
      TOnChangeEdit::FromFunction([&](TObject*, TField* Field, String Text, bool& AllowEdit, bool& Error) {
        if (!AllowEdit) return;  // painting's judging
        const auto* E = Access::Control(Presenter(kName));
        Calls.push_back({Field, Text, AllowEdit, Error, E && E->Visible()});
        Error = true;
      }));
  OpenByClick(kName);
  ASSERT_EQ(Calls.size(), 1u);
  EXPECT_EQ(Calls[0].Field, Field("NAME"));
  EXPECT_EQ(Calls[0].Text, "Anna Berg");
  EXPECT_FALSE(Calls[0].Error);
  EXPECT_FALSE(Calls[0].Shown);
  EXPECT_EQ(Active()->Color(), Insp()->ErrorColor());
  Key(VK_ESCAPE);
  Calls.clear();
  OpenByClick(kNotes);
  ASSERT_NE(Active(), nullptr);
  EXPECT_TRUE(Calls.empty());
  EXPECT_EQ(Active()->Color(), clLime);
}

// A handler that refuses the opening: the editor stays hidden and unhooked, nothing is
// active, no message shows, and the key that asked goes nowhere. Only the single-line
// editor can be refused.
TEST_F(Activation, RefusalOnOpeningKeepsTheEditorClosedSilently) {
  Insp()->SetOnEditChange(
      TOnChangeEdit::FromFunction([](TObject*, TField*, String, bool& AllowEdit, bool&) { AllowEdit = false; }));
  const String Before = Application->LastExceptionText();
  OpenByClick(kName);
  EXPECT_EQ(Active(), nullptr);
  ASSERT_EQ(Editors()->Count(), 1);
  auto* Edit = static_cast<TInplaceEdit*>(Editors()->Items(0));
  EXPECT_FALSE(Edit->Visible());
  EXPECT_FALSE(Edit->OnChange());
  EXPECT_FALSE(Edit->OnExit());
  EXPECT_EQ(BindingOf(Edit).DataField, "NAME");
  EXPECT_TRUE(Insp()->Focused());
  Key(VK_END);
  EXPECT_EQ(Insp()->ItemIndex(), kName);
  EXPECT_EQ(Edit->Text(), "Anna Berg");
  EXPECT_EQ(Application->LastExceptionText(), Before);

  OpenByClick(kNotes);
  ASSERT_NE(Active(), nullptr);
  EXPECT_TRUE(Active()->Visible());
}

// The opening press is replayed into the editor at the mapped point, so the caret lands
// where the user clicked.
TEST_F(Activation, ClickReplayPutsTheCaretAtTheClick) {
  ShowClass(TRecordingKind::StaticClass(), "NAME");
  SelectRow(kName);
  const TRect C = Cell(kName);
  struct Case {
    int X;
    int Caret;  // -1: strictly inside the text
  };
  const Case Cases[] = {{C.Left + 4, 0}, {C.Right - 10, 9}, {C.Left + 30, -1}};
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.X);
    TRecordingKind::Replayed.clear();
    Click(c.X, C.Top + 6);
    auto* E = static_cast<TCustomEdit*>(Active());
    ASSERT_NE(E, nullptr);
    ASSERT_EQ(TRecordingKind::Replayed.size(), 1u);
    const int X = c.X - E->Left(), Y = C.Top + 6 - E->Top();
    EXPECT_EQ(TRecordingKind::Replayed[0], Y * 65536 + X);
    EXPECT_EQ(E->SelLength(), 0);
    if (c.Caret >= 0)
      EXPECT_EQ(E->SelStart(), c.Caret);
    else {
      EXPECT_GT(E->SelStart(), 0);
      EXPECT_LT(E->SelStart(), 9);
    }
    Key(VK_ESCAPE);
  }
}

// The check box receives the opening press: a click into a boolean row's cell flips it,
// and the field takes it when the box is left.
TEST_F(Activation, ClickIntoBooleanCellFlipsTheBox) {
  OpenByClick(kActive);
  auto* Box = static_cast<TInplaceCheckbox*>(Active());
  ASSERT_NE(Box, nullptr);
  EXPECT_EQ(Box->State(), cbUnchecked);
  Key(VK_RETURN);
  EXPECT_FALSE(Field("ACTIVE")->AsBoolean());
}

// A letter on an editable row opens the single-line editor with the letter typed into it.
TEST_F(Activation, TypingALetterOpensTheEditorWithIt) {
  SelectRow(kCity);
  Key('Z');
  auto* E = static_cast<TCustomEdit*>(Active());
  ASSERT_NE(E, nullptr);
  EXPECT_TRUE(E->Focused());
  EXPECT_EQ(E->Text(), "z");
  EXPECT_EQ(E->SelStart(), 1);
}

// The picture kind fills the cell below its top pixel row in the editor colour before the
// image editor, which covers only the fitted picture, goes over it.
TEST_F(Activation, PictureCellIsFilledInTheEditColour) {
  ShowClass(TProbePictureKind::StaticClass(), "PHOTO");
  Insp()->SetEditColor(clYellow);
  SelectRow(kPhoto);
  const TRect C = Cell(kPhoto);
  Click(C.Left + 10, C.Top + 5);
  ASSERT_NE(Active(), nullptr);
  const vcl::Pixel Yellow = vcl::PixelFromColorRef(ColorToRGB(clYellow));
  EXPECT_NE(TProbePictureKind::TopRow, Yellow);
  EXPECT_EQ(TProbePictureKind::Inside, Yellow);
  EXPECT_EQ(TProbePictureKind::LastPixel, Yellow);
}

// A picture row's editor: no replay of the opening press, presses on it reported with the
// row's field in screen coordinates; a picture row whose picture is empty opens nothing.
TEST_F(Activation, PictureEditorReportsPressesOnIt) {
  struct TNotice {
    TField* Field;
    TRowscopeItemEvent Event;
    Integer X, Y;
  };
  std::vector<TNotice> Notices;
  Insp()->SetOnItemNotify(
      TOnItemNotify::FromFunction([&](TObject*, TField* Field, TRowscopeItemEvent Event, Integer X, Integer Y) {
        Notices.push_back({Field, Event, X, Y});
      }));
  OpenByClick(kPhoto);
  TWinControl* Image = Active();
  ASSERT_NE(Image, nullptr);
  EXPECT_TRUE(Notices.empty());
  Settle();
  const TPoint In(Image->Left() + 5, Image->Top() + 7);
  Click(In.X, In.Y, WM_RBUTTONDOWN);
  ASSERT_EQ(Notices.size(), 1u);
  EXPECT_EQ(Notices[0].Field, Field("PHOTO"));
  EXPECT_EQ(Notices[0].Event, rscrightmouse);
  const TPoint Screen = Insp()->ClientToScreen(In);
  EXPECT_EQ(Notices[0].X, Screen.X);
  EXPECT_EQ(Notices[0].Y, Screen.Y);
  Key(VK_ESCAPE);

  OpenByClick(kScan);
  EXPECT_EQ(Active(), nullptr);
  EXPECT_EQ(VisibleEditors(), 0);
  EXPECT_TRUE(Insp()->Focused());
  Key(VK_HOME);  // no editor: the key is the list box's
  EXPECT_EQ(Insp()->ItemIndex(), kName);
}

}  // namespace
