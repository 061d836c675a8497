// Form resources: what the writer stores, reading it back, references, events, Loaded,
// and malformed text.
#include <gtest/gtest.h>

#include "vcl/Streaming.h"

namespace {

using TTestColor = Integer;
constexpr TTestColor tcRed = 0x000000FF;
constexpr TTestColor tcWhite = 0x00FFFFFF;
// The value does not fit a positive 32-bit integer, so the cast makes it negative. That is why the
// type below ranges from INT32_MIN.
constexpr TTestColor tcBtnFace = static_cast<Integer>(0x8000000F);
constexpr TTestColor tcWindow = static_cast<Integer>(0x80000005);

// The table is a function-local static, built on the first call. The registration below already
// needs it during static initialisation, and every property that names the type gets the same
// address.
PTypeInfo TypeInfo_TTestColor() {
  static const TTypeInfo info = TTypeInfo::MakeInteger("TTestColor", INT32_MIN, INT32_MAX);
  return &info;
}
const TIdentMapEntry TestColorNames[] = {
    {tcRed, "tcRed"}, {tcWhite, "tcWhite"}, {tcBtnFace, "tcBtnFace"}, {tcWindow, "tcWindow"}};
// The lambda runs while the program starts, so the colour names are known before the first form is
// read or written. It follows TestColorNames in this file and so finds the table ready.
const bool TestColorsRegistered = [] {
  RegisterIntegerConsts(TypeInfo_TTestColor(), TestColorNames);
  return true;
}();

DECLARE_ENUM(TStreamAlign, saNone, saTop, saClient)
DECLARE_ENUM(TStreamStyle, ssBold, ssItalic, ssUnderline)
using TStreamStyles = TSetOf<TStreamStyle>;
using TEditEvent = TMethodPtr<void(TObject* Sender, const String& Text, bool& Error)>;

// Loaded calls append here in the order they happen. The log outlives each test, so a test that
// compares it clears it first.
std::vector<String> LoadLog;

class TStreamFont : public TPersistent {
  DECLARE_CLASS(TStreamFont, TPersistent)
public:
  // Copies the values and leaves the object itself in place. A source of another class goes to the
  // base method.
  void Assign(TPersistent* Source) override {
    if (Is<TStreamFont>(Source)) {
      auto* f = static_cast<TStreamFont*>(Source);
      FColor = f->FColor;
      FHeight = f->FHeight;
      FName = f->FName;
      FStyle = f->FStyle;
      return;
    }
    TPersistent::Assign(Source);
  }
  TTestColor FColor = 0;
  Integer FHeight = -11;
  String FName = "MS Sans Serif";
  TStreamStyles FStyle;
};
// None of these properties declares a default, so they are stored even at their initial values.
// Widget2 in FormText shows this with Font.Color = 0 and Font.Style = [].
DEFINE_CLASS(TStreamFont) {
  Def.Property("Color", &TStreamFont::FColor, &TStreamFont::FColor).Type(TypeInfo_TTestColor());
  Def.Property("Height", &TStreamFont::FHeight, &TStreamFont::FHeight);
  Def.Property("Name", &TStreamFont::FName, &TStreamFont::FName);
  Def.Property("Style", &TStreamFont::FStyle, &TStreamFont::FStyle);
}

class TStreamWidget;

// Stores nothing itself: reads and writes its widget's fields, as attribute objects do.
class TStreamAttr : public TPersistent {
  DECLARE_CLASS(TStreamAttr, TPersistent)
public:
  // The widget owns this object, so the pointer back is not freed here. It is passed while the
  // widget is still being built, and the constructor therefore only keeps it.
  explicit TStreamAttr(TStreamWidget* Widget) : FWidget(Widget) {}
  TTestColor GetColor() const;
  void SetColor(TTestColor Value);
  TStreamFont* GetFont() const;
  void SetFont(TStreamFont* Value);

private:
  TStreamWidget* FWidget;
};
DEFINE_CLASS(TStreamAttr) {
  Def.Property("Color", &TStreamAttr::GetColor, &TStreamAttr::SetColor).Type(TypeInfo_TTestColor());
  Def.Property("Font", &TStreamAttr::GetFont, &TStreamAttr::SetFont);
}

class TStreamWidget : public TComponent {
  DECLARE_CLASS(TStreamWidget, TComponent)
public:
  explicit TStreamWidget(TComponent* AOwner) : TComponent(AOwner) {}
  // Frees the four helper objects the widget creates for itself. FBuddy is left alone because it
  // refers to a component that belongs to the form.
  ~TStreamWidget() override {
    delete FAttr;
    delete FAttrFont;
    delete FFont;
    delete FItems;
  }
  void Click() {
    if (FOnClick) FOnClick(this);
  }
  bool Edit(const String& Text) {
    bool error = false;
    if (FOnEdit) FOnEdit(this, Text, error);
    return error;
  }
  // Logs the buddy's name at this moment, which shows whether the reference was already resolved
  // when Loaded was called.
  void Loaded() override {
    TComponent::Loaded();
    LoadLog.push_back(Name() + " loaded, buddy " + (FBuddy ? FBuddy->Name() : String("none")));
  }
  // Remembers whether csLoading was set at the time of the call, which a test cannot see once
  // reading is over.
  void SetWidth(Integer Value) {
    FWidth = Value;
    WidthSetWhileLoading = ComponentState().Contains(csLoading);
  }
  // An explicit colour ends following the parent, so the order of properties matters. Color is
  // declared before ParentColor, and a written form sets them in that order; the other way round,
  // Color would turn a stored ParentColor = True back to False.
  void SetColor(TTestColor Value) {
    FColor = Value;
    FParentColor = false;
  }
  bool IsColorStored() const { return !FParentColor; }
  TStreamFont* GetFont() const { return FFont; }
  // Copies into the widget's own font. Keeping the pointer instead would leave two owners that
  // both delete it.
  void SetFont(TStreamFont* Value) { FFont->Assign(Value); }
  TStreamAttr* GetAttr() const { return FAttr; }
  TStrings* GetItems() const { return FItems; }
  void SetItems(TStrings* Value) { FItems->Assign(Value); }
  Integer GetCount() const { return FItems->Count(); }

