// A form read from its form resource, with an edit, a memo, a check box, a combo box, an
// owner-draw-variable list box and a pop-up menu, driven by injected mouse and keys through
// the real message loop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "GraphicsFonts.h"
#include "support/PngRead.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/Resources.h"
#include "vcl/StdCtrls.h"
#include "vcl/Streaming.h"
#include "win/Input.h"

namespace {

std::vector<std::string>* Log = nullptr;
void Note(const std::string& s) {
  if (Log) Log->push_back(s);
}

// An owner-draw-variable list box that records measuring and drawing, and consumes F5 in
// its key notification.
class TRowList : public TCustomListBox {
  DECLARE_CLASS(TRowList, TCustomListBox)
public:
  explicit TRowList(TComponent* AOwner) : TCustomListBox(AOwner) { SetStyle(lbOwnerDrawVariable); }
  void Dispatch(TMessage& M) override {
    if (M.Msg == CN_KEYDOWN) {
      Crack<TWMKey>(M, [&](TWMKey& K) {
        if (K.CharCode == VK_F5) {
          Note("cn:F5");
          K.Result = 1;
          return;
        }
        CNKeyDown(K);
      });
      return;
    }
    TCustomListBox::Dispatch(M);
  }

protected:
  void MeasureItem(Integer Index, Integer& Height) override {
    Note("measure:" + std::to_string(Index) + (Items()->Objects(Index) ? ":obj" : ":nil"));
    Height = 20 + (Index % 3) * 10;
  }
  void DrawItem(Integer Index, const TRect& Rect, TOwnerDrawState State) override {
    Note("draw:" + std::to_string(Index) + (State.Contains(odSelected) ? ":sel" : ""));
    Canvas()->FillRect(Rect);
    Canvas()->TextOut(Rect.Left + 2, Rect.Top + 2, Items()->Strings(Index));
  }
};
DEFINE_CLASS(TRowList) {
  Def.Property("TabOrder", &TRowList::TabOrder, &TRowList::SetTabOrder);
  Def.Property("OnMouseDown", &TRowList::OnMouseDown, &TRowList::SetOnMouseDown);
  Def.Property("OnKeyDown", &TRowList::OnKeyDown, &TRowList::SetOnKeyDown);
}

class TTestForm : public TForm {
  DECLARE_CLASS(TTestForm, TForm)
public:
  explicit TTestForm(TComponent* AOwner) : TForm(AOwner) {}
  TEdit* Edit1 = nullptr;
  TMemo* Memo1 = nullptr;
  TCheckBox* CheckBox1 = nullptr;
  TComboBox* ComboBox1 = nullptr;
  TRowList* List1 = nullptr;
  TPanel* Panel1 = nullptr;
  TPopupMenu* PopupMenu1 = nullptr;
  TMenuItem* Item1 = nullptr;
  int Changes = 0;
  int Created = 0;
  int Picked = 0;
  int ComboChanges = 0;
  Integer IndexAtMouseDown = -2;

