// Starts a partner program as a child process and talks to it line by line: by default the
// tests' partner program, or any program of the transport (the pack's server and client).
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

#include "pack/CommsProtocol.h"

struct TPartnerStart {
  std::vector<std::string> Argv;  // empty: the tests' partner program
  bool SwitchAccount = false;     // run under Uid and Gid (the caller must be root)
  uid_t Uid = 0;
  gid_t Gid = 0;
  std::vector<std::string> Env;  // variables set or replaced, each "NAME=value"
  int StopSignal = 0;            // how the destructor ends it; 0: the "quit" command
  std::string OutputFile;        // its standard output goes here instead of to ReadLine
};

class TPartner {
public:
  TPartner();
  // Runs the partner under another account (the caller must be root), with environment
  // variables set or replaced, each as "NAME=value".
  TPartner(uid_t Uid, gid_t Gid, const std::vector<std::string>& Env);
  explicit TPartner(const TPartnerStart& Start);
  ~TPartner();
  TPartner(const TPartner&) = delete;
  TPartner& operator=(const TPartner&) = delete;

  void Write(const std::string& Command);
  // The partner's next line; pumps Owner's messages meanwhile when given, so that the
  // partner can hand packets to this side while it works. Empty after TimeoutMs.
  std::string ReadLine(TffBaseCommsProtocol* Owner = nullptr, int TimeoutMs = 60000);
  std::string Ask(const std::string& Command, TffBaseCommsProtocol* Owner = nullptr, int TimeoutMs = 60000);
  // Its standard error so far (read without waiting).
  std::string Errors();
  // Ends its standard input.
  void CloseInput();
  void Signal(int Sig);
  // Ends the partner at once, as a crash would.
  void Kill();
  // Waits for its end; its exit code, or 128 + the signal that ended it.
  int Wait();
  pid_t Pid() const { return FPid; }

private:
  void Start(const TPartnerStart& Start);
  pid_t FPid = -1;
  int FToChild = -1;
  int FFromChild = -1;
  int FErrFromChild = -1;
  int FStopSignal = 0;
  std::string FBuffer;
};