  Integer FWidth = 0;
  TStreamAlign FAlign = saNone;
  TTestColor FColor = tcBtnFace;  // declared default tcWindow: a tcWindow widget comes back tcBtnFace
  bool FParentColor = false;
  bool FVisible = true;
  String FCaption;
  TStreamFont* FFont = new TStreamFont;
  TTestColor FAttrColor = tcRed;
  TStreamFont* FAttrFont = new TStreamFont;
  // Field initialisers run in order of declaration, so FAttrColor and FAttrFont, which this object
  // reaches through the widget, exist before it does.
  TStreamAttr* FAttr = new TStreamAttr(this);
  TStrings* FItems = new TStringList;
  TStreamWidget* FBuddy = nullptr;
  Integer FHidden = 0;
  TNotifyEvent FOnClick;
  TEditEvent FOnEdit;
  bool WidthSetWhileLoading = false;
};
// A value equal to its declared default is left out of the text. Width has no default and is
// written; an empty Caption and an empty Items list leave no line either, as the block of Widget2
// shows.
DEFINE_CLASS(TStreamWidget) {
  Def.Property("Width", &TStreamWidget::FWidth, &TStreamWidget::SetWidth);
  Def.Property("Align", &TStreamWidget::FAlign, &TStreamWidget::FAlign).Default(saNone);
  Def.Property("Color", &TStreamWidget::FColor, &TStreamWidget::SetColor)
      .Type(TypeInfo_TTestColor())
      .Default(tcWindow)
      .Stored(&TStreamWidget::IsColorStored);
  Def.Property("ParentColor", &TStreamWidget::FParentColor, &TStreamWidget::FParentColor).Default(false);
  Def.Property("Visible", &TStreamWidget::FVisible, &TStreamWidget::FVisible).Default(true);
  Def.Property("Caption", &TStreamWidget::FCaption, &TStreamWidget::FCaption);
  Def.Property("Font", &TStreamWidget::GetFont, &TStreamWidget::SetFont);
  // No setter is needed: Attr.Color and the like are set on the object the getter returns. Count
  // has no setter either, and as a plain value it can be neither stored nor read.
  Def.Property("Attr", &TStreamWidget::GetAttr);
  Def.Property("Items", &TStreamWidget::GetItems, &TStreamWidget::SetItems);
  Def.Property("Buddy", &TStreamWidget::FBuddy, &TStreamWidget::FBuddy);
  Def.Property("Hidden", &TStreamWidget::FHidden, &TStreamWidget::FHidden).Stored(false);
  Def.Property("Count", &TStreamWidget::GetCount);
  Def.Property("OnClick", &TStreamWidget::FOnClick, &TStreamWidget::FOnClick);
  Def.Property("OnEdit", &TStreamWidget::FOnEdit, &TStreamWidget::FOnEdit);
}

// These bodies follow the widget's definition because they use its fields, and the class was only
// declared when TStreamAttr was defined.
TTestColor TStreamAttr::GetColor() const { return FWidget->FAttrColor; }
void TStreamAttr::SetColor(TTestColor Value) { FWidget->FAttrColor = Value; }
TStreamFont* TStreamAttr::GetFont() const { return FWidget->FAttrFont; }
void TStreamAttr::SetFont(TStreamFont* Value) { FWidget->FAttrFont->Assign(Value); }

// Data that is no published property: stored through DefineProperties as binary.
class TStreamBlob : public TPersistent {
  DECLARE_CLASS(TStreamBlob, TPersistent)
public:
  // One call serves both directions: a reader runs the first function, a writer the second. The
  // last argument says whether there is anything to store, so an empty blob adds no line to the
  // form text.
  void DefineProperties(TFiler* Filer) override {
    Filer->DefineProperty(
        "Data", [this](TReader& Reader) { Bytes = Reader.ReadBinary(); },
        [this](TWriter& Writer) { Writer.WriteBinary(Bytes); }, !Bytes.empty());
  }
  std::vector<std::uint8_t> Bytes;
};
DEFINE_CLASS(TStreamBlob) {}

class TStreamForm : public TComponent {
  DECLARE_CLASS(TStreamForm, TComponent)
public:
  explicit TStreamForm(TComponent* AOwner) : TComponent(AOwner) {}
  void Loaded() override {
    TComponent::Loaded();
    LoadLog.push_back(Name() + " loaded");
  }
  void Widget1Click(TObject* Sender) {
    ++Clicks;
    LastSender = Sender;
  }
  // Reports back through the reference: any text but "ok" sets Error, which Edit then returns.
  void WidgetEdit(TObject*, const String& Text, bool& Error) { Error = Text != "ok"; }
  // Published but with parameters that fit no event here, so that binding it can be refused by
  // signature and not for want of a method.
  void BadSignature(TObject*, Integer) {}

