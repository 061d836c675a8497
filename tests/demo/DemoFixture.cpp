#include "DemoFixture.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "demo/ScriptedRun.h"
#include "inspector/InspectorFixture.h"

extern char** environ;
namespace fs = std::filesystem;

// ---- the sample database ----------------------------------------------------------------

TSampleCopy::TSampleCopy() : FDir(FTemp / "DBDEMOS") {
  fs::copy(RI_DBDEMOS_DIR, FDir, fs::copy_options::recursive);
  SetAliasDirectory(FDir);
}

void TSampleCopy::SetAliasDirectory(const fs::path& Dir) {
  std::ofstream(FTemp / "aliases.conf", std::ios::trunc) << "DBDEMOS=" << Dir.string() << "\n";
}

// ---- the main form in this process -------------------------------------------------------

void MainFormTest::SetUp() {
  PrepareSample();
  setenv("DB_ALIASES", Sample.Aliases().c_str(), 1);
  FReporter = std::make_unique<TReporter>();
  FReporter->Out = &Reported;
  Application->SetOnException(TExceptionEvent(FReporter.get(), &TReporter::Report));
  Application->Initialize();
  Application->CreateForm(Form1);
  ASSERT_NE(Form1, nullptr);
  Form1->Show();
  Application->ProcessMessages();
}

void MainFormTest::TearDown() {
  delete Form1;
  Form1 = nullptr;
  Application->SetOnException(nullptr);
  unsetenv("DB_ALIASES");
}

void MainFormTest::Replay(const std::string& Script) {
  demo::TScriptedRun Run(demo::ParseScript(Script, "script"), "script", "demo_tests");
  Run.Attach();
  Application->Initialize();
  Application->Run();
  Application->SetOnIdle(nullptr);
  EXPECT_EQ(Run.ExitCode(), 0) << Script;
}

std::vector<std::pair<std::string, int>> MainFormTest::Rows() const {
  std::vector<std::pair<std::string, int>> Out;
  TXelRowscope* R = Form1->XelRowscope1;
  for (int i = 0; i < Access::ViewerList(R)->Count(); ++i)
    Out.emplace_back(Access::Presenter(R, i)->ClassName(), Access::Viewer(R, i)->FRowHeight);
  return Out;
}

std::string MainFormTest::NavigatorPoint(TNavigateBtn Button) const {
  TButton* B = Form1->DBNavigator1->Buttons(Button);
  return std::to_string(B->Left() + B->Width() / 2) + " " + std::to_string(B->Top() + B->Height() / 2);
}

std::string MainFormTest::ValuePoint(int Row, int X) const {
  const TRect Cell = Form1->XelRowscope1->ItemRect(Row);
  return std::to_string(X) + " " + std::to_string((Cell.Top + Cell.Bottom) / 2);
}

void WriteUndecodablePictures(TSampleCopy& Sample) {
  fs::remove(Sample.File("animals.dbf"));
  fs::remove(Sample.File("animals.dbt"));
  WriteTable(Sample.Dir(), {"animals",
                            {{"NAME", 'C', 10}, {"BMP", 'B'}},
                            {{std::string("Chimera"), std::string("BM\x10garbage that is no bitmap")},
                             {std::string("Griffin"), std::string("\x89PNG nor this")}}});
}

// ---- the program as a process -------------------------------------------------------------

TProgramRun RunProgram(const std::vector<std::string>& Args, const std::string& Aliases,
                       const std::map<std::string, std::string>& Env) {
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e; ++e) {
    const std::string kv = *e;
    const auto eq = kv.find('=');
    if (eq != std::string::npos) vars[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  vars["SDL_VIDEODRIVER"] = "offscreen";
  vars["DB_ALIASES"] = Aliases;
  for (const auto& [k, v] : Env) vars[k] = v;
  std::vector<std::string> envText;
  for (const auto& [k, v] : vars)
    if (!v.empty()) envText.push_back(k + "=" + v);
  std::vector<char*> envp, argv;
  for (auto& s : envText) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string program = RI_ROWSCDEMO;
  argv.push_back(program.data());
  std::vector<std::string> args = Args;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  TTempDir out;
  const std::string outFile = (out / "out").string(), errFile = (out / "err").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  TProgramRun run;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    run.Err = "cannot start " + program;
    return run;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.Out = ReadBytes(outFile);
  run.Err = ReadBytes(errFile);
  return run;
}
