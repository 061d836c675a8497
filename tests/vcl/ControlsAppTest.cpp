// The application object: its message loop ends when the main form closes, exceptions are
// shown in a real modal message box (and EAbort in none), and the mouse cursor follows the
// control under the mouse.
#include <gtest/gtest.h>

#include "GraphicsFonts.h"
#include "vcl/Display.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "win/Input.h"

namespace {

int FormsWhileBoxOpen = 0;
String FocusedClass;

// Looks at the screen, then presses Return in whatever window has the focus, once the
// message box's loop runs the timer.
void PressReturnLater(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(0, id);
  FormsWhileBoxOpen = Screen->FormCount();
  if (TWinControl* c = FindControl(GetFocus())) FocusedClass = c->ClassName();
  win::InjectKey(VK_RETURN, true);
  win::InjectKey(VK_RETURN, false);
}

TEST(Application, RunEndsWhenTheMainFormCloses) {
  PinTestFonts();
  TForm* main = nullptr;
  Application->CreateForm(main);
  ASSERT_EQ(Application->MainForm(), main);
  Application->Initialize();
  PostMessageA(main->Handle(), WM_CLOSE, 0, 0);
  Application->Run();
  EXPECT_TRUE(Application->Terminated());
  EXPECT_FALSE(main->Visible());
  delete main;
  EXPECT_EQ(Application->MainForm(), nullptr);
}

TEST(Application, HandleExceptionShowsAMessageBoxAndIsSilentForAbort) {
  PinTestFonts();
  Application->Initialize();
  TForm* form = new TForm(Application);
  form->Show();
  Application->ProcessMessages();
  // EAbort: no box, nothing recorded.
  try {
    Abort();
  } catch (...) {
    Application->HandleException(form);
  }
  EXPECT_EQ(Application->LastExceptionText(), "");
  // Another exception: a modal box that the Return pressed from a timer closes.
  SetTimer(0, 0, 30, &PressReturnLater);
  try {
    throw EConvertError("'x' is not a valid integer value");
  } catch (...) {
    Application->HandleException(form);
  }
  EXPECT_EQ(Application->LastExceptionText(), "'x' is not a valid integer value");
  EXPECT_EQ(FormsWhileBoxOpen, 2);  // the box was up, its OK button focused
  EXPECT_EQ(FocusedClass, "TButton");
  EXPECT_EQ(Screen->FormCount(), 1);  // and is gone again
  delete form;
}

TEST(Application, CursorFollowsTheControlUnderTheMouse) {
  PinTestFonts();
  TForm* form = new TForm(nullptr);
  form->SetClientWidth(200);
  form->SetClientHeight(100);
  TListBox* list = new TListBox(form);
  list->SetParent(form);
  list->SetBounds(10, 10, 80, 80);
  list->SetCursor(crHSplit);
  TEdit* edit = new TEdit(form);
  edit->SetParent(form);
  edit->SetBounds(100, 10, 80, 21);
  form->Show();
  Application->ProcessMessages();
  struct Case {
    int x, y;
    TCursor expect;
  };
  const Case cases[] = {{30, 30, crHSplit}, {120, 15, crIBeam}, {150, 80, crArrow}, {30, 30, crHSplit}};
  for (const Case& c : cases) {
    win::InjectMouse(form->Handle(), WM_MOUSEMOVE, c.x, c.y);
    Application->ProcessMessages();
    EXPECT_EQ(vcl::display::CurrentCursor(), c.expect) << c.x;
  }
  // The screen's own cursor wins over every control's.
  Screen->SetCursor(crHourGlass);
  EXPECT_EQ(vcl::display::CurrentCursor(), crHourGlass);
  Screen->SetCursor(crDefault);
  delete form;
}

TEST(Application, AlignedControlsFillTheClientAreaInsideTheFrame) {
  // The demonstration's layout: a bar on top and a list below it that fills the rest.
  TForm* form = new TForm(nullptr);
  form->SetBounds(147, 236, 783, 540);
  TPanel* bar = new TPanel(form);
  bar->SetParent(form);
  bar->SetBounds(0, 0, 935, 41);
  bar->SetAlign(alTop);
  TListBox* list = new TListBox(form);
  list->SetParent(form);
  list->SetBounds(160, 67, 100, 100);
  list->SetAlign(alClient);
  EXPECT_EQ(form->ClientRect(), TRect(0, 0, 775, 513));
  EXPECT_EQ(bar->BoundsRect(), TRect(0, 0, 775, 41));
  EXPECT_EQ(list->BoundsRect(), TRect(0, 41, 775, 513));
  EXPECT_EQ(list->Width(), 775);
  EXPECT_EQ(list->Height(), 472);
  // Screen coordinates of the client area lie inside the frame.
  const TPoint origin = list->ClientToScreen(TPoint(0, 0));
  EXPECT_EQ(origin, TPoint(147 + 4 + 2, 236 + 23 + 41 + 2));
  form->SetHeight(440);
  EXPECT_EQ(list->Height(), 372);
  delete form;
}

TEST(Application, WindowCoordinatesAreClientCoordinates) {
  // An editor laid over a framed list box: a point of the list's client area maps to the
  // editor's client area exactly, and a press posted there lands where it was aimed.
  PinTestFonts();
  TForm* form = new TForm(nullptr);
  form->SetClientWidth(300);
  form->SetClientHeight(200);
  TListBox* list = new TListBox(form);
  list->SetParent(form);
  list->SetBounds(10, 10, 200, 150);
  TEdit* edit = new TEdit(list);
  edit->SetParent(list);
  edit->SetBorderStyle(bsNone);
  edit->SetBounds(50, 20, 120, 18);
  edit->SetTextProp("abcdefgh");
  form->Show();
  Application->ProcessMessages();
  edit->SetFocus();
  TControlCanvas probe(nullptr);
  probe.Font()->Assign(edit->Font());
  const int w = probe.TextWidth("abcd");
  probe.FreeOwnHandle();
  POINT p{50 + 1 + w, 20 + 4};
  MapWindowPoints(list->Handle(), edit->Handle(), &p, 1);
  EXPECT_EQ(p.x, 1 + w);
  EXPECT_EQ(p.y, 4);
  PostMessageA(edit->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
  PostMessageA(edit->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
  Application->ProcessMessages();
  EXPECT_EQ(edit->SelStart(), 4);  // the caret between "abcd" and "efgh"
  EXPECT_EQ(edit->SelLength(), 0);
  const TPoint s = edit->ClientToScreen(TPoint(0, 0));
  EXPECT_EQ(list->ScreenToClient(s), TPoint(50, 20));
  delete form;
}

TEST(Application, TheDisplayShowsExactlyTheFormsSurface) {
  PinTestFonts();
  TForm* form = new TForm(nullptr);
  form->SetCaption("Shown");
  form->SetClientWidth(160);
  form->SetClientHeight(90);
  TEdit* edit = new TEdit(form);
  edit->SetParent(form);
  edit->SetBounds(8, 8, 100, 21);
  edit->SetTextProp("on screen");
  form->Show();
  Application->ProcessMessages();  // paints and presents
  vcl::Surface shown;
  ASSERT_TRUE(vcl::display::ShownPixels(form, shown));
  EXPECT_TRUE(shown == form->Surface());
  // After a change the next flush shows the new pixels.
  edit->SetTextProp("changed");
  Application->ProcessMessages();
  ASSERT_TRUE(vcl::display::ShownPixels(form, shown));
  EXPECT_TRUE(shown == form->Surface());
  form->Hide();
  EXPECT_FALSE(vcl::display::ShownPixels(form, shown));
  delete form;
}

}  // namespace
