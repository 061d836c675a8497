// Scripted runs: reading a script, replaying it as injected input, and the snapshots.
//
// Sections: reading - keys - snapshots - replaying.
#include "demo/ScriptedRun.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"
#include "vcl/gfx/PngWriter.h"
#include "win/Input.h"

namespace demo {
namespace {

// A steady clock, so setting the system time neither shortens nor stretches a wait.
std::uint64_t NowMs() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

template <class T>
T* Dyn(TObject* Obj) {
  return Is<T>(Obj) ? static_cast<T*>(Obj) : nullptr;
}

// Script numbers are plain decimal.
bool ToInt(const String& S, int& Value) {
  // The second test refuses blanks and hexadecimal forms that the conversion may accept: "$10" is
  // an error here, not 16.
  return TryStrToInt(S, Value) && S.find_first_of(" $xX") == String::npos;
}

// ---- keys ----------------------------------------------------------------------------------

struct TKeyName {
  const char* Name;
  int Vk;
};
// Names are compared without regard to case, and two names may stand for one key, as Return and
// Enter do.
constexpr TKeyName KeyNames[] = {
    {"Return", VK_RETURN}, {"Enter", VK_RETURN},   {"Escape", VK_ESCAPE}, {"Esc", VK_ESCAPE},    {"Tab", VK_TAB},
    {"Space", VK_SPACE},   {"Backspace", VK_BACK}, {"Delete", VK_DELETE}, {"Insert", VK_INSERT}, {"Home", VK_HOME},
    {"End", VK_END},       {"PageUp", VK_PRIOR},   {"PageDown", VK_NEXT}, {"Up", VK_UP},         {"Down", VK_DOWN},
    {"Left", VK_LEFT},     {"Right", VK_RIGHT},    {"F1", VK_F1},         {"F2", VK_F2},         {"F3", VK_F3},
    {"F4", VK_F4},         {"F5", VK_F5},          {"F6", VK_F6},         {"F7", VK_F7},         {"F8", VK_F8},
    {"F9", VK_F9},         {"F10", VK_F10},        {"F11", VK_F11},       {"F12", VK_F12},
};

// "Shift+Tab", "Ctrl+A", "F2", "x" ...; false for a name no key has.
bool ParseKey(const String& Text, TStroke& Stroke) {
  String rest = Text;
  for (;;) {
    // Each turn strips one modifier: "Ctrl+Shift+F2" sets Ctrl, leaves "Shift+F2", sets Shift and
    // leaves "F2" for the table. A plus in last place is not a separator, so "Ctrl+" stays whole
    // and is then refused as a key name.
    const auto plus = rest.find('+');
    if (plus == String::npos || plus + 1 == rest.size()) break;
    const String mod = UpperCase(rest.substr(0, plus));
    if (mod == "SHIFT")
      Stroke.Shift = true;
    else if (mod == "CTRL")
      Stroke.Ctrl = true;
    else if (mod == "ALT")
      Stroke.Alt = true;
    else
      return false;
    rest = rest.substr(plus + 1);
  }
  for (const TKeyName& k : KeyNames)
    if (SameText(rest, k.Name)) {
      Stroke.Vk = k.Vk;
      return true;
    }
  // Letters and digits have their upper-case ASCII code as virtual key. Shift is not implied: "A"
  // and "a" both press the plain A key.
  if (rest.size() == 1 && std::isalnum(static_cast<unsigned char>(rest[0]))) {
    Stroke.Vk = std::toupper(static_cast<unsigned char>(rest[0]));
    return true;
  }
  return false;
}

// The key that types a character on the US layout the window system translates with.
TStroke StrokeOf(unsigned char C) {
  static constexpr struct {
    int Vk;
    char Plain, Shifted;
  } Punctuation[] = {{VK_SPACE, ' ', 0},       {VK_OEM_1, ';', ':'},     {VK_OEM_PLUS, '=', '+'},
                     {VK_OEM_COMMA, ',', '<'}, {VK_OEM_MINUS, '-', '_'}, {VK_OEM_PERIOD, '.', '>'},
                     {VK_OEM_2, '/', '?'},     {VK_OEM_3, '`', '~'},     {VK_OEM_4, '[', '{'},
                     {VK_OEM_5, '\\', '|'},    {VK_OEM_6, ']', '}'},     {VK_OEM_7, '\'', '"'}};
  // The position in this string is the digit whose key gives the character with Shift: '@' is at
  // index 2, so it becomes Shift and the 2 key.
  static constexpr char ShiftedDigits[] = ")!@#$%^&*(";
  TStroke s;
  if (C >= 'a' && C <= 'z') {
    s.Vk = std::toupper(C);
  } else if (C >= 'A' && C <= 'Z') {
    s.Vk = C;
    s.Shift = true;
  } else if (C >= '0' && C <= '9') {
    s.Vk = C;
  } else if (const char* d = C ? std::strchr(ShiftedDigits, C) : nullptr) {
    // A zero character never gets here: strchr would match the terminator at index 10, which is no
    // digit key, hence the test of C before the search.
    s.Vk = '0' + static_cast<int>(d - ShiftedDigits);
    s.Shift = true;
  } else {
    for (const auto& p : Punctuation) {
      if (C == static_cast<unsigned char>(p.Plain))
        s.Vk = p.Vk;
      else if (p.Shifted && C == static_cast<unsigned char>(p.Shifted)) {
        s.Vk = p.Vk;
        s.Shift = true;
      }
    }
    // A character without a key, such as a tab or a byte above 127, leaves Vk at zero;
    // InjectStroke takes that as the sign to send Char directly.
    if (!s.Vk) s.Char = C;
  }
  return s;
}

// ---- reading -------------------------------------------------------------------------------

// The quoted text of a text command, with \" and \\; false when it is not one quoted text.
bool Unquote(std::string_view Rest, String& Out) {
  // Characters are appended to Out while scanning, so Out may hold part of the text when the
  // result is false.
  if (Rest.size() < 2 || Rest.front() != '"') return false;
  for (std::size_t i = 1; i < Rest.size(); ++i) {
    const char c = Rest[i];
    // Only a quote or a backslash can be escaped. Any other backslash is kept as text: \n stays
    // two characters.
    if (c == '\\' && i + 1 < Rest.size() && (Rest[i + 1] == '"' || Rest[i + 1] == '\\')) {
      Out += Rest[++i];
    } else if (c == '"') {
      // After the closing quote just blanks and a carriage return may follow, so a text line
      // cannot end in a # comment.
      return Rest.substr(i + 1).find_first_not_of(" \t\r") == std::string_view::npos;
    } else {
      Out += c;
    }
  }
  return false;
}

// Steps are checked while the script is read, so a bad line stops the run before any input is
// injected. The replaying code relies on this when it indexes Args and converts numbers.
void CheckStep(const TScriptStep& S) {
  const std::size_t n = S.Args.size();
  int v = 0;
  auto need = [&](bool Ok, const char* Usage) {
    if (!Ok) throw EScriptError(String("usage: ") + Usage);
  };
  if (S.Verb == "wait") {
    need(n == 1 && ToInt(S.Args[0], v) && v >= 0, "wait MILLISECONDS");
  } else if (S.Verb == "click" || S.Verb == "move") {
    const bool click = S.Verb == "click";
    // The count is tested first because the later terms index Args; Args[3] is looked at only when
    // there are four arguments.
    need((n == 3 || (click && n == 4)) && ToInt(S.Args[1], v) && ToInt(S.Args[2], v) &&
             (n == 3 || S.Args[3] == "left" || S.Args[3] == "right" || S.Args[3] == "double"),
         click ? "click CONTROL X Y [left|right|double]" : "move CONTROL X Y");
  } else if (S.Verb == "key") {
    need(n >= 1, "key KEY [KEY ...]");
    for (const String& k : S.Args) {
      TStroke s;
      if (!ParseKey(k, s)) throw EScriptError("unknown key '" + k + "'");
    }
  } else if (S.Verb == "text") {
    need(n == 1, "text \"TEXT\"");
  } else if (S.Verb == "choose-table" || S.Verb == "snapshot") {
    need(n == 1, S.Verb == "snapshot" ? "snapshot FILE" : "choose-table NAME");
  } else if (S.Verb == "clock" || S.Verb == "close") {
    need(n == 0, S.Verb == "clock" ? "clock" : "close");
  } else {
    throw EScriptError("unknown command '" + S.Verb + "'");
  }
}

}  // namespace

// Blank lines and lines starting with # give no step but are still counted, so the line numbers in
// errors match the file. The first error abandons the whole script.
std::vector<TScriptStep> ParseScript(std::string_view Text, const String& Origin) {
  std::vector<TScriptStep> steps;
  std::istringstream in{String(Text)};
  String line;
  for (int number = 1; std::getline(in, line); ++number) {
    const auto first = line.find_first_not_of(" \t\r");
    if (first == String::npos || line[first] == '#') continue;
    TScriptStep step;
    step.Line = number;
    std::istringstream words(line.substr(first));
    words >> step.Verb;
    try {
      if (step.Verb == "text") {
        // The quoted text is cut from the raw line, past the four letters of the verb, because
        // splitting into words would lose its runs of spaces.
        String rest = line.substr(first + 4);
        rest.erase(0, rest.find_first_not_of(" \t"));
        String text;
        if (!Unquote(rest, text)) throw EScriptError("usage: text \"TEXT\"");
        step.Args.push_back(text);
      } else {
        // A word starting with # ends the arguments: "wait 50 # settle" gives the single argument
        // 50.
        for (String w; words >> w && w[0] != '#';) step.Args.push_back(w);
      }
      CheckStep(step);
    } catch (const EScriptError& e) {
      // The checks know nothing of files or lines, so the place is put in front of their message
      // here.
      throw EScriptError(Origin + ":" + IntToStr(number) + ": " + e.Message());
    }
    steps.push_back(std::move(step));
  }
  return steps;
}

std::vector<TScriptStep> LoadScript(const String& FileName) {
  std::ifstream in(FileName, std::ios::binary);
  if (!in) throw EScriptError("cannot read the script " + FileName);
  std::ostringstream text;
  // An empty file gives an empty text and so no steps; the replay then ends at its first idle
  // turn.
  text << in.rdbuf();
  return ParseScript(text.str(), FileName);
}

// ---- snapshots -----------------------------------------------------------------------------

// Shown windows are taken as they are on the screen, without painting them again: a
// snapshot never runs the program's painting, so an error that painting raises (and the
// message box it opens) cannot arise inside the snapshot. A form not shown yet is painted.
void WriteScreenPng(TCustomForm* Form, const String& FileName) {
  vcl::Surface shot = Form->Visible() ? Form->Surface() : Form->Snapshot();
  const TPoint origin = Form->ClientOrigin();
  auto blit = [&](const vcl::Surface& S, TPoint At) {
    // Window positions are in screen coordinates and the picture starts at the form's client
    // origin. With that origin at (100, 80), a window at (130, 90) has its first pixel drawn at
    // (30, 10).
    for (int y = 0; y < S.Height(); ++y)
      for (int x = 0; x < S.Width(); ++x) shot.Set(At.X - origin.X + x, At.Y - origin.Y + y, S.At(x, y));
  };
  // Other forms (message boxes) with a thin frame, then the pop-up windows above all.
  const vcl::Pixel frame = vcl::PixelFromColorRef(ColorToRGB(clWindowFrame));
  for (int i = 0; Screen && i < Screen->FormCount(); ++i) {
    TCustomForm* f = Screen->Forms(i);
    if (f == Form || !f->Visible()) continue;
    const TPoint at = f->ClientOrigin();
    // A plain surface two pixels larger each way goes one pixel up and left; the form's own
    // picture then covers all but a one-pixel border.
    blit(vcl::Surface(f->Surface().Width() + 2, f->Surface().Height() + 2, frame), TPoint(at.X - 1, at.Y - 1));
    blit(f->Surface(), at);
  }
  for (int i = 0; i < Form->ComponentCount(); ++i) {
    TWinControl* w = nullptr;
    if (auto* m = Dyn<TPopupMenu>(Form->Components(i)))
      w = m->MenuWindow();
    else if (auto* c = Dyn<TComboBox>(Form->Components(i)))
      w = c->DropDownList();
    // w stays null for components that are neither a pop-up menu nor a combo box, and a window
    // without a surface is left out.
    if (w && w->TopLevelSurface()) blit(*w->TopLevelSurface(), TPoint(w->Left(), w->Top()));
  }
  vcl::WritePng(shot, FileName);
}

// ---- replaying -----------------------------------------------------------------------------

TScriptedRun::TScriptedRun(std::vector<TScriptStep> Steps, const String& Origin, const String& ProgramName)
    : FSteps(std::move(Steps)), FOrigin(Origin), FProgram(ProgramName) {}

TScriptedRun::~TScriptedRun() {
  // The handler is removed only while it is still this object's: the application must not call a
  // destroyed run, and a handler set later by someone else must stay.
  if (Application && Application->OnIdle() == TIdleEvent(this, &TScriptedRun::Idle))
    Application->SetOnIdle(nullptr);
}

std::unique_ptr<TScriptedRun> TScriptedRun::Snapshot(const String& FileName, const String& ProgramName) {
  // The steps are built directly, without ParseScript, since CheckStep would refuse "started".
  std::vector<TScriptStep> steps(2);
  steps[0].Verb = "started";  // not a script command: this mode alone waits for start-up
  steps[1].Verb = "snapshot";
  steps[1].Args = {FileName};
  return std::make_unique<TScriptedRun>(std::move(steps), "--snapshot", ProgramName);
}

// Takes the application's idle event, replacing a handler already there. The application must
// exist, and nothing is replayed before this call.
void TScriptedRun::Attach() { Application->SetOnIdle(TIdleEvent(this, &TScriptedRun::Idle)); }

// Each idle turn runs one part of the current step and then gives control back, so the program
// handles the injected input before the next part. RunPart returns true when the step is finished.
void TScriptedRun::Idle(TObject*, bool&) {
  // A part may run a nested message loop that goes idle itself; FBusy makes that inner call return
  // instead of running the same part again.
  if (FBusy || FDone) return;
  FBusy = true;
  try {
    if (FStep < FSteps.size() && RunPart(FSteps[FStep])) {
      ++FStep;
      // The next step must find part 0 and no strokes, since the steps recognise their first turn
      // by these.
      FPart = 0;
      FStrokes.clear();
    }
  } catch (const Exception& e) {
    // FStep moves on only after a success, so it still names the step that failed.
    Fail(FSteps[FStep], e.Message());
  } catch (const std::exception& e) {
    Fail(FSteps[FStep], e.what());
  }
  // Reached after the last step, and at once when there are no steps.
  if (!FDone && FStep >= FSteps.size()) {
    FDone = true;
    Application->Terminate();
  }
  FBusy = false;
}

void TScriptedRun::Fail(const TScriptStep& Step, const String& Message) {
  if (Step.Line > 0)
    std::fprintf(stderr, "%s: %s:%d: %s\n", FProgram.c_str(), FOrigin.c_str(), Step.Line, Message.c_str());
  else
    std::fprintf(stderr, "%s: %s: %s\n", FProgram.c_str(), FOrigin.c_str(), Message.c_str());
  // FDone makes later idle turns do nothing while the application is shutting down, so no step
  // runs after a failure.
  FExitCode = 2;
  FDone = true;
  Application->Terminate();
}

namespace {

TCustomForm* MainFormOrFail() {
  TCustomForm* f = Application->MainForm();
  if (!f || !f->Visible()) throw EScriptError("the main form is not open");
  return f;
}

// The window a named control is in, and a point in that control made a point in the
// window's client coordinates, as the injected input expects it.
HWND Locate(const String& Name, int X, int Y, int& WindowX, int& WindowY) {
  TCustomForm* form = MainFormOrFail();
  // The form is not among its own components, so its name is compared separately.
  TComponent* c = SameText(Name, form->Name()) ? form : form->FindComponent(Name);
  if (!c) throw EScriptError("the main form has no control '" + Name + "'");
  TControl* control = Dyn<TControl>(c);
  if (auto* menu = Dyn<TPopupMenu>(c)) {
    // A pop-up menu is not itself a control; its window stands in for it, and there is one to
    // point at only while the menu is open.
    control = menu->MenuWindow();
    if (!control) throw EScriptError("the menu '" + Name + "' is not open");
  }
  if (!control) throw EScriptError("'" + Name + "' is no control");
  TWinControl* top = GetParentForm(control);
  if (!top) top = Dyn<TWinControl>(control);  // a pop-up window is its own top
  // Going through screen coordinates works at any nesting depth. If the control's corner is at
  // (120, 130) on the screen and the window's client origin at (100, 100), the point (5, 5)
  // becomes (125, 135) and then (25, 35).
  const TPoint p = control->ClientToScreen(TPoint(X, Y));
  const TPoint o = top->ClientOrigin();
  WindowX = p.X - o.X;
  WindowY = p.Y - o.Y;
  return top->Handle();
}

void InjectStroke(const TStroke& S, bool Down) {
  // A stroke without a key is sent whole on the down turn; its up turn injects nothing.
  if (!S.Vk) {
    if (Down) win::InjectChar(S.Char);
    return;
  }
  auto mods = [&](bool D) {
    if (S.Shift) win::InjectKey(VK_SHIFT, D);
    if (S.Ctrl) win::InjectKey(VK_CONTROL, D);
    if (S.Alt) win::InjectKey(VK_MENU, D);
  };
  // Modifiers go down before the key and up after it, in separate turns of the loop, so
  // that the key is translated while they are held.
  if (Down) {
    mods(true);
    win::InjectKey(S.Vk, true);
  } else {
    win::InjectKey(S.Vk, false);
    mods(false);
  }
}

}  // namespace

// Each stroke takes two turns: down, then up once the program has handled the press.
bool TScriptedRun::Keys() {
  // FPart counts from 1 here: turns 1 and 2 are down and up of stroke 0, turns 3 and 4 of stroke
  // 1. Callers must set it to 1 first, because at 0 the index becomes huge and the strokes count
  // as already typed. The step ends one turn after the last release.
  const std::size_t i = static_cast<std::size_t>(FPart - 1) / 2;
  if (i >= FStrokes.size()) return true;
  InjectStroke(FStrokes[i], (FPart - 1) % 2 == 0);
  ++FPart;
  return false;
}

// FPart says which button event comes next: 0 press, 1 release, 2 second press, 3 second release.
// The control is located anew each turn, so an event follows a control that has moved.
bool TScriptedRun::Click(const TScriptStep& Step) {
  const String how = Step.Args.size() > 3 ? Step.Args[3] : "left";
  const bool right = how == "right";
  int x = 0, y = 0;
  const HWND top = Locate(Step.Args[0], StrToInt(Step.Args[1]), StrToInt(Step.Args[2]), x, y);
  const UINT down = right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, up = right ? WM_RBUTTONUP : WM_LBUTTONUP;
  switch (FPart) {
    case 0:
      // Two script clicks close together would be taken as a double click, so the press waits out
      // the double-click time and 50 ms more. With 500 ms and a last press at 1000, it comes at
      // 1550 or later; until then FPart stays 0.
      if (NowMs() < FLastPress + GetDoubleClickTime() + 50) return false;
      win::InjectMouse(top, WM_MOUSEMOVE, x, y);
      win::InjectMouse(top, down, x, y);
      FLastPress = NowMs();
      FPart = 1;
      return false;
    case 1:
      win::InjectMouse(top, up, x, y);
      FPart = 2;
      // A left or right click is complete here. A double click goes on with the second press at
      // the next turn, without the wait of part 0.
      return how != "double";
    case 2:
      win::InjectMouse(top, down, x, y);
      FPart = 3;
      return false;
    default:
      win::InjectMouse(top, up, x, y);
      // The gap before the next click is counted from the end of the double click, not from its
      // first press.
      FLastPress = NowMs();
      return true;
  }
}

bool TScriptedRun::ChooseTable(const TScriptStep& Step) {
  // Strokes are queued once the list is open, so from then on the turns belong to Keys.
  if (!FStrokes.empty()) return Keys();
  TCustomForm* form = MainFormOrFail();
  auto* chooser = Dyn<TComboBox>(form->FindComponent(FChooser));
  if (!chooser) throw EScriptError("the main form has no table chooser '" + FChooser + "'");
  if (FPart < 2) {
    TScriptStep click = Step;
    // The chooser is opened by a left click in its middle. Click advances FPart itself, and its
    // result can be ignored because the release sets FPart to 2, which ends this phase.
    click.Args = {FChooser, IntToStr(chooser->ClientWidth() / 2), IntToStr(chooser->ClientHeight() / 2)};
    Click(click);
    return false;
  }
  if (!chooser->DroppedDown()) throw EScriptError("the table chooser did not open");
  const int target = chooser->Items()->IndexOf(Step.Args[0]);
  if (target < 0) throw EScriptError("the table chooser lists no '" + Step.Args[0] + "'");
  // The open list starts at the chosen entry, or at none.
  int hot = chooser->ItemIndex();
  TStroke down, up, ret;
  down.Vk = VK_DOWN;
  up.Vk = VK_UP;
  ret.Vk = VK_RETURN;
  // With no entry chosen, the first Down lands on entry 0. For target 2 that makes Down, Down,
  // Down, Return; from entry 3 to entry 1 it is Up, Up, Return, and for the entry already chosen
  // just Return.
  if (hot < 0) {
    FStrokes.push_back(down);
    hot = 0;
  }
  for (; hot < target; ++hot) FStrokes.push_back(down);
  for (; hot > target; --hot) FStrokes.push_back(up);
  FStrokes.push_back(ret);
  FPart = 1;  // Keys counts its turns from 1
  return Keys();
}

bool TScriptedRun::StartedUp() {
  if (!FStrokes.empty()) {
    // When the Return has been typed, the state is cleared and the forms are looked at again next
    // turn, since another box may have opened.
    if (Keys()) {
      FStrokes.clear();
      FPart = 0;
    }
    return false;
  }
  // A message box of start-up is answered as a user would, with Return on its OK button.
  for (int i = 0; Screen && i < Screen->FormCount(); ++i) {
    TCustomForm* f = Screen->Forms(i);
    // Any visible form besides the main form is taken for such a box, so start-up counts as
    // finished only when the main form is shown alone.
    if (f != Application->MainForm() && f->Visible()) {
      TStroke ret;
      ret.Vk = VK_RETURN;
      FStrokes = {ret};
      FPart = 1;
      Keys();
      return false;
    }
  }
  return Application->MainForm() && Application->MainForm()->Visible();
}

// Returns true when the step is done and false to be called again with the same step at the next
// idle turn; FPart, FStrokes and FWaitUntil carry its progress between calls.
bool TScriptedRun::RunPart(const TScriptStep& Step) {
  const String& v = Step.Verb;
  if (v == "started") return StartedUp();
  if (v == "wait") {
    if (FPart == 0) {
      // The deadline is set on the first turn only, and the wait never blocks, so the program
      // keeps running meanwhile. "wait 0" finishes in that same turn.
      FWaitUntil = NowMs() + static_cast<std::uint64_t>(StrToInt(Step.Args[0]));
      FPart = 1;
    }
    return NowMs() >= FWaitUntil;
  }
  if (v == "click") return Click(Step);
  if (v == "move") {
    int x = 0, y = 0;
    const HWND top = Locate(Step.Args[0], StrToInt(Step.Args[1]), StrToInt(Step.Args[2]), x, y);
    win::InjectMouse(top, WM_MOUSEMOVE, x, y);
    return true;
  }
  if (v == "key" || v == "text") {
    if (FPart == 0) {
      // The strokes are built once and then typed over many turns. An empty text gives none, and
      // Keys reports it done at once.
      for (const String& a : Step.Args) {
        if (v == "text") {
          for (unsigned char c : a) FStrokes.push_back(StrokeOf(c));
        } else {
          TStroke s;
          // The result needs no test here, as CheckStep has already refused unknown keys.
          ParseKey(a, s);
          FStrokes.push_back(s);
        }
      }
      FPart = 1;
    }
    return Keys();
  }
  if (v == "choose-table") return ChooseTable(Step);
  if (v == "snapshot") {
    // Before the main form opens (a message box of start-up is up) the form being made
    // stands in for it: the first the screen knows.
    TCustomForm* form = Application->MainForm();
    if (!form && Screen && Screen->FormCount() > 0) form = Screen->Forms(0);
    if (!form) throw EScriptError("there is no form to take");
    WriteScreenPng(form, Step.Args[0]);
    return true;
  }
  if (v == "clock") {
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
    std::printf("%lld\n", static_cast<long long>(ns.count()));
    // Flushed at once, so that a program reading the time through a pipe gets it now and not when
    // the run ends.
    std::fflush(stdout);
    return true;
  }
  if (v == "close") {
    // Posted rather than sent: the form closes from the message loop after this idle call has
    // returned, not in the middle of it.
    PostMessageA(MainFormOrFail()->Handle(), WM_CLOSE, 0, 0);
    return true;
  }
  // Steps from a script cannot get here, because CheckStep refuses other verbs; this catches steps
  // built in code.
  throw EScriptError("unknown command '" + v + "'");
}

}  // namespace demo
