// The pack's comms engine: selects the transport by its published Protocol and opens a
// client engine on the class that the transport filed under that protocol type.
#pragma once
#include <memory>

#include "pack/ClientEngine.h"
#include "pack/ProtocolType.h"

class TffCommsEngine {
public:
  TffProtocolType Protocol() const { return FProtocol; }
  // Takes effect at the next Open.
  void SetProtocol(TffProtocolType Value) { FProtocol = Value; }

  // Creates the client engine for the protocol; raises EffCommsException when no
  // transport of that kind is part of this build.
  void Open();
  void Close() { FClient.reset(); }
  bool Active() const { return FClient != nullptr; }
  // The open client engine; raises EffCommsException while the engine is closed.
  TffClientCommsEngine& Client() const;

private:
  TffProtocolType FProtocol = ptSingleUser;
  std::unique_ptr<TffClientCommsEngine> FClient;
};