  void FormCreate(TObject*) { ++Created; }
  void Edit1Change(TObject*) { ++Changes; }
  void ComboBox1Change(TObject*) { ++ComboChanges; }
  void Item1Click(TObject*) { ++Picked; }
  void List1MouseDown(TObject*, TMouseButton, TShiftState, Integer, Integer) {
    IndexAtMouseDown = List1->ItemIndex();
  }
  void AnyKeyDown(TObject* Sender, Word& Key, TShiftState) {
    Note(std::string(Sender == this ? "form" : "control") + ":key" + std::to_string(Key));
  }
  void PanelMouseDown(TObject*, TMouseButton B, TShiftState S, Integer, Integer) {
    Note(std::string("down:") + (B == mbLeft ? "L" : "R") + (S.Contains(ssDouble) ? ":double" : ""));
  }
  void PanelMouseUp(TObject*, TMouseButton B, TShiftState, Integer, Integer) {
    Note(std::string("up:") + (B == mbLeft ? "L" : "R"));
  }
  void PanelDblClick(TObject*) { Note("dblclick"); }
};
DEFINE_CLASS(TTestForm) {
  Def.Field("Edit1", &TTestForm::Edit1);
  Def.Field("Memo1", &TTestForm::Memo1);
  Def.Field("CheckBox1", &TTestForm::CheckBox1);
  Def.Field("ComboBox1", &TTestForm::ComboBox1);
  Def.Field("List1", &TTestForm::List1);
  Def.Field("Panel1", &TTestForm::Panel1);
  Def.Field("PopupMenu1", &TTestForm::PopupMenu1);
  Def.Field("Item1", &TTestForm::Item1);
  Def.Method("FormCreate", &TTestForm::FormCreate);
  Def.Method("Edit1Change", &TTestForm::Edit1Change);
  Def.Method("ComboBox1Change", &TTestForm::ComboBox1Change);
  Def.Method("Item1Click", &TTestForm::Item1Click);
  Def.Method("List1MouseDown", &TTestForm::List1MouseDown);
  Def.Method("AnyKeyDown", &TTestForm::AnyKeyDown);
  Def.Method("PanelMouseDown", &TTestForm::PanelMouseDown);
  Def.Method("PanelMouseUp", &TTestForm::PanelMouseUp);
  Def.Method("PanelDblClick", &TTestForm::PanelDblClick);
}

const char FormText[] = R"(object TestForm: TTestForm
  Left = 100
  Top = 80
  Width = 608
  Height = 427
  Caption = 'Controls'
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  KeyPreview = True
  OldCreateOrder = False
  OnCreate = FormCreate
  OnKeyDown = AnyKeyDown
  PixelsPerInch = 96
  TextHeight = 13
  object Edit1: TEdit
    Left = 8
    Top = 8
    Width = 150
    Height = 21
    TabOrder = 0
    OnChange = Edit1Change
  end
  object Memo1: TMemo
    Left = 8
    Top = 40
    Width = 120
    Height = 100
    ScrollBars = ssVertical
    TabOrder = 1
  end
  object CheckBox1: TCheckBox
    Left = 8
    Top = 150
    Width = 120
    Height = 17
    AllowGrayed = True
    Caption = 'Grayed too'
    TabOrder = 2
  end
  object ComboBox1: TComboBox
    Left = 8
    Top = 176
    Width = 145
    Height = 21
    Style = csDropDownList
    ItemHeight = 13
    Items.Strings = (
      'alpha'
      'beta'
      'gamma')
    TabOrder = 3
    OnChange = ComboBox1Change
  end
  object List1: TRowList
    Left = 200
    Top = 8
    Width = 200
    Height = 200
    TabOrder = 4
    OnMouseDown = List1MouseDown
    OnKeyDown = AnyKeyDown
  end
  object Panel1: TPanel
    Left = 420
    Top = 8
    Width = 100
    Height = 60
    Caption = 'Panel'
    OnMouseDown = PanelMouseDown
    OnMouseUp = PanelMouseUp
    OnDblClick = PanelDblClick
  end
  object PopupMenu1: TPopupMenu
    Left = 500
    Top = 300
    object Item1: TMenuItem
      Caption = '&Load...'
      OnClick = Item1Click
    end
  end
end
)";

const TResourceRegistration FormResource(rtRCData, "TTESTFORM",
                                         std::span(reinterpret_cast<const std::uint8_t*>(FormText),
                                                   sizeof(FormText) - 1));

class FormTest : public ::testing::Test {
protected:
  void SetUp() override {
    PinTestFonts();
    Log = &FLog;
    win::ResetInput();
    Application->CreateForm(Form);
    Form->Show();
    Pump();
  }
  void TearDown() override {
    delete Form;
    Form = nullptr;
    Log = nullptr;
    win::ResetInput();
  }
  static void Pump() { Application->ProcessMessages(); }
  // Mouse input at a point of a control's client area, through the form's window.
  void Mouse(TControl* C, UINT Msg, int X, int Y) {
    const TPoint s = C->ClientToScreen(TPoint(X, Y));
    const TPoint f = Form->ScreenToClient(s);
    win::InjectMouse(Form->Handle(), Msg, f.X, f.Y);
    Pump();
  }
  void Click(TControl* C, int X, int Y) {
    Mouse(C, WM_LBUTTONDOWN, X, Y);
    Mouse(C, WM_LBUTTONUP, X, Y);
  }
  static void Key(int Vk) {
    win::InjectKey(Vk, true);
    win::InjectKey(Vk, false);
    Pump();
  }
  static void Type(const std::string& S) {
    for (char c : S) Key(std::toupper(static_cast<unsigned char>(c)));
  }
  static void ShiftKey(int Vk) {
    win::InjectKey(VK_SHIFT, true);
    Key(Vk);
    win::InjectKey(VK_SHIFT, false);
    Pump();
  }
  TTestForm* Form = nullptr;
  std::vector<std::string> FLog;
};

