/*
 * Gives the test process its own station directory and drives helper processes and windows for the
 * tests. A static object sets WINSTATION_DIR before main, and helpers inherit it unless their
 * options replace it. TChild starts a helper with pipes on its standard input and output, and
 * ReadLine cuts what arrives into lines, keeping the rest for the next call. Pump runs the message
 * loop, while recorder windows append to one log shared by the whole process, so tests clear it
 * before the step they want to observe.
 */
#include "TestSupport.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

extern char** environ;

namespace wintest {
namespace {

// Made before any test runs, so the first window-system call already sees it; the
// helpers inherit it.
struct TPrivateStation {
  std::string Root;
  std::string Dir;
  // Makes only Root; Dir is just a path inside it. If mkdtemp fails, both stay empty and the
  // environment is left alone.
  TPrivateStation() {
    char tmpl[] = "/tmp/wintest-XXXXXX";
    if (mkdtemp(tmpl)) {
      Root = tmpl;
      Dir = Root + "/station";
      setenv("WINSTATION_DIR", Dir.c_str(), 1);
    }
  }
  ~TPrivateStation() {
    std::error_code ec;
    // A forked copy of this process also holds this object, and it must not delete the directory
    // its parent still uses.
    if (!Root.empty() && getpid() == Owner) std::filesystem::remove_all(Root, ec);
  }
  pid_t Owner = getpid();
} gStation;

}  // namespace

const std::string& StationDir() { return gStation.Dir; }

// A missing directory gives an empty list, just like an empty one. The order is whatever readdir
// yields.
std::vector<std::string> StationEntries(const std::string& sub) {
  std::vector<std::string> out;
  if (DIR* d = opendir((gStation.Dir + "/" + sub).c_str())) {
    while (dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) out.emplace_back(e->d_name);
    closedir(d);
  }
  return out;
}

std::string HelperPath() { return WIN_TEST_HELPER; }

TChild::TChild(const std::vector<std::string>& args) : TChild(args, TOptions{}) {}

TChild::TChild(const std::vector<std::string>& args, const TOptions& opt) {
  int out[2], in[2];
  // Close-on-exec keeps the parent's pipe ends out of this and later helpers, where a stray write
  // end would prevent end of file. The dup2 copies on 0 and 1 lose the flag and survive.
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(in, O_CLOEXEC) != 0) return;
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    std::string k = kv.substr(0, kv.find('='));
    if (!opt.Env.count(k)) env.push_back(kv);
  }
  for (const auto& [k, v] : opt.Env) env.push_back(k + "=" + v);
  std::string prog = opt.Program.empty() ? HelperPath() : opt.Program;
  std::vector<char*> argv{const_cast<char*>(prog.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  // These pointers refer into env, so it must be complete first; growing it later could move the
  // strings.
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  FPid = fork();
  if (FPid == 0) {
    dup2(out[1], 1);
    dup2(in[0], 0);
    if (opt.SwitchUser) {
      // The user id goes last, since giving up root first would make the group changes fail.
      if (setgroups(0, nullptr) != 0 || setgid(opt.Gid) != 0 || setuid(opt.Uid) != 0) _exit(126);
    }
    execve(prog.c_str(), argv.data(), envp.data());
    // _exit skips static destructors and the flushing of buffers copied from the parent.
    _exit(127);
  }
  // While the parent held this write end, reading would never reach end of file.
  close(out[1]);
  close(in[0]);
  FOut = out[0];
  FIn = in[1];
}

TChild::~TChild() {
  Kill();
  if (FOut >= 0) close(FOut);
  if (FIn >= 0) close(FIn);
}

// If "a\nb\n" arrives in one read, this returns "a" and leaves "b\n" for the next call. An
// unfinished last line is not returned.
std::string TChild::ReadLine(int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    auto nl = FBuf.find('\n');
    if (nl != std::string::npos) {
      std::string line = FBuf.substr(0, nl);
      FBuf.erase(0, nl + 1);
      return line;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (FOut < 0) return "";
    pollfd p{FOut, POLLIN, 0};
    // A negative time would make poll wait forever, hence the lower bound of 0.
    if (poll(&p, 1, static_cast<int>(std::max<long long>(0, left.count()))) <= 0) return "";
    char b[4096];
    ssize_t n = read(FOut, b, sizeof b);
    if (n <= 0) return "";
    FBuf.append(b, static_cast<std::size_t>(n));
  }
}

void TChild::WriteLine(const std::string& s) {
  std::string l = s + "\n";
  if (FIn >= 0 && write(FIn, l.data(), l.size()) < 0) {
  }
}

void TChild::Kill() {
  if (FPid > 0) {
    kill(FPid, SIGKILL);
    waitpid(FPid, nullptr, 0);
    // Makes later calls do nothing, so a process id that has been reused is never signalled.
    FPid = -1;
  }
}

// Blocks without a time-out and returns the raw waitpid status, in which exit code 1 appears as
// 256.
int TChild::Wait() {
  int st = 0;
  if (FPid > 0) {
    waitpid(FPid, &st, 0);
    FPid = -1;
  }
  return st;
}

// Runs of spaces count as one separator and give no empty parts: "a  b " becomes "a" and "b".
std::vector<std::string> Split(const std::string& s) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    std::size_t j = s.find(' ', i);
    if (j == std::string::npos) j = s.size();
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

void Pump(int ms, const std::function<bool()>& done) {
  DWORD start = GetTickCount();
  for (;;) {
    MSG m;
    while (PeekMessageA(&m, 0, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
      if (done && done()) return;
    }
    if (done && done()) return;
    // Unsigned subtraction stays correct when the tick count wraps. Time is checked only once the
    // queue is empty, so pending messages are handled even with ms 0.
    DWORD el = GetTickCount() - start;
    if (el >= static_cast<DWORD>(ms)) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(ms) - el, QS_ALLINPUT);
  }
}

std::vector<TRecorder::TEntry>& TRecorder::Log() {
  static std::vector<TEntry> log;
  return log;
}

namespace {
LRESULT RecorderProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // Logged before the default procedure runs, so messages it sends in turn come later in the log.
  TRecorder::Log().push_back({h, msg, wp, lp});
  return DefWindowProcA(h, msg, wp, lp);
}
}  // namespace

HWND TRecorder::Create(HWND parent, DWORD style, int x, int y, int w, int h, UINT classStyle) {
  // Each class style gets a class of its own, such as TestRecorder0, registered on first use and
  // then reused.
  std::string cls = "TestRecorder" + std::to_string(classStyle);
  WNDCLASSA wc;
  if (!GetClassInfoA(0, cls.c_str(), &wc)) {
    wc = WNDCLASSA{};
    wc.style = classStyle;
    wc.lpfnWndProc = RecorderProc;
    wc.lpszClassName = cls.c_str();
    RegisterClassA(&wc);
  }
  if (parent) style |= WS_CHILD;
  return CreateWindowExA(0, cls.c_str(), "", style, x, y, w, h, parent, 0, 0, nullptr);
}

std::vector<TRecorder::TEntry> TRecorder::Of(HWND h, UINT msg) {
  std::vector<TEntry> out;
  for (const auto& e : Log())
    if (e.Hwnd == h && e.Msg == msg) out.push_back(e);
  return out;
}

}  // namespace wintest
