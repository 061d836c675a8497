// Scripted runs: a small text script of input that the program replays through the window
// system's injected input whenever it waits for input, so that documentation and tests drive
// the real program along the user's path. One command a line:
//
//   # a comment (also after a command but text); blank lines are skipped
//   wait 300                    let the program run for 300 ms
//   click XelRowscope1 200 30   press and release the left button at (200, 30) in the
//                               control's client coordinates; "right" or "double" after the
//                               point for the right button or a double click
//   move XelRowscope1 10 10     move the mouse there
//   key Tab Shift+Tab Return    press and release keys one after another (Ctrl+, Alt+ too)
//   text "12 "                  type the text key by key (\" and \\ inside the quotes)
//   choose-table stations.dbf   open the table chooser, step to the entry, take it
//   snapshot shot.png           write the main form, with what is open over it, as PNG
//   clock                       print the monotonic clock in nanoseconds (start-up timing)
//   close                       close the main form
//
// Controls are named as in the main form (its own name, XelRowscope1, DBNavigator1 ...);
// a pop-up menu's name stands for its window while it is open. A command runs once the
// program has handled everything the previous one caused. Two clicks are never taken for a
// double click: a click waits out the double-click time of the click before it.
#pragma once
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "vcl/Forms.h"

namespace demo {

class EScriptError : public Exception {
public:
  using Exception::Exception;
};

// One key press: a virtual key with its modifiers, or (Vk 0) a character no key makes.
struct TStroke {
  int Vk = 0;
  bool Shift = false, Ctrl = false, Alt = false;
  unsigned char Char = 0;
};

struct TScriptStep {
  int Line = 0;
  String Verb;
  std::vector<String> Args;
};

// Reads a script; EScriptError "<origin>:<line>: <what is wrong>" at the first bad line.
std::vector<TScriptStep> ParseScript(std::string_view Text, const String& Origin);
// The same from a file; EScriptError when it cannot be read.
std::vector<TScriptStep> LoadScript(const String& FileName);

// Writes the form's client area as PNG with the pop-up windows and other forms of the
// program that are open over it drawn in at their places.
void WriteScreenPng(TCustomForm* Form, const String& FileName);

class TScriptedRun : public TObject {
public:
  // Messages go to standard error prefixed with ProgramName.
  TScriptedRun(std::vector<TScriptStep> Steps, const String& Origin, const String& ProgramName);
  // Start-up as a user sees it, then a snapshot: every message box that start-up raises is
  // answered with OK (its text is on standard error already), and once the main form shows
  // with everything handled it is written to FileName and the program ends.
  static std::unique_ptr<TScriptedRun> Snapshot(const String& FileName, const String& ProgramName);
  ~TScriptedRun() override;

  // The control that choose-table works (a TComboBox of the main form).
  void SetTableChooser(const String& Name) { FChooser = Name; }
  // Replays from the application's idle time on; the program ends after the last command.
  void Attach();
  // 0, or 2 once a command failed (the program then ends at once).
  int ExitCode() const { return FExitCode; }

private:
  void Idle(TObject* Sender, bool& Done);
  // Runs the next part of the current command; true when the command is done.
  bool RunPart(const TScriptStep& Step);
  bool Click(const TScriptStep& Step);
  bool Keys();
  bool ChooseTable(const TScriptStep& Step);
  bool StartedUp();
  void Fail(const TScriptStep& Step, const String& Message);

  std::vector<TScriptStep> FSteps;
  String FOrigin;
  String FProgram;
  String FChooser = "ComboBox1";
  std::size_t FStep = 0;
  int FPart = 0;                  // progress inside the current command
  std::vector<TStroke> FStrokes;  // keys of the current command
  std::uint64_t FWaitUntil = 0;   // milliseconds on the steady clock a wait waits for
  std::uint64_t FLastPress = 0;   // the same of the last button press
  bool FBusy = false;
  bool FDone = false;
  int FExitCode = 0;
};

}  // namespace demo