TEST_F(FormTest, LoadsFromItsResourceAndRunsOnCreateOnce) {
  EXPECT_EQ(Form->Created, 1);
  ASSERT_NE(Form->Edit1, nullptr);
  EXPECT_EQ(Form->Edit1->Parent(), Form);
  EXPECT_EQ(Form->ClientWidth(), 600);
  EXPECT_EQ(Form->ClientHeight(), 400);
  EXPECT_EQ(Form->ComboBox1->Items()->Count(), 3);
  EXPECT_EQ(Form->Item1->Parent(), Form->PopupMenu1->Items());
  // The first control in tab order has the focus once the form shows.
  EXPECT_TRUE(Form->Edit1->Focused());
}

TEST_F(FormTest, WritingTheFormKeepsWhatWasStoredAndNoDefaults) {
  const String text = WriteComponentResText(Form);
  const char* expected[] = {
      "object Edit1: TEdit",    "TabOrder = 4",           "Style = csDropDownList",  "'beta'",
      "AllowGrayed = True",     "OnChange = Edit1Change", "object Item1: TMenuItem", "Caption = '&Load...'",
      "ScrollBars = ssVertical"};
  for (const char* e : expected) EXPECT_NE(text.find(e), String::npos) << e;
  // Defaults are not written: no colour for the edit, no Visible for the controls.
  const auto edit = text.find("object Edit1: TEdit");
  const auto memo = text.find("object Memo1: TMemo");
  ASSERT_NE(edit, String::npos);
  ASSERT_NE(memo, String::npos);
  const String editBlock = text.substr(edit, memo - edit);
  EXPECT_EQ(editBlock.find("Color"), String::npos) << editBlock;
  EXPECT_EQ(editBlock.find("Visible"), String::npos) << editBlock;
  // What was written reads back into the same form.
  auto* again = static_cast<TTestForm*>(ReadComponentResText(text));
  EXPECT_EQ(again->List1->TabOrder(), 4);
  EXPECT_EQ(again->ComboBox1->Items()->Strings(1), "beta");
  EXPECT_EQ(again->Item1->Caption(), "&Load...");
  EXPECT_EQ(again->ClientWidth(), Form->ClientWidth());
  delete again;
}

TEST_F(FormTest, TypingAndSelectingInTheEditFireOnChange) {
  TEdit* e = Form->Edit1;
  Click(e, 5, 5);
  Type("hello");
  EXPECT_EQ(e->Text(), "hello");
  EXPECT_EQ(Form->Changes, 5);
  ShiftKey(VK_LEFT);
  ShiftKey(VK_LEFT);
  EXPECT_EQ(e->SelStart(), 3);
  EXPECT_EQ(e->SelLength(), 2);
  EXPECT_EQ(e->SelText(), "lo");
  Key(VK_BACK);  // removes the selection
  EXPECT_EQ(e->Text(), "hel");
  Key(VK_HOME);
  Key(VK_DELETE);
  EXPECT_EQ(e->Text(), "el");
  Key(VK_END);
  Type("p");
  EXPECT_EQ(e->Text(), "elp");
  EXPECT_EQ(e->CaretPos(), 3);
  EXPECT_EQ(Form->Changes, 8);
  // MaxLength stops typing, but a selection can still be replaced.
  e->SetMaxLength(4);
  Type("xy");
  EXPECT_EQ(e->Text(), "elpx");
  ShiftKey(VK_LEFT);
  Type("z");
  EXPECT_EQ(e->Text(), "elpz");
  e->SetMaxLength(0);
  // Read-only text takes no typing and fires nothing.
  const int changes = Form->Changes;
  e->SetReadOnly(true);
  Type("x");
  Key(VK_BACK);
  EXPECT_EQ(e->Text(), "elpz");
  EXPECT_EQ(Form->Changes, changes);
}

