// What a form resource holds of the inspector, and what reading one gives back.
#include <sstream>

#include "InspectorFixture.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Menus.h"
#include "vcl/Streaming.h"

namespace {

// Writes the inspector as the root of the text, with no form around it, so the names the tests
// look up are its own. It takes a pointer so that a control on the stack and one read back can
// both be passed.
std::string Written(TXelRowscope* R) { return WriteComponentResText(R); }

// No setter is called, so whatever the text holds is written for an untouched control. AutoCalcSep
// and Width declare no default in the type information and are written whatever their value.
TEST(InspectorResource, DefaultControlHoldsTheAlwaysStoredValuesOnly) {
  TXelRowscope R(nullptr);
  const std::string Text = Written(&R);
  SCOPED_TRACE(Text);
  // Dotted names reach into the sub-objects: each attribute set writes its colour and font as
  // lines of the inspector itself.
  for (const char* Name : {"AutoCalcSep", "EditColor", "ErrorColor", "ReadOnly", "ItemHeight", "Width",
                           "ReadonlyAttr.Color", "HighLightAttr.Color", "ReadonlyAttr.Font.Name",
                           "ReadonlyAttr.Font.Height", "HighLightAttr.Font.Name", "HighLightAttr.Font.Height"})
    EXPECT_TRUE(HoldsProperty(Text, Name)) << Name;
  // These are absent for different reasons. Showhiddenfields, LabelAlignment and Sorted equal
  // their declared defaults, the data source and events are unset, and Style is not published at
  // all.
  for (const char* Name : {"Showhiddenfields", "LabelAlignment", "DataSource", "OnEditChange", "OnItemNotify",
                           "OnGetShowClass", "Sorted", "Style"})
    EXPECT_FALSE(HoldsProperty(Text, Name)) << Name;
  EXPECT_EQ(PropertyValue(Text, "AutoCalcSep"), "True");
  EXPECT_EQ(PropertyValue(Text, "EditColor"), "clWhite");
  EXPECT_EQ(PropertyValue(Text, "ErrorColor"), "clRed");
  EXPECT_EQ(PropertyValue(Text, "ReadOnly"), "False");
  EXPECT_EQ(PropertyValue(Text, "ItemHeight"), "22");
  EXPECT_EQ(PropertyValue(Text, "Width"), "160");
  // Color is written because a new inspector is clBtnFace while the declared default is clWindow.
  EXPECT_EQ(PropertyValue(Text, "Color"), "clBtnFace");
  EXPECT_EQ(PropertyValue(Text, "ReadonlyAttr.Color"), "clBtnFace");
  EXPECT_EQ(PropertyValue(Text, "HighLightAttr.Color"), "clWhite");
  // The text keeps strings in quotes, so the quotes belong to the expected value.
  EXPECT_EQ(PropertyValue(Text, "ReadonlyAttr.Font.Name"), "'MS Sans Serif'");
}

// Both properties declare a default, False and taLeftJustify, and so show up in the text only once
// they are moved away from it.
TEST(InspectorResource, NonDefaultChoicesAreHeld) {
  TXelRowscope R(nullptr);
  R.setshowhiddenfields(true);
  R.setlabelalignment(taCenter);
  const std::string Text = Written(&R);
  EXPECT_EQ(PropertyValue(Text, "Showhiddenfields"), "True");
  EXPECT_EQ(PropertyValue(Text, "LabelAlignment"), "taCenter");
}

// A value equal to the declared default is left out, and clWindow is that default for Color. The
// reader then finds no Color line and keeps the clBtnFace a new inspector starts with, so the
// colour set here does not survive the trip.
TEST(InspectorResource, WindowColourIsNotHeldAndComesBackAsButtonFace) {
  TXelRowscope R(nullptr);
  R.SetColor(clWindow);
  const std::string Text = Written(&R);
  EXPECT_FALSE(HoldsProperty(Text, "Color")) << Text;
  std::unique_ptr<TComponent> Back(ReadComponentResText(Text));
  auto* B = As<TXelRowscope>(Back.get());
  EXPECT_EQ(B->Color(), clBtnFace);
}

// Made through the class registry from the text alone; every value survives the way back.
TEST(InspectorResource, RoundTrip) {
  // Each value differs from what a new control has, such as 19 against 22 for ItemHeight and 333
  // against 160 for Width. A property lost on the way would therefore come back as the default and
  // fail its check.
  TXelRowscope R(nullptr);
  R.SetName("Rows");
  R.SetAutoCalcSep(false);
  R.SetEditColor(clLime);
  R.SetErrorColor(clYellow);
  R.setshowhiddenfields(true);
  R.setlabelalignment(taRightJustify);
  R.SetItemHeight(19);
  R.SetWidth(333);
  // The two attribute sets get different colours, so a reader that mixed them up would be noticed.
  R.ReadonlyAttr()->setcolor(clSilver);
  R.HighLightAttr()->setcolor(clAqua);
  R.HighLightAttr()->getfont()->SetStyle(TFontStyles{fsItalic});
  R.ReadonlyAttr()->getfont()->SetHeight(-14);
  R.Font()->SetName("DejaVu Serif");
  const std::string Text = Written(&R);
  SCOPED_TRACE(Text);

  std::unique_ptr<TComponent> Back(ReadComponentResText(Text));
  auto* B = As<TXelRowscope>(Back.get());
  EXPECT_EQ(B->Name(), "Rows");
  EXPECT_FALSE(B->AutoCalcSep());
  EXPECT_EQ(B->EditColor(), clLime);
  EXPECT_EQ(B->ErrorColor(), clYellow);
  EXPECT_TRUE(B->Showhiddenfields());
  EXPECT_EQ(B->LabelAlignment(), taRightJustify);
  EXPECT_EQ(B->ItemHeight(), 19);
  EXPECT_EQ(B->Width(), 333);
  EXPECT_EQ(B->ReadonlyAttr()->getcolor(), clSilver);
  EXPECT_EQ(B->HighLightAttr()->getcolor(), clAqua);
  EXPECT_EQ(B->HighLightAttr()->getfont()->Style(), TFontStyles{fsItalic});
  EXPECT_EQ(B->ReadonlyAttr()->getfont()->Height(), -14);
  // Style is not published and so cannot come from the text; the control has to set it up by
  // itself.
  EXPECT_EQ(B->Style(), lbOwnerDrawVariable);
  // Written again, the text is the same.
  EXPECT_EQ(Written(B), Text);
  // The labels take the font the control had when loading finished, and keep it.
  EXPECT_EQ(Access::LabelFont(B)->Name(), "DejaVu Serif");
  // Changing Font after loading shows that the labels hold a font of their own: if they shared the
  // control's font object, the next check would see the new name.
  B->Font()->SetName("DejaVu Sans Mono");
  EXPECT_EQ(Access::LabelFont(B)->Name(), "DejaVu Serif");
}

// The counterpart of the round trip: nothing is loaded here, so the label font is not taken from
// Font and stays at MS Sans Serif, -11, even though Font was changed.
TEST(InspectorResource, ControlMadeInCodeKeepsTheDefaultLabelFont) {
  TXelRowscope R(nullptr);
  R.Font()->SetName("DejaVu Serif");
  EXPECT_EQ(Access::LabelFont(&R)->Name(), "MS Sans Serif");
  EXPECT_EQ(Access::LabelFont(&R)->Height(), -11);
}

// A form of the application's own, with the handlers the resource binds by name.
class TResourceForm : public TForm {
  DECLARE_CLASS(TResourceForm, TForm)
public:
  explicit TResourceForm(TComponent* AOwner) : TForm(AOwner) {}
  // Counts its calls, so the test can tell that the handler bound by name runs on this very form.
  // The other two handlers only have to exist with the right signature to be bound.
  void EditChange(TObject*, TField*, String, bool&, bool&) { ++EditChanges; }
  void ItemNotify(TObject*, TField*, TRowscopeItemEvent, Integer, Integer) {}
  TBaseInspectorControlClass GetShowClass(TObject*, TField*, Integer&) { return nullptr; }
  // Both pointers start as null, so a value found after reading was put there by the reader.
  TXelRowscope* XelRowscope1 = nullptr;
  TDataSource* DataSource1 = nullptr;
  int EditChanges = 0;
};
// Connects names in the text with members: an object read under a field's name is stored in that
// field, and an event's value is looked up among the methods. A handler left out here could not be
// bound by name.
DEFINE_CLASS(TResourceForm) {
  Def.Field("XelRowscope1", &TResourceForm::XelRowscope1);
  Def.Field("DataSource1", &TResourceForm::DataSource1);
  Def.Method("EditChange", &TResourceForm::EditChange);
  Def.Method("ItemNotify", &TResourceForm::ItemNotify);
  Def.Method("GetShowClass", &TResourceForm::GetShowClass);
}

// Two entries are deliberate tests of the reader. DataSource1 is used before its object appears,
// so the reference can be settled only after reading further, and editchange is in lower case
// although the method is registered as EditChange.
const char* FormText = R"(object ResourceForm: TResourceForm
  Left = 10
  Top = 10
  Width = 400
  Height = 300
  object XelRowscope1: TXelRowscope
    Left = 160
    Top = 67
    Width = 200
    Height = 200
    AutoCalcSep = True
    DataSource = DataSource1
    EditColor = clLime
    ErrorColor = clRed
    OnEditChange = editchange
    OnItemNotify = ItemNotify
    OnGetShowClass = GetShowClass
    ReadOnly = False
    ReadonlyAttr.Color = clBtnFace
    ReadonlyAttr.Font.Charset = DEFAULT_CHARSET
    ReadonlyAttr.Font.Color = clWindowText
    ReadonlyAttr.Font.Height = -11
    ReadonlyAttr.Font.Name = 'MS Sans Serif'
    ReadonlyAttr.Font.Style = []
    HighLightAttr.Color = clWhite
    HighLightAttr.Font.Charset = DEFAULT_CHARSET
    HighLightAttr.Font.Color = clWindowText
    HighLightAttr.Font.Height = -11
    HighLightAttr.Font.Name = 'MS Sans Serif'
    HighLightAttr.Font.Style = [fsItalic]
    Color = clBtnFace
    ItemHeight = 22
    TabOrder = 1
  end
  object DataSource1: TDataSource
  end
end
)";

