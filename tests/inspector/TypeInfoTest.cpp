// What the inspector publishes: its properties in type-information order, their declared
// defaults, and the storing rules a form resource follows.
#include "InspectorFixture.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Streaming.h"

namespace {

// Keeps the order of the list, since the tests compare the sequence and not just the set of names.
std::vector<std::string> Names(const std::vector<const TPropInfo*>& Props) {
  std::vector<std::string> Out;
  for (const TPropInfo* P : Props) Out.push_back(P->Name);
  return Out;
}

// The inherited properties the inspector publishes again, in the order expected of its type
// information: properties up to Width, then the events. Both tests below build on this list, so a
// change in what is published must be made here at the same place.
const std::vector<std::string> Republished = {
    "Align",      "BorderStyle",    "Color",       "Ctl3D",       "DragCursor",  "DragMode",
    "Enabled",    "Font",           "ItemHeight",  "Items",       "ParentColor", "ParentCtl3D",
    "ParentFont", "ParentShowHint", "PopupMenu",   "ShowHint",    "Sorted",      "TabOrder",
    "Visible",    "Width",          "OnClick",     "OnDblClick",  "OnDragDrop",  "OnDragOver",
    "OnDrawItem", "OnEndDrag",      "OnEnter",     "OnExit",      "OnKeyDown",   "OnKeyPress",
    "OnKeyUp",    "OnMeasureItem",  "OnMouseDown", "OnMouseMove", "OnMouseUp",   "OnStartDrag"};
// What the inspector adds itself. The order is that of the type information, not the alphabet, and
// it also decides the order of the lines in a form resource.
const std::vector<std::string> Own = {"AutoCalcSep",      "DataSource",     "EditColor",    "ErrorColor",
                                      "Showhiddenfields", "LabelAlignment", "OnEditChange", "OnItemNotify",
                                      "OnGetShowClass",   "ReadOnly",       "ReadonlyAttr", "HighLightAttr"};

// OwnProps holds just the records the class itself declares, without those of its bases. The
// lambda collects their addresses because Names takes pointers, the form in which GetPropList
// hands them out.
TEST(InspectorTypeInfo, OwnPropertiesThenTheRepublishedOnesInOrder) {
  std::vector<std::string> Expected = Own;
  Expected.insert(Expected.end(), Republished.begin(), Republished.end());
  EXPECT_EQ(Names([] {
              std::vector<const TPropInfo*> V;
              for (const TPropInfo& P : TXelRowscope::StaticClass()->OwnProps()) V.push_back(&P);
              return V;
            }()),
            Expected);
}

// The bases' properties come first, unchanged; Width keeps the bases' place with the
// inspector's own record; nothing else is published.
TEST(InspectorTypeInfo, FullListStartsWithWhatTheBasesPublish) {
  const auto List = GetPropList(TXelRowscope::StaticClass());
  std::vector<std::string> Expected = {"Name",   "Tag",    "Left", "Top",         "Width",
                                       "Height", "Cursor", "Hint", "HelpContext", "TabStop"};
  Expected.insert(Expected.end(), Own.begin(), Own.end());
  // Width already stands fifth, among the bounds, and must not appear again at the end. That makes
  // 10 + 12 + 35 = 57 names in all.
  for (const std::string& N : Republished)
    if (N != "Width") Expected.push_back(N);
  EXPECT_EQ(Names(List), Expected);
  // The place in the list and the declaring class are separate matters. Width sits where the bases
  // put it, but its record must name the inspector, while its neighbours Left and Height still
  // name TControl.
  struct {
    const char* Name;
    TClass Declarer;
  } const Cases[] = {
      {"Name", TComponent::StaticClass()},      {"Tag", TComponent::StaticClass()},
      {"Left", TControl::StaticClass()},        {"Height", TControl::StaticClass()},
      {"Cursor", TControl::StaticClass()},      {"Hint", TControl::StaticClass()},
      {"HelpContext", TControl::StaticClass()}, {"TabStop", TCustomListBox::StaticClass()},
      {"Width", TXelRowscope::StaticClass()},   {"Ctl3D", TXelRowscope::StaticClass()},
  };
  for (const auto& C : Cases) {
    const TPropInfo* P = GetPropInfo(TXelRowscope::StaticClass(), C.Name);
    ASSERT_NE(P, nullptr) << C.Name;
    EXPECT_EQ(P->Declarer, C.Declarer) << C.Name;
  }
  // Style is not reachable through the type information, and so a form resource does not hold it
  // either.
  EXPECT_EQ(GetPropInfo(TXelRowscope::StaticClass(), "Style"), nullptr);
}

// A declared default is the value at which the writer leaves a property out, not necessarily the
// one a new control has: Color declares clWindow while a new inspector is clBtnFace. Changing a
// default here changes what existing form texts mean when they lack the line.
TEST(InspectorTypeInfo, DeclaredDefaults) {
  struct {
    const char* Name;
    bool HasDefault;
    std::int64_t Default;
  } const Cases[] = {
      {"Align", true, alNone},
      {"BorderStyle", true, bsSingle},
      {"Color", true, clWindow},
      {"Ctl3D", false, 0},
      {"DragCursor", true, crDrag},
      {"DragMode", true, dmManual},
      {"Enabled", true, 1},
      {"ItemHeight", false, 0},
      {"ParentColor", true, 0},
      {"ParentCtl3D", true, 1},
      {"ParentFont", true, 1},
      {"ParentShowHint", true, 1},
      {"ShowHint", false, 0},
      {"Sorted", true, 0},
      {"TabOrder", true, -1},
      {"Visible", true, 1},
      {"Width", false, 0},
      {"Cursor", true, crDefault},
      {"HelpContext", true, 0},
      {"TabStop", true, 1},
      {"AutoCalcSep", false, 0},
      {"Showhiddenfields", true, 0},
      {"LabelAlignment", true, taLeftJustify},
  };
  for (const auto& C : Cases) {
    const TPropInfo* P = GetPropInfo(TXelRowscope::StaticClass(), C.Name);
    ASSERT_NE(P, nullptr) << C.Name;
    EXPECT_EQ(P->HasDefault, C.HasDefault) << C.Name;
    // Rows without a default carry 0 only as a filler, so the number is not compared for them.
    if (C.HasDefault) {
      EXPECT_EQ(P->Default, C.Default) << C.Name;
    }
  }
  // The table compares constants with themselves, so a changed constant would go unnoticed there.
  // These two checks pin the actual numbers; clWindow has its top bit set and is therefore
  // compared as unsigned.
  EXPECT_EQ(crDrag, -12);
  EXPECT_EQ(static_cast<std::uint32_t>(clWindow), 0x80000005u);
}

// A form with a panel holding the inspector, so what follows the parent can be seen.
class InspectorStoring : public ::testing::Test {
protected:
  // The form owns both components, while the parents form a chain from form to panel to inspector.
  // The chain lets a test change a value one or two levels above the inspector.
  void SetUp() override {
    Form = new TForm(nullptr);
    Panel = new TPanel(Form);
    Panel->SetName("Panel1");
    Panel->SetParent(Form);
    R = new TXelRowscope(Form);
    R->SetName("Rows");
    R->SetParent(Panel);
  }
  // Deleting the form also destroys the panel and the inspector it owns, so a test must not delete
  // them itself.
  void TearDown() override { delete Form; }
  // Writes the inspector alone, so a name found in the text cannot come from the panel or the
  // form.
  std::string Text() { return WriteComponentResText(R); }