  // The blob is a member of the form, so the pointer stays valid as long as the form and is not to
  // be deleted.
  TStreamBlob* GetBlob() { return &Blob; }
  String FCaption;
  TStreamBlob Blob;
  TStreamWidget* Widget1 = nullptr;
  TStreamWidget* Widget2 = nullptr;
  int Clicks = 0;
  TObject* LastSender = nullptr;
};
// Field entries let the reader store a component in the member of the same name. Method entries
// are the names that events can be written as and bound to.
DEFINE_CLASS(TStreamForm) {
  Def.Property("Caption", &TStreamForm::FCaption, &TStreamForm::FCaption);
  Def.Property("Blob", &TStreamForm::GetBlob);
  Def.Field("Widget1", &TStreamForm::Widget1);
  Def.Field("Widget2", &TStreamForm::Widget2);
  Def.Method("Widget1Click", &TStreamForm::Widget1Click);
  Def.Method("WidgetEdit", &TStreamForm::WidgetEdit);
  Def.Method("BadSignature", &TStreamForm::BadSignature);
}

// Used as the writer's expected output and as the reader's input, so a change must suit both.
// Buddy names Widget2 before its block appears. Widget2 has no Color line because its ParentColor
// is True, and 1193046 is 0x123456, a colour that has no registered name.
const char* const FormText =
    "object Form1: TStreamForm\n"
    "  Caption = 'Form1'\n"
    "  object Widget1: TStreamWidget\n"
    "    Width = 100\n"
    "    Align = saClient\n"
    "    Color = tcBtnFace\n"
    "    Caption = 'It''s'#13#10'ok'\n"
    "    Font.Color = 0\n"
    "    Font.Height = -11\n"
    "    Font.Name = 'MS Sans Serif'\n"
    "    Font.Style = [ssItalic]\n"
    "    Attr.Color = tcWhite\n"
    "    Attr.Font.Color = 1193046\n"
    "    Attr.Font.Height = -13\n"
    "    Attr.Font.Name = 'Arial'\n"
    "    Attr.Font.Style = [ssBold, ssUnderline]\n"
    "    Items.Strings = (\n"
    "      'one'\n"
    "      'two')\n"
    "    Buddy = Widget2\n"
    "    OnClick = Widget1Click\n"
    "    OnEdit = WidgetEdit\n"
    "  end\n"
    "  object Widget2: TStreamWidget\n"
    "    Width = 50\n"
    "    ParentColor = True\n"
    "    Visible = False\n"
    "    Font.Color = 0\n"
    "    Font.Height = -11\n"
    "    Font.Name = 'MS Sans Serif'\n"
    "    Font.Style = []\n"
    "    Attr.Color = tcRed\n"
    "    Attr.Font.Color = 0\n"
    "    Attr.Font.Height = -11\n"
    "    Attr.Font.Name = 'MS Sans Serif'\n"
    "    Attr.Font.Style = []\n"
    "  end\n"
    "end\n";

TEST(FormWriter, StoresWhatDefaultsAndStoredPredicatesSay) {
  TStreamForm form(nullptr);
  form.SetName("Form1");
  form.FCaption = "Form1";
  // The form owns the widget and frees it when it goes out of scope; the same holds for components
  // created this way in the other tests.
  auto* w1 = new TStreamWidget(&form);
  w1->SetName("Widget1");
  auto* w2 = new TStreamWidget(&form);
  w2->SetName("Widget2");
  w1->FWidth = 100;
  w1->FAlign = saClient;
  w1->FCaption = "It's\r\nok";
  w1->FFont->FStyle = {ssItalic};
  w1->FAttrColor = tcWhite;
  w1->FAttrFont->FColor = 0x123456;  // a colour without a name: written as a number
  w1->FAttrFont->FHeight = -13;
  w1->FAttrFont->FName = "Arial";
  w1->FAttrFont->FStyle = {ssBold, ssUnderline};
  w1->FItems->Add("one");
  w1->FItems->Add("two");
  w1->FBuddy = w2;
  w1->FHidden = 5;  // never stored
  w1->FOnClick = TNotifyEvent(&form, &TStreamForm::Widget1Click);
  w1->FOnEdit = TEditEvent(&form, &TStreamForm::WidgetEdit);
  w2->FWidth = 50;
  w2->FParentColor = true;  // the colour then is not stored at all
  w2->FVisible = false;
  EXPECT_EQ(WriteComponentResText(&form), FormText);
}

TEST(FormWriter, OmitsEventsThatNoPublishedMethodOfTheRootNames) {
  TStreamForm form(nullptr);
  form.SetName("Form1");
  TStreamForm other(nullptr);
  auto* w = new TStreamWidget(&form);
  w->SetName("W");
  // A bare function has no published name, so there is nothing the writer could put after "OnClick
  // =".
  w->FOnClick = TNotifyEvent::FromFunction([](TObject*) {});
  String text = WriteComponentResText(&form);
  EXPECT_EQ(text.find("OnClick"), String::npos);
  // The method name is known here, but it belongs to another object. Written down, it would bind
  // to the form being read and so to the wrong target.
  w->FOnClick = TNotifyEvent(&other, &TStreamForm::Widget1Click);  // another object's method
  text = WriteComponentResText(&form);
  EXPECT_EQ(text.find("OnClick"), String::npos);
}

TEST(FormReader, ReadsBackWhatWasWritten) {
  LoadLog.clear();
  TStreamForm form(nullptr);
  ReadComponentResText(FormText, &form);
  EXPECT_EQ(form.Name(), "Form1");
  EXPECT_EQ(form.FCaption, "Form1");
  ASSERT_EQ(form.ComponentCount(), 2);
  // The test never sets these members: the reader fills them through the Field entries, matched by
  // component name.
  TStreamWidget* w1 = form.Widget1;
  TStreamWidget* w2 = form.Widget2;
  ASSERT_NE(w1, nullptr);
  ASSERT_NE(w2, nullptr);
  EXPECT_EQ(w1->Owner(), &form);
  EXPECT_EQ(w1->FWidth, 100);
  EXPECT_EQ(w1->FAlign, saClient);
  EXPECT_EQ(w1->FColor, tcBtnFace);
  EXPECT_EQ(w1->FCaption, "It's\r\nok");
  EXPECT_EQ(w1->FFont->FStyle, (TStreamStyles{ssItalic}));
  EXPECT_EQ(w1->FAttrColor, tcWhite);
  EXPECT_EQ(w1->FAttrFont->FColor, 0x123456);
  EXPECT_EQ(w1->FAttrFont->FHeight, -13);
  EXPECT_EQ(w1->FAttrFont->FName, "Arial");
  EXPECT_EQ(w1->FAttrFont->FStyle, (TStreamStyles{ssBold, ssUnderline}));
  EXPECT_EQ(w1->FItems->Text(), "one\r\ntwo\r\n");
  EXPECT_EQ(w1->FBuddy, w2);
  EXPECT_TRUE(w2->FParentColor);
  EXPECT_FALSE(w2->FVisible);
  // Widget2's text has no Color line, so SetColor is not called and ParentColor keeps the True it
  // was given.
  EXPECT_EQ(w2->FColor, tcBtnFace);  // not stored: the constructor's colour stays

  w1->Click();
  EXPECT_EQ(form.Clicks, 1);
  // The sender is the widget that fired, while the method runs on the form.
  EXPECT_EQ(form.LastSender, w1);
  EXPECT_FALSE(w1->Edit("ok"));
  EXPECT_TRUE(w1->Edit("bad"));

  // Writing the form again must give the same text, which also covers values not checked one by
  // one above.
  EXPECT_EQ(WriteComponentResText(&form), FormText);
}

TEST(FormReader, ResolvesReferencesAfterTheWholeTextThenCallsLoadedOnEveryComponent) {
  LoadLog.clear();
  TStreamForm form(nullptr);
  ReadComponentResText(FormText, &form);
  // Widget1 names Widget2 before Widget2 exists; by Loaded the reference is in place.
  std::vector<String> expected = {"Form1 loaded", "Widget1 loaded, buddy Widget2", "Widget2 loaded, buddy none"};
  // The root comes first, then its components in the order of the text.
  EXPECT_EQ(LoadLog, expected);
  // The setter ran while csLoading was set; the loop below shows that the flag is gone once
  // reading has returned.
  EXPECT_TRUE(form.Widget1->WidthSetWhileLoading);
  for (TComponent* c : {static_cast<TComponent*>(&form), static_cast<TComponent*>(form.Widget1)}) {
    EXPECT_FALSE(c->ComponentState().Contains(csLoading));
    EXPECT_FALSE(c->ComponentState().Contains(csReading));
  }
}

TEST(FormReader, BindsEventsByMethodNameWithoutRegardToCase) {
  TStreamForm form(nullptr);
  ReadComponentResText(
      "object Form1: TStreamForm\n"
      "  object Widget1: TStreamWidget\n"
      "    onclick = WIDGET1CLICK\n"
      "    OnEdit = widgetedit\n"
      "  end\n"
      "end\n",
      &form);
  form.Widget1->Click();
  EXPECT_EQ(form.Clicks, 1);
  EXPECT_TRUE(form.Widget1->Edit("x"));
  String text = WriteComponentResText(&form);
  // The writer uses the spelling of the published method, not the one found in the text that was
  // read.
  EXPECT_NE(text.find("OnClick = Widget1Click\n"), String::npos);
  EXPECT_NE(text.find("OnEdit = WidgetEdit\n"), String::npos);
}

TEST(FormReader, IntegersFollowTheIntegerConversion) {
  struct TCase {
    const char* Value;
    Integer Expected;
  };
  // "$", "0x" and "x" all introduce hexadecimal digits. $FFFFFFFF is taken as a 32-bit pattern and
  // becomes -1, while the decimal 2147483648 is refused among the bad cases below.
  const TCase cases[] = {{"147", 147}, {"-11", -11}, {"+5", 5},         {"$0000FF", 255},
                         {"0x10", 16}, {"xFF", 255}, {"$FFFFFFFF", -1}, {"-2147483648", INT32_MIN}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Value);
    TStreamForm form(nullptr);
    ReadComponentResText(String("object F: TStreamForm\n  Tag = ") + c.Value + "\nend\n", &form);
    EXPECT_EQ(form.Tag(), c.Expected);
  }
}

