/*
 * Gives the demo tests two ways to exercise the program over a temporary copy of the database.
 * In-process tests create the form against that copy and feed scripts to the application's own
 * message loop, using the point helpers to turn live layout into script coordinates. Process tests
 * pass the copy's alias file to the executable and get back its status and output.
 */
#include "DemoFixture.h"

#include <fstream>
#include <optional>

#include "demo/ScriptedRun.h"
#include "inspector/InspectorFixture.h"
#include "support/RunProgram.h"

namespace fs = std::filesystem;

// ---- the sample database ----------------------------------------------------------------

TSampleCopy::TSampleCopy() : FDir(FTemp / "DBDEMOS") {
  fs::copy(RI_DBDEMOS_DIR, FDir, fs::copy_options::recursive);
  SetAliasDirectory(FDir);
}

void TSampleCopy::SetAliasDirectory(const fs::path& Dir) {
  // Truncation leaves one alias line, so a later call replaces the directory instead of adding a
  // second DBDEMOS.
  std::ofstream(FTemp / "aliases.conf", std::ios::trunc) << "DBDEMOS=" << Dir.string() << "\n";
}

// ---- the main form in this process -------------------------------------------------------

void MainFormTest::SetUp() {
  // Must precede CreateForm, which already opens the table; the exception handler is also set
  // earlier, so start-up errors land in Reported.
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
  // The handler points into FReporter, which dies with the fixture.
  Application->SetOnException(nullptr);
  unsetenv("DB_ALIASES");
}

void MainFormTest::Replay(const std::string& Script) {
  demo::TScriptedRun Run(demo::ParseScript(Script, "script"), "script", "demo_tests");
  Run.Attach();
  Application->Initialize();
  Application->Run();
  // Run is local, so no idle handler may outlast this call.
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
  // A row spanning 66 to 88 gives y 77.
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

TProgramRun RunDemo(const std::vector<std::string>& Args, const std::string& Aliases,
                    const std::map<std::string, std::string>& Env) {
  std::vector<std::string> argv = {RI_ROWSCDEMO};
  argv.insert(argv.end(), Args.begin(), Args.end());
  std::map<std::string, std::optional<std::string>> env = {{"SDL_VIDEODRIVER", "offscreen"},
                                                           {"DB_ALIASES", Aliases}};
  // Applied after the defaults, so Env can override them; {"DISPLAY", ""} becomes nullopt, which
  // unsets it.
  for (const auto& [k, v] : Env) env[k] = v.empty() ? std::nullopt : std::optional<std::string>(v);
  const TProgramResult r = ::RunProgram(argv, env);
  TProgramRun run;
  // An exit code passes through unchanged, while death by signal 9 gives 137.
  run.Status = WIFEXITED(r.Status) ? WEXITSTATUS(r.Status) : 128 + WTERMSIG(r.Status);
  run.Out = r.Out;
  run.Err = r.Err;
  return run;
}
