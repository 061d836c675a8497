#include "Partner.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

TPartner::TPartner() { Start(false, 0, 0, {}); }

TPartner::TPartner(uid_t Uid, gid_t Gid, const std::vector<std::string>& Env) { Start(true, Uid, Gid, Env); }

void TPartner::Start(bool SwitchAccount, uid_t Uid, gid_t Gid, const std::vector<std::string>& ExtraEnv) {
  int In[2], Out[2];
  if (pipe2(In, O_CLOEXEC) != 0 || pipe2(Out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  std::vector<std::string> Extra = ExtraEnv;
  std::vector<char*> Env;
  for (char** E = environ; *E; ++E) {
    bool Replaced = false;
    for (const auto& X : Extra) Replaced = Replaced || std::strncmp(*E, X.c_str(), X.find('=') + 1) == 0;
    if (!Replaced) Env.push_back(*E);
  }
  for (auto& X : Extra) Env.push_back(X.data());
  Env.push_back(nullptr);
  char* Argv[] = {const_cast<char*>(SHMEM_PARTNER_PATH), nullptr};
  FPid = fork();
  if (FPid < 0) throw std::runtime_error("fork failed");
  if (FPid == 0) {
    dup2(In[0], 0);
    dup2(Out[1], 1);
    if (SwitchAccount && (setgroups(0, nullptr) != 0 || setgid(Gid) != 0 || setuid(Uid) != 0)) _exit(126);
    execve(SHMEM_PARTNER_PATH, Argv, Env.data());
    _exit(127);
  }
  close(In[0]);
  close(Out[1]);
  FToChild = In[1];
  FFromChild = Out[0];
  signal(SIGPIPE, SIG_IGN);
}

TPartner::~TPartner() {
  if (FPid > 0) {
    Write("quit");
    for (int I = 0; I < 200; ++I) {
      if (waitpid(FPid, nullptr, WNOHANG) == FPid) {
        FPid = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (FPid > 0) Kill();
  }
  close(FToChild);
  close(FFromChild);
}

void TPartner::Kill() {
  if (FPid <= 0) return;
  kill(FPid, SIGKILL);
  waitpid(FPid, nullptr, 0);
  FPid = -1;
}

void TPartner::Write(const std::string& Command) {
  std::string Line = Command + "\n";
  if (write(FToChild, Line.data(), Line.size()) < 0) return;
}

std::string TPartner::ReadLine(TTestOwner* Owner, int TimeoutMs) {
  auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  for (;;) {
    auto Pos = FBuffer.find('\n');
    if (Pos != std::string::npos) {
      std::string Line = FBuffer.substr(0, Pos);
      FBuffer.erase(0, Pos + 1);
      return Line;
    }
    if (std::chrono::steady_clock::now() >= End) return {};
    pollfd P{FFromChild, POLLIN, 0};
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

std::string TPartner::Ask(const std::string& Command, TTestOwner* Owner, int TimeoutMs) {
  Write(Command);
  return ReadLine(Owner, TimeoutMs);
}
