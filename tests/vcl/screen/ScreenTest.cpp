// A form in a real X window (run under Xvfb through the SDL display; with --window-manager
// under a window manager that starts before the display does): what the X server shows is
// read back, and input is typed and clicked through the server (XTest), so it goes where the
// server's keyboard focus and pointer really are.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "../GraphicsFonts.h"
#include "XScreen.h"
#include "support/RunProgram.h"
#include "vcl/Forms.h"
#include "vcl/ListBox.h"
#include "vcl/PopupWindow.h"
#include "vcl/StdCtrls.h"

namespace {

// Handles the framework's messages until Done holds, for at most ten seconds (a loaded
// machine is slow, a lost key never comes).
bool PumpUntil(const std::function<bool()>& Done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!Done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    Application->ProcessMessages();
    usleep(2000);
  }
  Application->ProcessMessages();
  return true;
}

// Pixels that differ between two pictures of one size (all of them when the sizes differ).
int Differing(const vcl::Surface& A, const vcl::Surface& B) {
  if (A.Width() != B.Width() || A.Height() != B.Height()) return A.Width() * A.Height() + 1;
  int n = 0;
  for (std::size_t i = 0; i < A.Pixels().size(); ++i) n += A.Pixels()[i] != B.Pixels()[i];
  return n;
}

// A form of the demonstration program's kind: an edit, a drop-down-list combo box and a list
// box, shown in its X window.
class OnScreen : public ::testing::Test {
protected:
  void SetUp() override {
    PinTestFonts();
    ASSERT_TRUE(X.Open()) << "no X display";
    Form = new TForm(nullptr);
    Form->SetCaption("Screen test");
    Form->SetBounds(40, 40, 420, 260);
    Edit = new TEdit(Form);
    Edit->SetParent(Form);
    Edit->SetBounds(8, 8, 150, 21);
    Combo = new TComboBox(Form);
    Combo->SetParent(Form);
    Combo->SetStyle(csDropDownList);
    Combo->SetBounds(8, 40, 150, 21);
    for (const char* t : {"animals.dbf", "biolife.dbf", "country.dbf", "customer.dbf"}) Combo->Items()->Add(t);
    Combo->SetItemIndex(0);
    List = new TListBox(Form);
    List->SetParent(Form);
    List->SetBounds(200, 8, 180, 200);
    for (const char* t : {"NAME", "SIZE", "WEIGHT", "AREA", "BMP"}) List->Items()->Add(t);
    Form->Show();
    ASSERT_TRUE(PumpUntil([&] { return X.Find("Screen test").has_value(); }));
    // A click into the edit, then keys reach the form before anything else happens.
    ClickOn(Edit, 20, 5);
    ASSERT_TRUE(PumpUntil([&] { return Edit->Focused(); }));
    X.Key("a");
    ASSERT_TRUE(PumpUntil([&] { return Edit->Text() == "a"; })) << "typed keys do not reach a fresh form";
  }
  void TearDown() override { delete Form; }

  // The screen point of a point in a control's client area, from where the X server has the
  // form's window.
  TPoint OnX(TControl* C, int Px, int Py) {
    const auto w = X.Find("Screen test");
    const TPoint inForm = Form->ScreenToClient(C->ClientToScreen(TPoint(Px, Py)));
    return TPoint(w->X + inForm.X, w->Y + inForm.Y);
  }
  void ClickOn(TControl* C, int Px, int Py) {
    const TPoint p = OnX(C, Px, Py);
    X.Click(p.X, p.Y);
  }
  // Pixels where what the screen shows of the form (of one control, when given) differs from
  // a fresh paint of it.
  int StaleOnScreen(TControl* Part = nullptr) {
    Application->ProcessMessages();
    const vcl::Surface shown = X.Read(*X.Find("Screen test"));
    const vcl::Surface& fresh = Form->Snapshot();
    if (shown.Width() != fresh.Width() || shown.Height() != fresh.Height()) return -1;
    const TRect r = Part ? Part->BoundsRect() : TRect(0, 0, fresh.Width(), fresh.Height());
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) n += shown.At(x, y) != fresh.At(x, y);
    return n;
  }

  TXScreen X;
  TForm* Form = nullptr;
  TEdit* Edit = nullptr;
  TComboBox* Combo = nullptr;
  TListBox* List = nullptr;
};

// A window that borrows the keyboard for a while, and how it is closed.
enum class TBorrower { ListClosedByAClick, ListClosedByEscape, MessageBoxClosedByReturn };
struct TCloseWay {
  const char* What;
  TBorrower Borrower;
};

// Presses Return through the server once the message box is on the screen (its own message
// loop runs this timer).
TXScreen* BoxScreen = nullptr;
void ReturnOnTheBox(HWND, UINT, UINT_PTR Id, DWORD) {
  if (!BoxScreen->Find("Note")) return;
  KillTimer(0, Id);
  BoxScreen->Key("Return");
}

class KeyboardAfterAWindowCloses : public OnScreen, public ::testing::WithParamInterface<TCloseWay> {};