TEST_F(FormTest, AClickPlacesTheCaretAndShiftClickSelects) {
  TEdit* e = Form->Edit1;
  e->SetTextProp("abcdef");
  Click(e, 2, 5);  // before the first character
  EXPECT_EQ(e->SelStart(), 0);
  EXPECT_EQ(e->SelLength(), 0);
  win::InjectKey(VK_SHIFT, true);
  Click(e, 140, 5);  // past the end
  win::InjectKey(VK_SHIFT, false);
  EXPECT_EQ(e->SelText(), "abcdef");
}

TEST_F(FormTest, MemoWrapsWordsAndReturnStartsALine) {
  TMemo* m = Form->Memo1;
  m->SetTextProp("alpha beta gamma delta epsilon");
  const auto lines = m->VisualLines();
  ASSERT_GT(lines.size(), 1u);
  TControlCanvas probe(nullptr);
  probe.Font()->Assign(m->Font());
  String joined;
  for (const auto& l : lines) {
    // Every line fits the client width, and breaks come after blanks.
    String t = l;
    while (!t.empty() && t.back() == ' ') t.pop_back();
    EXPECT_LE(probe.TextWidth(t), m->ClientWidth() - 2) << l;
    joined += l;
  }
  EXPECT_EQ(joined, "alpha beta gamma delta epsilon");
  EXPECT_EQ(m->Lines()->Count(), 1);
  Click(m, 5, 5);
  win::InjectKey(VK_CONTROL, true);
  Key(VK_END);
  win::InjectKey(VK_CONTROL, false);
  Key(VK_RETURN);
  Type("z");
  EXPECT_EQ(m->Lines()->Count(), 2);
  EXPECT_EQ(m->Lines()->Strings(1), "z");
  // A word wider than the memo is broken inside.
  m->SetTextProp("abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz");
  EXPECT_GT(m->VisualLines().size(), 1u);
  probe.FreeOwnHandle();
}

// The memo's scroll bar works as the list box's: the thumb drags, the track pages.
TEST_F(FormTest, MemoThumbDragsAndTrackPages) {
  TMemo* m = Form->Memo1;
  String text;
  for (int i = 0; i < 40; ++i) text += (i ? "\r\n" : "") + IntToStr(i);
  m->SetTextProp(text);
  Pump();
  // The line shown first: a click at the client area's top puts the caret on it.
  auto firstShown = [&] {
    Click(m, 4, 3);
    const String t = m->Text();
    return static_cast<int>(std::count(t.begin(), t.begin() + m->SelStart(), '\n'));
  };
  const int bar = m->ClientWidth() + 8;  // the scroll bar's middle, right of the client area
  ASSERT_EQ(firstShown(), 0);
  // The thumb starts just below the upper arrow; a drag moves it, the release ends the drag.
  Mouse(m, WM_LBUTTONDOWN, bar, 16 + 4);
  Mouse(m, WM_MOUSEMOVE, bar, 16 + 40);
  Mouse(m, WM_LBUTTONUP, bar, 16 + 40);
  Mouse(m, WM_MOUSEMOVE, bar, 16 + 4);
  const int dragged = firstShown();
  EXPECT_GT(dragged, 0);
  // A press on the track above the thumb moves a page up.
  Click(m, bar, 16 + 1);
  EXPECT_LT(firstShown(), dragged);
}

