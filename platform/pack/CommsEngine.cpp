/*
 * Looks up the transport class for the chosen protocol type and builds the client engine on it, so
 * Client works only between Open and Close.
 */
#include "pack/CommsEngine.h"

#include <string>

#include "pack/CommsException.h"

void TffCommsEngine::Open() {
  // An open engine stays as it is, even after SetProtocol.
  if (FClient) return;
  const TffCommsProtocolClass* Class = ffProtocolClass(FProtocol);
  if (Class == nullptr || Class->Create == nullptr)
    throw EffCommsException(std::string(FF_GENERAL_STRINGS[ffErrProtocolNotAvailable]) + " (" +
                                std::string(ffProtocolTypeName(FProtocol)) + ")",
                            ffErrProtocolNotAvailable);
  FClient = std::make_unique<TffClientCommsEngine>(*Class);
}

TffClientCommsEngine& TffCommsEngine::Client() const {
  if (!FClient) throw EffCommsException(FF_GENERAL_STRINGS, ffErrNotConnected);
  return *FClient;
}
