// Test support for the window system: a private station per test process, helper child
// processes with a line-based protocol on their standard output, and message pumping.
#pragma once
#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "win/Windows.h"

namespace wintest {

// The station directory this test process uses (private, made before main runs).
const std::string& StationDir();
// Names of the entries in a station subdirectory ("w", "t", "q", "o").
std::vector<std::string> StationEntries(const std::string& sub);

// A helper process (tests/win/Helper.cpp) with its standard output readable by lines and
// its standard input writable. Killed when the object goes.
class TChild {
public:
  struct TOptions {
    std::map<std::string, std::string> Env;  // replaces or adds variables
    uid_t Uid = 0;
    gid_t Gid = 0;
    bool SwitchUser = false;
    std::string Program;  // default: the helper
  };
  explicit TChild(const std::vector<std::string>& args);
  TChild(const std::vector<std::string>& args, const TOptions& opt);
  ~TChild();
  TChild(const TChild&) = delete;
  TChild& operator=(const TChild&) = delete;
  // The next line, or "" after the time-out or at the end of output.
  std::string ReadLine(int timeoutMs = 5000);
  void WriteLine(const std::string& s);
  void Kill();  // SIGKILL and reap
  int Wait();   // exit status
  pid_t Pid() const { return FPid; }

private:
  pid_t FPid = -1;
  int FOut = -1;
  int FIn = -1;
  std::string FBuf;
};

std::vector<std::string> Split(const std::string& s);
std::string HelperPath();

// Retrieves and dispatches messages for `ms` milliseconds, or until `done` is true.
void Pump(int ms, const std::function<bool()>& done = {});

// A top-level (or child) window whose procedure records every message in a list.
struct TRecorder {
  struct TEntry {
    HWND Hwnd;
    UINT Msg;
    WPARAM WParam;
    LPARAM LParam;
  };
  static std::vector<TEntry>& Log();
  static HWND Create(HWND parent = 0, DWORD style = 0, int x = 0, int y = 0, int w = 100, int h = 100,
                     UINT classStyle = 0);
  static std::vector<TEntry> Of(HWND h, UINT msg);
  static void Clear() { Log().clear(); }
};

}  // namespace wintest