TEST_F(FormTest, CheckBoxGoesThroughItsThreeStates) {
  TCheckBox* c = Form->CheckBox1;
  struct Step {
    bool bySpace;
    TCheckBoxState expect;
  };
  const Step steps[] = {{false, cbGrayed}, {false, cbChecked}, {false, cbUnchecked},
                        {true, cbGrayed},  {true, cbChecked},  {true, cbUnchecked}};
  for (const Step& s : steps) {
    if (s.bySpace) {
      c->SetFocus();
      Key(VK_SPACE);
    } else {
      Click(c, 5, 8);
    }
    EXPECT_EQ(c->State(), s.expect);
  }
  c->SetAllowGrayed(false);
  Click(c, 5, 8);
  EXPECT_EQ(c->State(), cbChecked);
  // A press that is released outside the box does not toggle.
  Mouse(c, WM_LBUTTONDOWN, 5, 8);
  Mouse(c, WM_LBUTTONUP, 500, 8);
  EXPECT_EQ(c->State(), cbChecked);
}

class ListTest : public FormTest {
protected:
  void SetUp() override {
    FormTest::SetUp();
    for (int i = 0; i < 40; ++i) Form->List1->Items()->AddObject("row " + std::to_string(i), Form->List1);
    Pump();
    FLog.clear();
  }
};

TEST_F(ListTest, AddingMeasuresTheRowBeforeItsObjectIsAttached) {
  TRowList* l = Form->List1;
  l->Items()->AddObject("late", Form);
  ASSERT_FALSE(FLog.empty());
  EXPECT_EQ(FLog.front(), "measure:40:nil");
  EXPECT_EQ(l->Items()->Objects(40), Form);
  // Drawing comes only with the next paint, after the add.
  for (const auto& s : FLog) EXPECT_EQ(s.rfind("draw:", 0), std::string::npos) << s;
  EXPECT_EQ(l->ItemRect(1).Height(), 30);
  EXPECT_EQ(l->ItemRect(2).Height(), 40);
  FLog.clear();
  l->Repaint();
  ASSERT_FALSE(FLog.empty());
  EXPECT_EQ(FLog.front(), "draw:0");
}

TEST_F(ListTest, KeysMoveTheSelectionAndScroll) {
  TRowList* l = Form->List1;
  EXPECT_TRUE(l->ScrollBarVisible());
  EXPECT_EQ(l->ClientWidth(), 200 - 4 - 16);
  l->SetFocus();
  Pump();
  struct Case {
    int vk;
    int index;
  };
  const Case cases[] = {{VK_DOWN, 0}, {VK_DOWN, 1}, {VK_END, 39}, {VK_UP, 38}, {VK_HOME, 0}, {VK_NEXT, -1}};
  for (const Case& c : cases) {
    Key(c.vk);
    if (c.index >= 0) {
      EXPECT_EQ(l->ItemIndex(), c.index) << c.vk;
    }
    // The selected row is always wholly visible.
    const TRect r = l->ItemRect(l->ItemIndex());
    EXPECT_GE(r.Top, 0);
    EXPECT_LE(r.Bottom, l->ClientHeight());
  }
  EXPECT_GT(l->ItemIndex(), 1);
  Key(VK_END);
  EXPECT_GT(l->TopIndex(), 0);
  Key(VK_HOME);
  EXPECT_EQ(l->TopIndex(), 0);
  // A selection change repaints the two rows at once.
  FLog.clear();
  Key(VK_DOWN);
  std::vector<std::string> draws;
  for (const auto& s : FLog)
    if (s.rfind("draw:", 0) == 0) draws.push_back(s);
  EXPECT_EQ(draws, (std::vector<std::string>{"draw:0", "draw:1:sel"}));
}

TEST_F(ListTest, APressSelectsTheRowBeforeMouseDown) {
  TRowList* l = Form->List1;
  const TRect r = l->ItemRect(2);
  Click(l, 10, r.Top + 3);
  EXPECT_EQ(l->ItemIndex(), 2);
  EXPECT_EQ(Form->IndexAtMouseDown, 2);
  // A press on the scroll bar's lower arrow scrolls one row.
  const int before = l->TopIndex();
  Click(l, l->ClientWidth() + 5, l->ClientHeight() - 5);
  EXPECT_EQ(l->TopIndex(), before + 1);
  EXPECT_EQ(l->ItemIndex(), 2);
}

