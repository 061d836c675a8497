// Starts the partner program as a child process and talks to it line by line.
#pragma once
#include "TestOwner.h"

#include <string>
#include <vector>
#include <sys/types.h>

class TPartner {
public:
  TPartner();
  // Runs the partner under another account (the caller must be root), with environment
  // variables set or replaced, each as "NAME=value".
  TPartner(uid_t Uid, gid_t Gid, const std::vector<std::string>& Env);
  ~TPartner();
  TPartner(const TPartner&) = delete;
  TPartner& operator=(const TPartner&) = delete;

  void Write(const std::string& Command);
  // The partner's next answer; pumps Owner's messages meanwhile when given, so that the
  // partner can hand packets to this side while it works. Empty after TimeoutMs.
  std::string ReadLine(TTestOwner* Owner = nullptr, int TimeoutMs = 60000);
  std::string Ask(const std::string& Command, TTestOwner* Owner = nullptr, int TimeoutMs = 60000);
  // Ends the partner at once, as a crash would.
  void Kill();

private:
  void Start(bool SwitchAccount, uid_t Uid, gid_t Gid, const std::vector<std::string>& Env);
  pid_t FPid = -1;
  int FToChild = -1;
  int FFromChild = -1;
  std::string FBuffer;
};