TEST(FormReader, CreatesTheRootFromTheClassRegistryWhenNoInstanceIsGiven) {
  TComponent owner(nullptr);
  TComponent* root =
      ReadComponentResText("object Form7: TStreamForm\n  Caption = 'x' + \n 'y'\nend", nullptr, &owner);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->ClassType(), TStreamForm::StaticClass());
  EXPECT_EQ(root->Owner(), &owner);
  EXPECT_EQ(static_cast<TStreamForm*>(root)->FCaption, "xy");
}

TEST(FormReader, StringsKeepEveryByte) {
  String all;
  // Starts at 1 and includes control characters, the quote and high bytes that are not valid UTF-8
  // in this order. Zero is covered by #0 further down.
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  TStreamForm form(nullptr);
  form.SetName("F");
  form.FCaption = all;
  String text = WriteComponentResText(&form);
  TStreamForm back(nullptr);
  ReadComponentResText(text, &back);
  EXPECT_EQ(back.FCaption, all);
  TStreamForm wide(nullptr);
  ReadComponentResText("object F: TStreamForm\n Caption = #$20AC'1'#0\nend", &wide);
  // #$20AC is stored as its three UTF-8 bytes. The literal is split because "\xAC1" would read the
  // 1 as another hex digit, and the zero is added as a character because a literal converted to
  // String would stop there.
  EXPECT_EQ(wide.FCaption, String("\xE2\x82\xAC"
                                  "1") +
                               '\0');
}

