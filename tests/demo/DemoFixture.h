// What the demonstration program's tests share: a copy of the sample database behind the
// alias DBDEMOS, the main form made as the program makes it, scripts replayed in this
// process, and the real program run as a process.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "demo/Unit1.h"
#include "support/TempDir.h"

// A copy of the sample database and an alias file naming it DBDEMOS.
class TSampleCopy {
public:
  TSampleCopy();
  const std::filesystem::path& Dir() const { return FDir; }
  std::filesystem::path File(const std::string& Name) const { return FDir / Name; }
  // The alias file, for DB_ALIASES.
  std::string Aliases() const { return (FTemp / "aliases.conf").string(); }
  // Points DBDEMOS somewhere else (a directory that may not exist).
  void SetAliasDirectory(const std::filesystem::path& Dir);
  std::filesystem::path Temp(const std::string& Name) const { return FTemp / Name; }

private:
  TTempDir FTemp;
  std::filesystem::path FDir;
};

// The main form made by the application from its form resource on a copy of the sample
// database, as the program block makes it. Exceptions the framework reports are recorded.
class MainFormTest : public testing::Test {
protected:
  void SetUp() override;
  // Changes the sample database before the form opens it.
  virtual void PrepareSample() {}
  void TearDown() override;
  // Replays a script through the application's message loop until its end.
  void Replay(const std::string& Script);
  // The shown rows: presenter class name and row height, in row order.
  std::vector<std::pair<std::string, int>> Rows() const;
  // Centre of a navigator button in the navigator's client coordinates, as "X Y".
  std::string NavigatorPoint(TNavigateBtn Button) const;
  // A point in row Row's value cell, in the inspector's client coordinates, as "X Y".
  std::string ValuePoint(int Row, int X = 100) const;

  TSampleCopy Sample;
  // Messages of the exceptions the framework reported.
  std::vector<std::string> Reported;

private:
  struct TReporter : TObject {
    std::vector<std::string>* Out = nullptr;
    void Report(TObject*, Exception* E) { Out->push_back(E->Message()); }
  };
  std::unique_ptr<TReporter> FReporter;
};

// animals.dbf made again with bytes in its picture field that are no bitmap.
void WriteUndecodablePictures(TSampleCopy& Sample);

// The result of running the program.
struct TProgramRun {
  int Status = -1;  // exit status; 128 + signal when it was killed by one
  std::string Out, Err;
};
// Runs rowscdemo offscreen with the arguments and DB_ALIASES set to Aliases; Env sets more
// variables (an empty value removes one). A run that hangs is killed after two minutes.
TProgramRun RunDemo(const std::vector<std::string>& Args, const std::string& Aliases,
                    const std::map<std::string, std::string>& Env = {});
