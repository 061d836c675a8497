// One connection of a transport, as the pack sees it: its owner, its identifier and the
// pack's keep-alive bookkeeping. A transport derives its own connection class from it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "pack/List.h"
#include "win/WinTypes.h"

class TffBaseCommsProtocol;

// Identifies a connection towards the pack; 0 names none.
using TffConnID = std::uint32_t;

// Keep-alive: a side sends a keep-alive once per interval to each of its connections, and
// drops a connection whose partner has sent nothing for this many intervals.
constexpr DWORD ffc_KeepAliveInterval = 2500;
constexpr DWORD ffc_KeepAliveRetries = 4;

class TffConnection : public TffListItem {
public:
  // Gives the connection an identifier of its own, unique in the process and never 0.
  TffConnection(TffBaseCommsProtocol* AOwner, std::string_view ARemoteName);
  ~TffConnection() override;
  TffConnection(const TffConnection&) = delete;
  TffConnection& operator=(const TffConnection&) = delete;

  TffListKey Key() const override { return FConnectionID; }
  TffBaseCommsProtocol* Owner() const { return FOwner; }
  TffConnID ConnectionID() const { return FConnectionID; }
  const std::string& RemoteName() const { return FRemoteName; }
  // False once the transport knows its partner is gone (a partner that died says no
  // goodbye); the keep-alive check then drops the connection at once.
  virtual bool PartnerPresent() const { return true; }

  // Keep-alive bookkeeping, all in ticks of GetTickCount.
  DWORD LastMsgTick() const { return FLastMsgTick; }
  DWORD LastKeepAliveTick() const { return FLastKeepAliveTick; }
  void MessageReceived();
  void KeepAliveSent();
  bool SilentTooLong(DWORD Now, DWORD Interval) const;
  bool KeepAliveDue(DWORD Now, DWORD Interval) const;

private:
  TffBaseCommsProtocol* FOwner;
  TffConnID FConnectionID;
  std::string FRemoteName;
  DWORD FLastMsgTick;
  DWORD FLastKeepAliveTick;
};