TEST(FormResources, DesignerPositionOfAComponentThatIsNoControl) {
  TStreamForm form(nullptr);
  form.SetName("Form1");
  auto* source = new TComponent(&form);
  source->SetName("DataSource1");
  // The position is packed into one integer, top in the high 16 bits and left in the low 16. This
  // gives Left = 606 and Top = 46; Corner keeps 0 and writes neither line.
  source->SetDesignInfo((46 << 16) | 606);
  auto* corner = new TComponent(&form);
  corner->SetName("Corner");
  const char* expected =
      "object Form1: TStreamForm\n"
      "  object DataSource1: TComponent\n"
      "    Left = 606\n"
      "    Top = 46\n"
      "  end\n"
      "  object Corner: TComponent\n"
      "  end\n"
      "end\n";
  EXPECT_EQ(WriteComponentResText(&form), expected);
  TStreamForm back(nullptr);
  ReadComponentResText(
      "object Form1: TStreamForm\n  object D: TComponent\n    Top = -3\n    Left = 40\n  end\nend\n", &back);
  // Each half is a signed 16-bit number, so Top = -3 becomes 0xFFFD in the high half. It must not
  // spill into or be lost to Left = 40, which is read after it.
  EXPECT_EQ(back.FindComponent("D")->DesignInfo(), static_cast<Integer>((0xFFFDu << 16) | 40u));
}

