/*
 * Gives connections their identifiers and judges by tick differences when a partner is silent or a
 * keep-alive is due.
 */
#include "pack/Connection.h"

#include <atomic>

#include "win/Windows.h"

namespace {

std::atomic<TffConnID> NextConnID{1};

TffConnID NewConnID() {
  TffConnID ID;
  // The counter wraps to 0 after 2^32 numbers; the loop passes over it.
  do ID = NextConnID.fetch_add(1);
  while (ID == 0);
  return ID;
}

}  // namespace

TffConnection::TffConnection(TffBaseCommsProtocol* AOwner, std::string_view ARemoteName)
    : FOwner(AOwner),
      FConnectionID(NewConnID()),
      FRemoteName(ARemoteName),
      FLastMsgTick(GetTickCount()),
      FLastKeepAliveTick(FLastMsgTick) {}

TffConnection::~TffConnection() = default;

void TffConnection::MessageReceived() { FLastMsgTick = GetTickCount(); }

void TffConnection::KeepAliveSent() { FLastKeepAliveTick = GetTickCount(); }

bool TffConnection::SilentTooLong(DWORD Now, DWORD Interval) const {
  // With an interval of 2500 the limit is 10000 ms: 10000 still passes, 10001 is too long.
  return Now - FLastMsgTick > Interval * ffc_KeepAliveRetries;
}

bool TffConnection::KeepAliveDue(DWORD Now, DWORD Interval) const {
  // Half an interval, so that a timer tick that comes a little early still sends.
  return Now - FLastKeepAliveTick >= Interval / 2;
}