TEST(InspectorResource, ReadInsideAFormWithReferencesAndEvents) {
  auto* Form = new TResourceForm(nullptr);
  std::unique_ptr<TResourceForm> Owned(Form);
  // Reads into the form that already exists instead of creating one. Owned keeps the ownership, so
  // the result of the call is not put into a second smart pointer.
  ReadComponentResText(FormText, Form);
  TXelRowscope* R = Form->XelRowscope1;
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(R->Parent(), Form);
  EXPECT_EQ(R->DataSource(), Form->DataSource1);
  EXPECT_EQ(R->EditColor(), clLime);
  EXPECT_EQ(R->HighLightAttr()->getfont()->Style(), TFontStyles{fsItalic});
  EXPECT_TRUE(R->OnEditChange());
  EXPECT_TRUE(R->OnItemNotify());
  EXPECT_TRUE(R->OnGetShowClass());
  bool AllowEdit = false, Error = false;
  // Raises the event through the inspector itself. The handler ignores its arguments, so a null
  // field will do, and the counter goes from 0 to 1.
  R->EditChanged(nullptr, "x", AllowEdit, Error);
  EXPECT_EQ(Form->EditChanges, 1);
  // Written back, the inspector holds its events by the handlers' names, and its values in
  // the order of its type information: bounds, its own properties, the list box's.
  const std::string Text = WriteComponentResText(Form);
  // The text that was read said editchange; the writer uses the registered spelling.
  EXPECT_EQ(PropertyValue(Text, "OnEditChange"), "EditChange");
  EXPECT_EQ(PropertyValue(Text, "DataSource"), "DataSource1");
  // Cuts out the inspector's block. It lies one level inside the form, so its closing end is
  // indented by two spaces, and that is what the second search relies on.
  const size_t Begin = Text.find("object XelRowscope1");
  const size_t End = Text.find("\n  end", Begin);
  ASSERT_NE(Begin, std::string::npos);
  std::vector<std::string> Names;
  std::istringstream In(Text.substr(Begin, End - Begin));
  std::string Line;
  // Drops the line with the object's name and class.
  std::getline(In, Line);
  while (std::getline(In, Line)) {
    const auto First = Line.find_first_not_of(' ');
    const auto Eq = Line.find(" = ");
    if (First == std::string::npos || Eq == std::string::npos) continue;
    std::string Name = Line.substr(First, Eq - First);
    // rfind with position 0 tests for a prefix. The font's lines are cut to the font itself: in
    // ReadonlyAttr.Font.Height the match is at 12, and 12 + 5 keeps the 17 characters of
    // ReadonlyAttr.Font.
    if (Name.rfind("ReadonlyAttr.Font.", 0) == 0 || Name.rfind("HighLightAttr.Font.", 0) == 0)
      Name = Name.substr(0, Name.find(".Font.") + 5);
    // Only neighbouring repeats are merged. The lines of one font count once, but a font split by
    // another property would be listed twice and fail the comparison.
    if (Names.empty() || Names.back() != Name) Names.push_back(Name);
  }
  // Width stands among the bounds although the inspector republishes it. Showhiddenfields and
  // LabelAlignment are not expected, since the form text left them at their defaults.
  EXPECT_EQ(Names,
            (std::vector<std::string>{"Left", "Top", "Width", "Height", "AutoCalcSep", "DataSource", "EditColor",
                                      "ErrorColor", "OnEditChange", "OnItemNotify", "OnGetShowClass", "ReadOnly",
                                      "ReadonlyAttr.Color", "ReadonlyAttr.Font", "HighLightAttr.Color",
                                      "HighLightAttr.Font", "Color", "ItemHeight", "TabOrder"}));
}