TEST(FormReader, BinaryDataOfDefinedProperties) {
  TStreamForm form(nullptr);
  form.SetName("F");
  // The cast keeps the low byte, so values wrap from i = 37 on: 259 becomes 3. The data starts 0,
  // 7, 14, 21, which is the 00070E15 looked for below.
  for (int i = 0; i < 40; ++i) form.Blob.Bytes.push_back(static_cast<std::uint8_t>(i * 7));
  String text = WriteComponentResText(&form);
  EXPECT_NE(text.find("  Blob.Data = {\n    00070E15"), String::npos) << text;
  TStreamForm back(nullptr);
  ReadComponentResText(text, &back);
  EXPECT_EQ(back.Blob.Bytes, form.Blob.Bytes);
  TStreamForm bad(nullptr);
  try {
    ReadComponentResText("object F: TStreamForm\n  Blob.Data = {0A 0G}\nend\n", &bad);
    FAIL();
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Line(), 2);
    // The column is that of the bad pair: the brace stands at 15, 0A at 16, and 0G starts at 19.
    EXPECT_EQ(e.Column(), 19);
  }
  // Here the data breaks off before the closing brace. In the next line the braces are complete,
  // but Caption takes a string.
  EXPECT_THROW(ReadComponentResText("object F: TStreamForm\n  Blob.Data = {0A", &bad), EReadError);
  EXPECT_THROW(ReadComponentResText("object F: TStreamForm\n  Caption = {0A}\nend", &bad), EReadError);
}

// Parent/child structure as controls have it: children are owned by the form but written
// inside their parent's object block.
class TStreamPanel : public TComponent {
  DECLARE_CLASS(TStreamPanel, TComponent)
public:
  explicit TStreamPanel(TComponent* AOwner) : TComponent(AOwner) {}
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override {
    // Reports only children owned by the root being written; components with another owner are
    // passed over.
    for (TComponent* c : Children)
      if (c->Owner() == Root) Proc(c);
  }
  // Does not own its entries. TStreamChild adds and removes itself in SetParentComponent.
  std::vector<TComponent*> Children;
};
DEFINE_CLASS(TStreamPanel) {}

class TStreamChild : public TComponent {
  DECLARE_CLASS(TStreamChild, TComponent)
public:
  explicit TStreamChild(TComponent* AOwner) : TComponent(AOwner) {}
  // Leaves the parent's list first, so that the panel keeps no pointer to a freed child.
  ~TStreamChild() override { SetParentComponent(nullptr); }
  bool HasParent() const override { return FParent != nullptr; }
  TComponent* GetParentComponent() const override { return FParent; }
  // Detaches from the old parent before joining the new one, so a child stands in at most one
  // list; null only detaches. The old panel must still exist at this point, since its list is
  // changed.
  void SetParentComponent(TComponent* Value) override {
    if (FParent) std::erase(FParent->Children, this);
    FParent = As<TStreamPanel>(Value);
    if (FParent) FParent->Children.push_back(this);
  }
  TStreamPanel* FParent = nullptr;
};
DEFINE_CLASS(TStreamChild) {}

