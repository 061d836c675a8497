// The program block of the demonstration program.
//
//   rowscdemo                   shows the main form in a window on the display
//   rowscdemo --snapshot FILE   starts up, writes the main form as PNG to FILE, ends
//   rowscdemo --script FILE     replays the script of input in FILE (see ScriptedRun.h)
//
// The units initialise before main runs, in the order the program links them: the
// framework, the database engine and the database pack with its shared-memory transport as
// their libraries load, then the inspector unit and Unit1 with the program's own objects
// (the class registrations, the form resource). Their finalisations run in reverse order
// after main returns.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "demo/ScriptedRun.h"
#include "demo/Unit1.h"

namespace {

const char Usage[] =
    "usage: rowscdemo [--snapshot FILE | --script FILE]\n"
    "  --snapshot FILE  write the main form after start-up as PNG to FILE and end\n"
    "  --script FILE    replay the input script in FILE, then end\n";

bool EnvSet(const char* Name) {
  const char* v = std::getenv(Name);
  return v && *v;
}

// Why there is no display to show a window on, or nullptr when there is one. The offscreen
// driver shows nothing to anybody.
const char* NoDisplay() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && std::strcmp(driver, "offscreen") == 0) return "SDL_VIDEODRIVER is offscreen";
  if (driver && std::strcmp(driver, "dummy") == 0) return "SDL_VIDEODRIVER is dummy";
  return EnvSet("DISPLAY") || EnvSet("WAYLAND_DISPLAY") ? nullptr : "DISPLAY is not set";
}

}  // namespace

int main(int argc, char** argv) {
  std::unique_ptr<demo::TScriptedRun> scripted;
  try {
    if (argc == 3 && std::strcmp(argv[1], "--snapshot") == 0) {
      scripted = demo::TScriptedRun::Snapshot(argv[2], "rowscdemo");
    } else if (argc == 3 && std::strcmp(argv[1], "--script") == 0) {
      scripted = std::make_unique<demo::TScriptedRun>(demo::LoadScript(argv[2]), argv[2], "rowscdemo");
    } else if (argc != 1) {
      std::fputs(Usage, stderr);
      return 2;
    }
  } catch (const demo::EScriptError& e) {
    std::fprintf(stderr, "rowscdemo: %s\n", e.Message().c_str());
    return 2;
  }
  if (const char* why = scripted ? nullptr : NoDisplay()) {
    std::fprintf(stderr, "rowscdemo: no display to show the window on (%s); try rowscdemo --snapshot FILE\n", why);
    return 1;
  }

  Application->Initialize();
  if (scripted) scripted->Attach();
  try {
    Application->CreateForm(Form1);
  } catch (...) {
    // Nothing of the program catches this: the framework reports it as it reports any
    // exception that leaves the program, and the program ends.
    Application->HandleException(Application);
    return 1;
  }
  Application->Run();
  return scripted ? scripted->ExitCode() : 0;
}