TEST_F(ListTest, ThumbTrackAndWheelScroll) {
  TRowList* l = Form->List1;
  const int bar = l->ClientWidth() + 8;  // the scroll bar's middle, right of the client area
  // The thumb starts just below the upper arrow.
  Mouse(l, WM_LBUTTONDOWN, bar, 16 + 4);
  Mouse(l, WM_MOUSEMOVE, bar, 16 + 60);
  Mouse(l, WM_LBUTTONUP, bar, 16 + 60);
  const int dragged = l->TopIndex();
  EXPECT_GT(dragged, 0);
  EXPECT_EQ(l->ItemIndex(), -1);  // scrolling selects nothing
  // A press on the track below the thumb moves a page down.
  Click(l, bar, l->ClientHeight() - 20);
  const int paged = l->TopIndex();
  EXPECT_GT(paged, dragged);
  // The wheel turned towards the user scrolls down, away from him up, three rows a notch.
  const TPoint s = l->ClientToScreen(TPoint(20, 20));
  const TPoint f = Form->ScreenToClient(s);
  win::InjectMouse(Form->Handle(), WM_MOUSEWHEEL, f.X, f.Y, WHEEL_DELTA);
  Pump();
  EXPECT_EQ(l->TopIndex(), paged - 3);
}

TEST_F(ListTest, KeyNotificationConsumesBeforeControlAndForm) {
  TRowList* l = Form->List1;
  l->SetFocus();
  Pump();
  FLog.clear();
  Key(VK_F5);
  Key(VK_F6);
  // F5 is taken in CN_KEYDOWN: neither the form's preview nor the control's OnKeyDown sees
  // it; F6 goes the whole way, form first.
  EXPECT_EQ(FLog, (std::vector<std::string>{"cn:F5", "form:key117", "control:key117"}));
}

TEST_F(FormTest, HiddenAndDisabledControlsTakeNoInput) {
  // A hidden edit over the panel: the press goes to the panel under it.
  TEdit* cover = new TEdit(Form);
  cover->SetParent(Form);
  cover->SetBounds(Form->Panel1->Left(), Form->Panel1->Top(), 60, 30);
  Pump();
  cover->Hide();
  Click(Form->Panel1, 10, 10);
  EXPECT_EQ(FLog, (std::vector<std::string>{"down:L", "up:L"}));
  // A disabled edit takes no typing and no focus by the mouse.
  Form->Edit1->SetEnabled(false);
  Form->Memo1->SetFocus();
  Click(Form->Edit1, 5, 5);
  EXPECT_TRUE(Form->Memo1->Focused());
  EXPECT_FALSE(Form->Edit1->CanFocus());
}

TEST_F(FormTest, TabMovesTheFocusInTabOrder) {
  std::vector<TWinControl*> order = {Form->Edit1, Form->Memo1, Form->CheckBox1, Form->ComboBox1, Form->List1};
  Form->Edit1->SetFocus();
  Pump();
  for (std::size_t i = 1; i < order.size(); ++i) {
    Key(VK_TAB);
    EXPECT_TRUE(order[i]->Focused()) << i;
    EXPECT_EQ(Form->ActiveControl(), order[i]);
  }
  Key(VK_TAB);  // wraps around
  EXPECT_TRUE(Form->Edit1->Focused());
  ShiftKey(VK_TAB);
  EXPECT_TRUE(Form->List1->Focused());
}

TEST_F(FormTest, DoubleClickSequence) {
  TPanel* p = Form->Panel1;
  Click(p, 10, 10);
  Click(p, 10, 10);
  EXPECT_EQ(FLog, (std::vector<std::string>{"down:L", "up:L", "dblclick", "down:L:double", "up:L"}));
  FLog.clear();
  Sleep(GetDoubleClickTime() + 50);
  Mouse(p, WM_RBUTTONDOWN, 10, 10);
  Mouse(p, WM_RBUTTONUP, 10, 10);
  Mouse(p, WM_RBUTTONDOWN, 10, 10);
  Mouse(p, WM_RBUTTONUP, 10, 10);
  EXPECT_EQ(FLog, (std::vector<std::string>{"down:R", "up:R", "down:R:double", "up:R"}));
}