TEST(FormResources, ChildrenAreWrittenInsideTheirParentAndReadBackIntoIt) {
  TStreamForm form(nullptr);
  form.SetName("Form1");
  auto* panel = new TStreamPanel(&form);
  panel->SetName("Panel1");
  auto* label = new TStreamChild(&form);
  label->SetName("Label1");
  // The label is owned by the form but has the panel as its parent. The expected text lists it
  // once, inside Panel1, and not again at the form's level.
  label->SetParentComponent(panel);
  auto* other = new TStreamPanel(&form);
  other->SetName("Panel2");
  const char* expected =
      "object Form1: TStreamForm\n"
      "  object Panel1: TStreamPanel\n"
      "    object Label1: TStreamChild\n"
      "    end\n"
      "  end\n"
      "  object Panel2: TStreamPanel\n"
      "  end\n"
      "end\n";
  EXPECT_EQ(WriteComponentResText(&form), expected);

  TStreamForm back(nullptr);
  ReadComponentResText(expected, &back);
  auto* label2 = As<TStreamChild>(back.FindComponent("Label1"));
  ASSERT_NE(label2, nullptr);
  // Nesting in the text sets the parent, not the owner: the owner is still the root.
  EXPECT_EQ(label2->Owner(), &back);
  EXPECT_EQ(label2->FParent, back.FindComponent("Panel1"));
  EXPECT_EQ(WriteComponentResText(&back), expected);
}

// Line and Column count from 1. Message is only a part of the text to be found, so a case can
// leave out details of the wording.
struct TBadCase {
  const char* Text;
  int Line;
  int Column;
  const char* Message;
};

#define W(body) "object Form1: TStreamForm\n  object W: TStreamWidget\n" body "  end\nend\n"

// The position is where the offending token starts. An unknown or read-only property is reported
// at its name, a bad value at the value, and a missing "end" where the text stops. Buddy = Form1
// names a component that exists but is no TStreamWidget. WidgetEdit exists too, but takes more
// parameters than OnClick passes. Character 1114112 is 0x110000, one past the last Unicode code
// point.
const TBadCase BadCases[] = {
    {"", 1, 1, "'object' expected"},
    {"thing Form1: TStreamForm\nend\n", 1, 1, "'object' expected"},
    {"object Form1: TStreamWidget\nend\n", 1, 15, "cannot be read into"},
    {"object Form1: TStreamForm\n  Caption = 'abc\nend\n", 2, 13, "Unterminated string"},
    {"object Form1: TStreamForm\n  Caption 'x'\nend\n", 2, 11, "'=' expected"},
    {"object Form1: TStreamForm\n  Caption = \nend\n", 3, 1, "Invalid property value for Caption"},
    {"object Form1: TStreamForm\n  Colour = 1\nend\n", 2, 3, "Property Colour does not exist"},
    {"object Form1: TStreamForm\n  object W: TNoSuchClass\n  end\nend\n", 2, 13, "Class TNoSuchClass not found"},
    {"object Form1: TStreamForm\n  object W: TStreamFont\n  end\nend\n", 2, 13, "no component class"},
    {"object Form1: TStreamForm\n  Caption = 'x'\n", 3, 1, "'end' expected but end of file found"},
    {"object Form1: TStreamForm\nend\nextra\n", 3, 1, "End of file expected"},
    {"object Form1: TStreamForm\n  object W: TStreamWidget\n  end\n  object w: TStreamWidget\n  end\nend\n", 4, 10,
     "A component named w already exists"},
    {W("    Width = 12x\n"), 3, 13, "Invalid integer value 12x"},
    {W("    Width = 1.5\n"), 3, 13, "Invalid integer value 1.5"},
    {W("    Width = 2147483648\n"), 3, 13, "Invalid integer value"},
    {W("    Width = -$10\n"), 3, 13, "Invalid integer value"},
    {W("    Width = 'abc'\n"), 3, 13, "Invalid property value for Width"},
    {W("    Width = tcRed\n"), 3, 13, "Invalid property value for Width"},
    {W("    Color = tcPurple\n"), 3, 13, "Invalid property value for Color"},
    {W("    Align = saMiddle\n"), 3, 13, "Invalid property value for Align"},
    {W("    Visible = Yes\n"), 3, 15, "Invalid property value for Visible"},
    {W("    Font.Style = [ssBold, ssWavy]\n"), 3, 27, "Invalid set element ssWavy"},
    {W("    Font.Style = [ssBold ssItalic]\n"), 3, 26, "',' expected"},
    {W("    Font.Size = 8\n"), 3, 5, "Property Font.Size does not exist"},
    {W("    Width.Low = 8\n"), 3, 5, "Property Width has no nested values"},
    {W("    Count = 8\n"), 3, 5, "Property Count is read-only"},
    {W("    Buddy = Widget9\n"), 3, 13, "Unresolved component reference Widget9"},
    {W("    Buddy = Form1\n"), 3, 13, "Invalid property value for Buddy"},
    {W("    OnClick = NoSuchHandler\n"), 3, 15, "Method NoSuchHandler not found"},
    {W("    OnClick = WidgetEdit\n"), 3, 15, "does not fit event OnClick"},
    {W("    OnClick = BadSignature\n"), 3, 15, "does not fit event OnClick"},
    {W("    Caption = #1114112\n"), 3, 15, "Character code out of range"},
    {W("    Caption = 'a'#\n"), 3, 18, "Character code expected"},
    {W("    Items.Strings = ('a' 12)\n"), 3, 26, "String expected"},
    {"object Form1: TStreamForm\n  object W: TStreamWidget\n    Items.Strings = ('a'\n", 4, 1,
     "')' expected but end of file found"},
    {W("    Items.Lines = ('a')\n"), 3, 5, "Property Items.Lines does not exist"},
    {W("    = 1\n"), 3, 5, "Property name expected"},
    {"object Form1: TStreamForm\n  inherited W: TStreamWidget\n  end\nend\n", 2, 3, "not supported"},
    {"object Form1: TStreamForm\n  object W: TStreamWidget\n    object C: TStreamChild\n    end\n  end\nend\n", 3,
     15, "A TStreamChild cannot be placed inside a TStreamWidget"},
};