TEST_P(KeyboardAfterAWindowCloses, StillReachesTheForm) {
  if (GetParam().Borrower == TBorrower::MessageBoxClosedByReturn) {
    Combo->SetFocus();
    BoxScreen = &X;
    SetTimer(0, 0, 20, &ReturnOnTheBox);
    EXPECT_EQ(Application->MessageBox("Table changed.", "Note"), IDOK);
  } else {
    ClickOn(Combo, 5, 5);
    ASSERT_TRUE(PumpUntil([&] { return Combo->DroppedDown() && X.Find("").has_value(); }));
    if (GetParam().Borrower == TBorrower::ListClosedByEscape) {
      X.Key("Escape");
    } else {
      const auto list = X.Find("");
      const int row = Combo->ItemHeight() + 2;
      X.Click(list->X + 10, list->Y + 1 + 2 * row + row / 2);
    }
    ASSERT_TRUE(PumpUntil([&] { return !Combo->DroppedDown(); })) << GetParam().What;
  }
  const int before = Combo->ItemIndex();
  X.Key("Down");
  EXPECT_TRUE(PumpUntil([&] { return Combo->ItemIndex() == before + 1; }))
      << "after " << GetParam().What << " keys no longer reach the form";
  // And on to another control (focusing the edit selects its text, which the key replaces).
  Edit->SetFocus();
  X.Key("b");
  EXPECT_TRUE(PumpUntil([&] { return Edit->Text() == "b"; }));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, KeyboardAfterAWindowCloses,
    ::testing::Values(TCloseWay{"a drop-down list closed by a click on an entry", TBorrower::ListClosedByAClick},
                      TCloseWay{"a drop-down list closed by Escape", TBorrower::ListClosedByEscape},
                      TCloseWay{"a message box closed by Return", TBorrower::MessageBoxClosedByReturn}));

TEST_F(OnScreen, FocusChangesLeaveNoStaleFocusRectangle) {
  struct Step {
    const char* What;
    TControl* Target;
  };
  const Step steps[] = {{"a click on a row of the list", List},
                        {"a click on the edit", Edit},
                        {"a click back on the list", List},
                        {"a click on the combo box's text", Combo}};
  for (const Step& s : steps) {
    ClickOn(s.Target, 30, 5);
    ASSERT_TRUE(PumpUntil([&] { return static_cast<TWinControl*>(s.Target)->Focused(); })) << s.What;
    if (Combo->DroppedDown()) {
      Combo->SetDroppedDown(false);
      PumpUntil([&] { return !X.Find("").has_value(); });
    }
    EXPECT_EQ(StaleOnScreen(), 0) << "after " << s.What;
  }
}

TEST_F(OnScreen, DroppedDownTheBoxIsFreshAndTheSelectedEntryHighlighted) {
  Combo->SetItemIndex(1);
  Combo->SetFocus();  // so that only dropping down changes how the box looks
  ASSERT_TRUE(PumpUntil([&] { return Combo->Focused(); }));
  EXPECT_EQ(StaleOnScreen(Combo), 0);
  ClickOn(Combo, 5, 5);
  ASSERT_TRUE(PumpUntil([&] { return Combo->DroppedDown() && X.Find("").has_value(); }));
  const TPoint below = OnX(Combo, -2, Combo->ClientHeight() + 2);
  EXPECT_EQ(X.Find("")->X, below.X) << "the list opens right below the box on the screen";
  EXPECT_EQ(X.Find("")->Y, below.Y);
  EXPECT_EQ(StaleOnScreen(Combo), 0) << "the combo box on the screen is stale while dropped down";
  auto* popup = static_cast<TPopupWindow*>(Combo->DropDownList());
  const vcl::Surface shown = X.Read(*X.Find(""));
  EXPECT_EQ(Differing(shown, popup->Snapshot()), 0) << "the screen shows the list's surface exactly";
  const int rh = Combo->ItemHeight() + 2;
  const vcl::Pixel highlight = vcl::PixelFromColorRef(GetSysColor(COLOR_HIGHLIGHT));
  const vcl::Pixel highlightText = vcl::PixelFromColorRef(GetSysColor(COLOR_HIGHLIGHTTEXT));
  int band = 0, text = 0, dark = 0;
  for (int y = 1 + rh; y < 1 + 2 * rh; ++y)
    for (int x = 1; x < shown.Width() - 1; ++x) {
      const vcl::Pixel p = shown.At(x, y);
      band += p == highlight;
      text += p == highlightText;
      dark += (p & 0xFF) < (highlight & 0xFF);
    }
  EXPECT_GT(band, 200);
  EXPECT_GT(text, 10) << "the selected entry's text is in the highlight text colour";
  EXPECT_EQ(dark, 0) << "no text in the window text colour on the highlight";
  X.Key("Escape");
  EXPECT_TRUE(PumpUntil([&] { return !Combo->DroppedDown(); }));
}

// A whole program with its windows on this display: no noise on standard error, and a clean
// exit with a drop-down list open.
TEST(ProgramOnScreen, EndsCleanlyAndQuietly) {
  const TProgramResult r = RunProgram({VCL_ENDING_PROGRAM, "run"}, {{"SDL_VIDEODRIVER", std::nullopt}});
  EXPECT_TRUE(r.Exited(0)) << r.How() << "\n" << r.Err;
  EXPECT_EQ(r.Err, "");
  EXPECT_NE(r.Out.find("freed main\n"), std::string::npos) << r.Out;
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  std::unique_ptr<TXScreen> x;
  std::unique_ptr<TWindowManager> manager;
  if (argc > 1 && std::strcmp(argv[1], "--window-manager") == 0) {
    x = std::make_unique<TXScreen>();
    manager = std::make_unique<TWindowManager>(*x);
    if (!manager->Running()) {
      std::fprintf(stderr, "evilwm did not start (scripts/setup installs it)\n");
      return 1;
    }
  }
  return RUN_ALL_TESTS();
}