TEST_F(FormTest, PopupMenuOpensAtTheScreenPointAndPicks) {
  TPopupMenu* m = Form->PopupMenu1;
  const TPoint at = Form->ClientToScreen(TPoint(50, 60));
  m->Popup(at.X, at.Y);
  Pump();
  ASSERT_TRUE(m->IsOpen());
  EXPECT_EQ(GetFocus(), m->MenuWindow()->Handle());
  EXPECT_EQ(GetCapture(), m->MenuWindow()->Handle());
  RECT r{};
  GetWindowRect(m->MenuWindow()->Handle(), &r);
  EXPECT_EQ(r.left, at.X);
  EXPECT_EQ(r.top, at.Y);
  EXPECT_EQ(Form->PopupMenu1->Items()->Items(0)->Mnemonic(), 'L');
  // The first row, through the menu's own window.
  win::InjectMouse(m->MenuWindow()->Handle(), WM_MOUSEMOVE, 20, 8);
  win::InjectMouse(m->MenuWindow()->Handle(), WM_LBUTTONDOWN, 20, 8);
  win::InjectMouse(m->MenuWindow()->Handle(), WM_LBUTTONUP, 20, 8);
  Pump();
  EXPECT_EQ(Form->Picked, 1);
  EXPECT_FALSE(m->IsOpen());
  // Escape closes without picking.
  m->Popup(at.X, at.Y);
  Pump();
  Key(VK_ESCAPE);
  EXPECT_FALSE(m->IsOpen());
  EXPECT_EQ(Form->Picked, 1);
}

// Pixels where what the form shows now differs from a fresh paint of the whole form: a
// paint left out leaves a stale part on the screen.
int StalePixels(TCustomForm* Form) {
  Application->ProcessMessages();
  const vcl::Surface shown = Form->Surface();
  const vcl::Surface& fresh = Form->Snapshot();
  int n = 0;
  for (std::size_t i = 0; i < shown.Pixels().size(); ++i) n += shown.Pixels()[i] != fresh.Pixels()[i];
  return n;
}

TEST_F(ListTest, TheScreenStaysFreshWhileFocusAndDropDownChange) {
  TComboBox* combo = Form->ComboBox1;
  combo->SetItemIndex(0);
  struct Step {
    const char* What;
    std::function<void()> Do;
  };
  const Step steps[] = {
      {"the list takes the focus", [&] { Form->List1->SetFocus(); }},
      {"a click selects the third row",
       [&] {
         const TRect r = Form->List1->ItemRect(2);
         Click(Form->List1, 10, r.Top + 2);
       }},
      {"no row is selected", [&] { Form->List1->SetItemIndex(-1); }},
      {"a row is selected", [&] { Key(VK_DOWN); }},
      {"Tab takes the focus on", [&] { Key(VK_TAB); }},
      {"a click brings it back", [&] { Click(Form->List1, 10, 5); }},
      {"a click on the combo box drops it down", [&] { Click(combo, 5, 5); }},
      {"Escape closes it up", [&] { Key(VK_ESCAPE); }},
      {"dropped down from code", [&] { combo->SetDroppedDown(true); }},
      {"closed from code", [&] { combo->SetDroppedDown(false); }},
  };
  for (const Step& s : steps) {
    s.Do();
    EXPECT_EQ(StalePixels(Form), 0) << s.What;
  }
  EXPECT_EQ(combo->DroppedDown(), false);
}

