/*
 * Runs a program as a child process behind three pipes and exchanges newline-ended text with it.
 * Start forks and executes; Write then feeds the child's standard input, ReadLine gathers its
 * standard output in FBuffer until a whole line is there, and Errors drains its standard error.
 * FPid is positive only while a child is still to be collected: Wait, Kill and the destructor set
 * it to -1 afterwards, so no later signal can hit a reused process number.
 */
#include "Partner.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

TPartner::TPartner() { Start(TPartnerStart{}); }

TPartner::TPartner(uid_t Uid, gid_t Gid, const std::vector<std::string>& Env) {
  TPartnerStart S;
  S.SwitchAccount = true;
  S.Uid = Uid;
  S.Gid = Gid;
  S.Env = Env;
  Start(S);
}

TPartner::TPartner(const TPartnerStart& S) { Start(S); }

void TPartner::Start(const TPartnerStart& S) {
  int In[2], Out[2], Err[2];
  if (pipe2(In, O_CLOEXEC) != 0 || pipe2(Out, O_CLOEXEC) != 0 || pipe2(Err, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  std::vector<std::string> Extra = S.Env;
  std::vector<char*> Env;
  // The comparison covers the name and its '=': an extra "PATH=x" replaces an inherited
  // "PATH=/bin" but leaves "PATHX=1" alone.
  for (char** E = environ; *E; ++E) {
    bool Replaced = false;
    for (const auto& X : Extra) Replaced = Replaced || std::strncmp(*E, X.c_str(), X.find('=') + 1) == 0;
    if (!Replaced) Env.push_back(*E);
  }
  // Env and Argv hold pointers into Extra and Args, so those strings must stay unchanged until
  // execve.
  for (auto& X : Extra) Env.push_back(X.data());
  Env.push_back(nullptr);
  std::vector<std::string> Args = S.Argv.empty() ? std::vector<std::string>{SHMEM_PARTNER_PATH} : S.Argv;
  std::vector<char*> Argv;
  for (auto& A : Args) Argv.push_back(A.data());
  Argv.push_back(nullptr);
  FStopSignal = S.StopSignal;
  int OutFile =
      S.OutputFile.empty() ? -1 : open(S.OutputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  FPid = fork();
  if (FPid < 0) throw std::runtime_error("fork failed");
  if (FPid == 0) {
    // dup2 clears close-on-exec on its copies, so 0, 1 and 2 survive execve while the original
    // pipe ends close.
    dup2(In[0], 0);
    dup2(OutFile >= 0 ? OutFile : Out[1], 1);
    dup2(Err[1], 2);
    // The groups go first, because after setuid the process may no longer change them. Wait
    // reports a failed switch as 126, a failed execve as 127.
    if (S.SwitchAccount && (setgroups(0, nullptr) != 0 || setgid(S.Gid) != 0 || setuid(S.Uid) != 0)) _exit(126);
    execve(Argv[0], Argv.data(), Env.data());
    _exit(127);
  }
  // While this side held Out[1] open, ReadLine would never see the end of a child that exited.
  close(In[0]);
  close(Out[1]);
  close(Err[1]);
  if (OutFile >= 0) close(OutFile);
  FToChild = In[1];
  FFromChild = Out[0];
  FErrFromChild = Err[0];
  fcntl(FErrFromChild, F_SETFL, O_NONBLOCK);
  // Writing to an ended partner now fails, and Write returns, instead of the signal ending the
  // tests.
  signal(SIGPIPE, SIG_IGN);
}

TPartner::~TPartner() {
  if (FPid > 0) {
    if (FStopSignal != 0)
      kill(FPid, FStopSignal);
    else
      Write("quit");
    // 500 tries 10 ms apart give the child about five seconds before Kill.
    for (int I = 0; I < 500; ++I) {
      if (waitpid(FPid, nullptr, WNOHANG) == FPid) {
        FPid = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (FPid > 0) Kill();
  }
  if (FToChild >= 0) close(FToChild);
  close(FFromChild);
  close(FErrFromChild);
}

void TPartner::Signal(int Sig) {
  if (FPid > 0) kill(FPid, Sig);
}

void TPartner::Kill() {
  if (FPid <= 0) return;
  kill(FPid, SIGKILL);
  waitpid(FPid, nullptr, 0);
  FPid = -1;
}

int TPartner::Wait() {
  if (FPid <= 0) return -1;
  int Status = 0;
  waitpid(FPid, &Status, 0);
  FPid = -1;
  // Exit code 3 gives 3; an end by SIGKILL (9) gives 137.
  return WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
}

void TPartner::CloseInput() {
  if (FToChild >= 0) close(FToChild);
  FToChild = -1;
}

void TPartner::Write(const std::string& Command) {
  if (FToChild < 0) return;
  std::string Line = Command + "\n";
  const char* P = Line.data();
  std::size_t N = Line.size();
  while (N > 0) {
    ssize_t W = write(FToChild, P, N);
    if (W <= 0) return;
    P += W;
    N -= static_cast<std::size_t>(W);
  }
}

std::string TPartner::Errors() {
  std::string Text;
  char Chunk[4096];
  for (ssize_t Got; (Got = read(FErrFromChild, Chunk, sizeof(Chunk))) > 0;)
    Text.append(Chunk, static_cast<std::size_t>(Got));
  return Text;
}

std::string TPartner::ReadLine(TffBaseCommsProtocol* Owner, int TimeoutMs) {
  auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  for (;;) {
    // One read may bring several lines; the rest stays in FBuffer for the next calls.
    auto Pos = FBuffer.find('\n');
    if (Pos != std::string::npos) {
      std::string Line = FBuffer.substr(0, Pos);
      FBuffer.erase(0, Pos + 1);
      return Line;
    }
    if (std::chrono::steady_clock::now() >= End) return {};
    pollfd P{FFromChild, POLLIN, 0};
    // With an Owner the poll returns at once, so that pumping goes on.
    int Ready = poll(&P, 1, Owner ? 0 : 50);
    if (Ready > 0) {
      char Chunk[4096];
      ssize_t Got = read(FFromChild, Chunk, sizeof(Chunk));
      if (Got <= 0) return {};
      FBuffer.append(Chunk, static_cast<std::size_t>(Got));
      continue;
    }
    if (Owner) Owner->PumpMessages();
  }
}

std::string TPartner::Ask(const std::string& Command, TffBaseCommsProtocol* Owner, int TimeoutMs) {
  Write(Command);
  return ReadLine(Owner, TimeoutMs);
}
