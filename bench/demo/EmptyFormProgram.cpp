// The demonstration program with an empty form in place of its main form: the reference
// against which the start-up benchmark measures what the database and the inspector add.
//   rowscdemo_empty --script FILE
#include <cstdio>
#include <cstring>

#include "demo/ScriptedRun.h"

int main(int argc, char** argv) {
  if (argc != 3 || std::strcmp(argv[1], "--script") != 0) {
    std::fputs("usage: rowscdemo_empty --script FILE\n", stderr);
    return 2;
  }
  try {
    demo::TScriptedRun scripted(demo::LoadScript(argv[2]), argv[2], "rowscdemo_empty");
    Application->Initialize();
    scripted.Attach();
    TForm* form = nullptr;
    Application->CreateForm(form);
    Application->Run();
    return scripted.ExitCode();
  } catch (const Exception& e) {
    std::fprintf(stderr, "rowscdemo_empty: %s\n", e.Message().c_str());
    return 1;
  }
}