// Covers two kinds of bad input: an unknown enumeration name for a known property, and an unknown
// property, Colour for Color, inside a known sub-object. Both must surface as EReadError.
TEST(InspectorResource, MalformedValueIsAnErrorNotACrash) {
  EXPECT_THROW(ReadComponentResText("object R: TXelRowscope\n  LabelAlignment = taNowhere\nend\n"), EReadError);
  EXPECT_THROW(ReadComponentResText("object R: TXelRowscope\n  ReadonlyAttr.Colour = 1\nend\n"), EReadError);
}

}  // namespace

namespace {

// A whole form: controls in a panel and on the form, and the components that are no
// controls (a data source and a pop-up menu with its item), written and read back.
class TWholeForm : public TForm {
  DECLARE_CLASS(TWholeForm, TForm)
public:
  explicit TWholeForm(TComponent* AOwner) : TForm(AOwner) {}
  TPanel* Panel1 = nullptr;
  TListBox* List1 = nullptr;
  TListBox* List2 = nullptr;
  TXelRowscope* Rows = nullptr;
  TDataSource* DataSource1 = nullptr;
  TPopupMenu* PopupMenu1 = nullptr;
  TMenuItem* Item1 = nullptr;
};
// The names equal those the test gives the components, which is how the reader fills all seven
// fields of the form it creates.
DEFINE_CLASS(TWholeForm) {
  Def.Field("Panel1", &TWholeForm::Panel1);
  Def.Field("List1", &TWholeForm::List1);
  Def.Field("List2", &TWholeForm::List2);
  Def.Field("Rows", &TWholeForm::Rows);
  Def.Field("DataSource1", &TWholeForm::DataSource1);
  Def.Field("PopupMenu1", &TWholeForm::PopupMenu1);
  Def.Field("Item1", &TWholeForm::Item1);
}

// Makes a component owned by the form, whatever its later parent, and fills the field by hand
// because no reader does so here. Returning the pointer lets the caller set the parent in the same
// statement.
template <class T>
T* Make(TWholeForm* F, T*& Field, const char* Name) {
  Field = new T(F);
  Field->SetName(Name);
  return Field;
}

TEST(FormResource, WholeFormWithNonVisualComponentsAndTabOrderComesBack) {
  std::unique_ptr<TWholeForm> F(new TWholeForm(nullptr));
  F->SetName("WholeForm");
  // The panel comes first because List1 needs it as its parent. List1 is still owned by the form,
  // so owner and parent differ for it.
  Make(F.get(), F->Panel1, "Panel1")->SetParent(F.get());
  Make(F.get(), F->List1, "List1")->SetParent(F->Panel1);
  Make(F.get(), F->Rows, "Rows")->SetParent(F.get());
  Make(F.get(), F->List2, "List2")->SetParent(F.get());
  // These two are no controls and get no parent; the writer can find them only through their
  // owner.
  Make(F.get(), F->DataSource1, "DataSource1");
  Make(F.get(), F->PopupMenu1, "PopupMenu1");
  F->Item1 = new TMenuItem(F.get());
  F->Item1->SetName("Item1");
  F->Item1->SetCaption("&Load...");
  F->PopupMenu1->Items()->Add(F->Item1);
  F->List1->Items()->Add("alpha");
  F->Rows->SetDataSource(F->DataSource1);
  F->Rows->SetPopupMenu(F->PopupMenu1);
  // Stored in the reverse of the order the controls are read in.
  F->List2->SetTabOrder(0);
  F->Rows->SetTabOrder(1);
  F->Panel1->SetTabOrder(2);
  // Panel1 is read first yet asks for place 2, before its two siblings exist. The final order can
  // be right only if the tab orders are settled once all three are there.
  ASSERT_EQ(F->Panel1->TabOrder(), 2);
  const std::string Text = WriteComponentResText(F.get());
  SCOPED_TRACE(Text);
  // Components without a parent follow the controls. Searching with the word object in front
  // avoids a match on the Rows line that merely refers to DataSource1.
  EXPECT_LT(Text.find("object List2"), Text.find("object DataSource1"));
  EXPECT_NE(Text.find("object PopupMenu1: TPopupMenu"), std::string::npos);
  EXPECT_NE(Text.find("object Item1: TMenuItem"), std::string::npos);
  EXPECT_EQ(PropertyValue(Text, "PopupMenu"), "PopupMenu1");

  std::unique_ptr<TComponent> Back(ReadComponentResText(Text));
  auto* B = As<TWholeForm>(Back.get());
  // Stops here if a field was not filled, as the checks below dereference them.
  ASSERT_TRUE(B->Panel1 && B->List1 && B->List2 && B->Rows && B->DataSource1 && B->PopupMenu1 && B->Item1);
  EXPECT_EQ(B->List1->Parent(), B->Panel1);
  EXPECT_EQ(B->Rows->Parent(), B);
  EXPECT_EQ(B->List1->Items()->Strings(0), "alpha");
  EXPECT_EQ(B->Rows->DataSource(), B->DataSource1);
  EXPECT_EQ(B->Rows->PopupMenu(), B->PopupMenu1);
  ASSERT_EQ(B->PopupMenu1->Items()->Count(), 1);
  // Compares pointers: the menu must hold the same item the form's field points to, not a second
  // one.
  EXPECT_EQ(B->PopupMenu1->Items()->Items(0), B->Item1);
  EXPECT_EQ(B->List2->TabOrder(), 0);
  EXPECT_EQ(B->Rows->TabOrder(), 1);
  EXPECT_EQ(B->Panel1->TabOrder(), 2);
  // Tab order counts per parent, so List1, alone in the panel, is at 0 just as List2 is on the
  // form.
  EXPECT_EQ(B->List1->TabOrder(), 0);
  // Comparing the whole text also covers the properties not checked one by one above.
  EXPECT_EQ(WriteComponentResText(B), Text);
}

// A windowed root that is no form writes what it owns without a parent too.
TEST(FormResource, PanelAsRootWritesItsNonVisualComponents) {
  std::unique_ptr<TPanel> P(new TPanel(nullptr));
  P->SetName("Panel1");
  auto* List = new TListBox(P.get());
  List->SetName("List1");
  List->SetParent(P.get());
  // Owned by the panel but without a parent, so a walk over the child controls alone would miss
  // it.
  auto* Source = new TDataSource(P.get());
  Source->SetName("DataSource1");
  const std::string Text = WriteComponentResText(P.get());
  EXPECT_NE(Text.find("object List1: TListBox"), std::string::npos) << Text;
  EXPECT_NE(Text.find("object DataSource1: TDataSource"), std::string::npos) << Text;
  std::unique_ptr<TComponent> Back(ReadComponentResText(Text));
  auto* B = As<TPanel>(Back.get());
  // A plain TPanel registers no fields for its children, so they are looked up by name.
  EXPECT_TRUE(Is<TDataSource>(B->FindComponent("DataSource1")));
  EXPECT_TRUE(Is<TListBox>(B->FindComponent("List1")));
}

}  // namespace