  TForm* Form = nullptr;
  TPanel* Panel = nullptr;
  TXelRowscope* R = nullptr;
};

// Ctl3D and ShowHint declare no default, yet they are left out as long as they follow the parent.
// Color is the exception that is written, because its value differs from the declared clWindow.
TEST_F(InspectorStoring, NothingThatFollowsTheParentOrKeepsItsDefaultIsWritten) {
  const std::string T = Text();
  SCOPED_TRACE(T);
  for (const char* Name :
       {"Ctl3D", "ParentCtl3D", "ShowHint", "ParentShowHint", "Font.Name", "Enabled", "Visible", "DragCursor",
        "DragMode", "HelpContext", "Cursor", "Hint", "TabStop", "OnClick", "ParentColor", "ParentFont"})
    EXPECT_FALSE(HoldsProperty(T, Name)) << Name;
  EXPECT_EQ(PropertyValue(T, "Color"), "clBtnFace");
}

TEST_F(InspectorStoring, Ctl3DAndShowHintFollowTheParentUntilWritten) {
  // Ctl3D changes on the direct parent, ShowHint two levels up, so the hint setting has to pass
  // through the panel to reach the inspector.
  Panel->SetCtl3D(false);
  Form->SetShowHint(true);
  EXPECT_FALSE(R->Ctl3D());
  EXPECT_TRUE(R->ShowHint());
  EXPECT_TRUE(R->ParentCtl3D());
  EXPECT_TRUE(R->ParentShowHint());
  std::string T = Text();
  EXPECT_FALSE(HoldsProperty(T, "Ctl3D")) << T;
  EXPECT_FALSE(HoldsProperty(T, "ShowHint")) << T;

  // Written by hand, the values are the control's own: stored, and no longer following.
  R->SetCtl3D(true);
  R->SetShowHint(false);
  // Both calls repeat what the parents already hold, the opposite of the inspector's own values,
  // which must stay as they are.
  Panel->SetCtl3D(false);
  Form->SetShowHint(true);
  EXPECT_TRUE(R->Ctl3D());
  EXPECT_FALSE(R->ShowHint());
  T = Text();
  EXPECT_EQ(PropertyValue(T, "Ctl3D"), "True") << T;
  // The two Parent properties default to True, so once following has ended they have to be written
  // as False. Without that line a reader could not tell that the control stands on its own.
  EXPECT_EQ(PropertyValue(T, "ParentCtl3D"), "False") << T;
  EXPECT_EQ(PropertyValue(T, "ShowHint"), "False") << T;
  EXPECT_EQ(PropertyValue(T, "ParentShowHint"), "False") << T;

  // Following again takes the parent's value at once.
  R->SetParentCtl3D(true);
  R->SetParentShowHint(true);
  // The inspector's own True and False are gone, replaced by the panel's False and the form's
  // True.
  EXPECT_FALSE(R->Ctl3D());
  EXPECT_TRUE(R->ShowHint());
}

TEST_F(InspectorStoring, ColourAndFontFollowingTheParentAreNotWritten) {
  // ParentColor defaults to False, so here it is the following that gets written, in place of the
  // colour.
  R->SetParentColor(true);
  std::string T = Text();
  EXPECT_FALSE(HoldsProperty(T, "Color")) << T;
  EXPECT_EQ(PropertyValue(T, "ParentColor"), "True") << T;
  // Only the font object is touched, yet ParentFont must turn off; the control has to learn of the
  // change from its font.
  R->Font()->SetName("DejaVu Serif");
  T = Text();
  EXPECT_EQ(PropertyValue(T, "Font.Name"), "'DejaVu Serif'") << T;
  EXPECT_EQ(PropertyValue(T, "ParentFont"), "False") << T;
}

// The other members keep what they were given through a form resource: each written value
// comes back, and each reads back as it was written.
TEST_F(InspectorStoring, NonDefaultValuesTravelThroughAResource) {
  // Each value is moved off its default, as otherwise it would not be written and the way back
  // would prove nothing.
  R->SetEnabled(false);
  R->SetVisible(false);
  R->SetDragCursor(crNoDrop);
  R->SetDragMode(dmAutomatic);
  R->SetHelpContext(42);
  R->SetCursor(crHSplit);
  R->SetHint("rows");
  R->SetTabStop(false);
  const std::string T = Text();
  SCOPED_TRACE(T);
  EXPECT_EQ(PropertyValue(T, "Enabled"), "False");
  EXPECT_EQ(PropertyValue(T, "Visible"), "False");
  EXPECT_EQ(PropertyValue(T, "DragCursor"), "crNoDrop");
  EXPECT_EQ(PropertyValue(T, "DragMode"), "dmAutomatic");
  EXPECT_EQ(PropertyValue(T, "HelpContext"), "42");
  EXPECT_EQ(PropertyValue(T, "Cursor"), "crHSplit");
  EXPECT_EQ(PropertyValue(T, "TabStop"), "False");
  std::unique_ptr<TComponent> Back(ReadComponentResText(T));
  auto* B = As<TXelRowscope>(Back.get());
  EXPECT_FALSE(B->Enabled());
  EXPECT_FALSE(B->Visible());
  EXPECT_EQ(B->DragCursor(), crNoDrop);
  EXPECT_EQ(B->DragMode(), dmAutomatic);
  EXPECT_EQ(B->HelpContext(), 42);
  EXPECT_EQ(B->Cursor(), crHSplit);
  EXPECT_EQ(B->Hint(), "rows");
  EXPECT_FALSE(B->TabStop());
  // Read without a parent, it has no tab order; all else is written as before.
  std::string Expected = T;
  // The line is 15 characters long, counting the two leading spaces and the line break. Should it
  // not be in the text, erase gets npos and throws, which fails the test.
  Expected.erase(Expected.find("  TabOrder = 0\n"), 15);
  EXPECT_EQ(WriteComponentResText(B), Expected);
}

// The drag events and OnClick are stored by the names of the form's handlers.
class TDragForm : public TForm {
  DECLARE_CLASS(TDragForm, TForm)
public:
  explicit TDragForm(TComponent* AOwner) : TForm(AOwner) {}
  // The handlers are empty because the test checks only that they are bound and written by name;
  // their parameters have to fit the events.
  void RowsClick(TObject*) {}
  void RowsDragDrop(TObject*, TObject*, Integer, Integer) {}
  void RowsDragOver(TObject*, TObject*, Integer, Integer, TDragState, bool&) {}
  void RowsEndDrag(TObject*, TObject*, Integer, Integer) {}
  void RowsStartDrag(TObject*, TDragObject*&) {}
  TXelRowscope* Rows = nullptr;
};
// Each handler name is Rows followed by the event name without On, a pattern the test uses to work
// out what to expect.
DEFINE_CLASS(TDragForm) {
  Def.Field("Rows", &TDragForm::Rows);
  Def.Method("RowsClick", &TDragForm::RowsClick);
  Def.Method("RowsDragDrop", &TDragForm::RowsDragDrop);
  Def.Method("RowsDragOver", &TDragForm::RowsDragOver);
  Def.Method("RowsEndDrag", &TDragForm::RowsEndDrag);
  Def.Method("RowsStartDrag", &TDragForm::RowsStartDrag);
}

TEST(InspectorEvents, ClickAndDragEventsAreStoredByHandlerName) {
  const char* Text = R"(object DragForm: TDragForm
  object Rows: TXelRowscope
    OnClick = RowsClick
    OnDragDrop = RowsDragDrop
    OnDragOver = RowsDragOver
    OnEndDrag = RowsEndDrag
    OnStartDrag = RowsStartDrag
  end
end
)";
  std::unique_ptr<TComponent> Back(ReadComponentResText(Text));
  auto* F = As<TDragForm>(Back.get());
  ASSERT_NE(F->Rows, nullptr);
  EXPECT_TRUE(F->Rows->OnClick());
  EXPECT_TRUE(F->Rows->OnDragDrop());
  EXPECT_TRUE(F->Rows->OnDragOver());
  EXPECT_TRUE(F->Rows->OnEndDrag());
  EXPECT_TRUE(F->Rows->OnStartDrag());
  const std::string Again = WriteComponentResText(F);
  // Name + 2 skips the On, so OnDragDrop gives DragDrop and the expected handler is RowsDragDrop.
  for (const char* Name : {"OnClick", "OnDragDrop", "OnDragOver", "OnEndDrag", "OnStartDrag"})
    EXPECT_EQ(PropertyValue(Again, Name), std::string("Rows") + (Name + 2)) << Again;
}

}  // namespace