TEST_F(FormTest, DropDownShowsItsSelectedEntryInTheHighlightColours) {
  TComboBox* c = Form->ComboBox1;
  c->SetItemIndex(1);
  c->SetDroppedDown(true);
  Pump();
  vcl::Surface* shown = c->DropDownList()->TopLevelSurface();
  ASSERT_NE(shown, nullptr);
  const int rh = c->ItemHeight() + 2;
  const vcl::Pixel highlight = vcl::PixelFromColorRef(GetSysColor(COLOR_HIGHLIGHT));
  const vcl::Pixel highlightText = vcl::PixelFromColorRef(GetSysColor(COLOR_HIGHLIGHTTEXT));
  int band = 0, text = 0, dark = 0, bandElsewhere = 0;
  for (int y = 1; y < 1 + 3 * rh; ++y)
    for (int x = 1; x < shown->Width() - 1; ++x) {
      const vcl::Pixel p = shown->At(x, y);
      if (y >= 1 + rh && y < 1 + 2 * rh) {
        band += p == highlight;
        text += p == highlightText;
        dark += (p & 0xFF) < (highlight & 0xFF);  // text of the window colour blends darker
      } else {
        bandElsewhere += p == highlight;
      }
    }
  EXPECT_GT(band, 200) << "the selected entry's row is the highlight colour";
  EXPECT_GT(text, 10) << "its text is the highlight text colour";
  EXPECT_EQ(dark, 0) << "and none of it in the window text colour";
  EXPECT_EQ(bandElsewhere, 0);
  c->SetDroppedDown(false);
}

TEST_F(FormTest, ComboPicksFromItsDropDownList) {
  TComboBox* c = Form->ComboBox1;
  Click(c, 5, 5);
  ASSERT_TRUE(c->DroppedDown());
  TWinControl* list = c->DropDownList();
  win::InjectMouse(list->Handle(), WM_MOUSEMOVE, 10, 1 + 15 + 5);
  win::InjectMouse(list->Handle(), WM_LBUTTONDOWN, 10, 1 + 15 + 5);
  win::InjectMouse(list->Handle(), WM_LBUTTONUP, 10, 1 + 15 + 5);
  Pump();
  EXPECT_FALSE(c->DroppedDown());
  EXPECT_EQ(c->ItemIndex(), 1);
  EXPECT_EQ(c->Text(), "beta");
  EXPECT_EQ(Form->ComboChanges, 1);
  // Picking the entry shown already is a choice too.
  Click(c, 5, 5);
  ASSERT_TRUE(c->DroppedDown());
  list = c->DropDownList();
  win::InjectMouse(list->Handle(), WM_MOUSEMOVE, 10, 1 + 15 + 5);
  win::InjectMouse(list->Handle(), WM_LBUTTONDOWN, 10, 1 + 15 + 5);
  win::InjectMouse(list->Handle(), WM_LBUTTONUP, 10, 1 + 15 + 5);
  Pump();
  EXPECT_EQ(c->ItemIndex(), 1);
  EXPECT_EQ(Form->ComboChanges, 2);
  // Setting ItemIndex in code is no pick.
  c->SetItemIndex(2);
  EXPECT_EQ(Form->ComboChanges, 2);
}

TEST_F(FormTest, PngSnapshotEqualsTheSurface) {
  Form->Edit1->SetTextProp("snapshot");
  const std::string path = "/tmp/ri-controls-" + std::to_string(getpid()) + ".png";
  Form->SaveToPng(path);
  const vcl::Surface& s = Form->Surface();
  const vcl::Surface back = ReadPngFile(path);
  std::remove(path.c_str());
  EXPECT_EQ(back, s);
  // The edit's sunken border is there: dark grey outer top-left corner.
  EXPECT_EQ(s.At(8, 8), vcl::PixelFromColorRef(GetSysColor(COLOR_BTNSHADOW)));
}

TEST_F(FormTest, ExceptionsInHandlersAreReportedAndAbortIsSilent) {
  std::vector<std::string> seen;
  Application->SetOnException(
      TExceptionEvent::FromFunction([&](TObject*, Exception* E) { seen.push_back(E->Message()); }));
  Form->Edit1->SetOnChange(TNotifyEvent::FromFunction([](TObject*) { throw EConvertError("bad text"); }));
  Form->Edit1->SetFocus();
  Type("a");
  Form->Edit1->SetOnChange(TNotifyEvent::FromFunction([](TObject*) { Abort(); }));
  Type("b");
  Application->SetOnException(nullptr);
  EXPECT_EQ(seen, std::vector<std::string>{"bad text"});
  // The loop goes on after both.
  Type("c");
  EXPECT_EQ(Form->Edit1->Text(), "abc");
}

}  // namespace