TEST(FormReader, MalformedTextRaisesAnErrorWithLineAndColumnAndLeavesNothingBehind) {
  for (const TBadCase& c : BadCases) {
    SCOPED_TRACE(c.Text);
    // Each case gets a new form, so what one failed read might leave behind cannot affect the
    // next.
    TStreamForm form(nullptr);
    try {
      ReadComponentResText(c.Text, &form);
      // ADD_FAILURE does not leave the function, so the remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const EReadError& e) {
      EXPECT_EQ(e.Line(), c.Line) << e.Message();
      EXPECT_EQ(e.Column(), c.Column) << e.Message();
      EXPECT_NE(e.Message().find(c.Message), String::npos) << e.Message();
    }
    // Many of these texts fail after W has been created. The components read so far must be gone,
    // the form's field must not point at one of them, and the loading states must be cleared,
    // while the form itself belongs to the caller and stays.
    EXPECT_EQ(form.ComponentCount(), 0);
    EXPECT_EQ(form.Widget1, nullptr);
    EXPECT_FALSE(form.ComponentState().Contains(csLoading));
    EXPECT_FALSE(form.ComponentState().Contains(csReading));
  }
}

TEST(FormReader, DeepNestingIsRefusedNotOverflowed) {
  String text = "object Form1: TStreamForm\n";
  // Each object is opened inside the one before and none is closed. The reader must give up at its
  // depth limit: running on to the end of the text would give the message about a missing "end"
  // instead.
  for (int i = 0; i < 5000; ++i) text += "object W" + IntToStr(i) + ": TStreamWidget\n";
  TStreamForm form(nullptr);
  try {
    ReadComponentResText(text, &form);
    FAIL();
  } catch (const EReadError& e) {
    EXPECT_NE(e.Message().find("nested too deeply"), String::npos);
  }
  // The levels created before the limit was reached are freed as well.
  EXPECT_EQ(form.ComponentCount(), 0);
}

TEST(FormReader, ErrorInACreatedRootFreesTheRoot) {
  TComponent owner(nullptr);
  EXPECT_THROW(
      ReadComponentResText("object F: TStreamForm\n  object W: TStreamWidget\n  Bad = 1\n", nullptr, &owner),
      EReadError);
  EXPECT_EQ(owner.ComponentCount(), 0);
}

}  // namespace
