// The pack's server engine: creates its transport in server mode, accepts clients through
// it, joins the parts of each client's messages, answers logins with its keep-alive
// interval and requests with what its request handler returns.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pack/CommsProtocol.h"
#include "pack/EnginePacket.h"
#include "pack/ProtocolType.h"

class TffServerCommsEngine {
public:
  // The reply's data for a request; an exception becomes an error reply with its text.
  using TRequestHandler =
      std::function<std::vector<std::uint8_t>(TffConnID Client, std::span<const std::uint8_t> Data)>;
  using TClientEvent = std::function<void(TffConnID Client)>;
  // Why is empty when the client left on its own or its transport dropped it.
  using TClientLeftEvent = std::function<void(TffConnID Client, std::string_view Why)>;

  TffServerCommsEngine(const TffCommsProtocolClass& ProtocolClass,
                       DWORD KeepAliveInterval = ffc_KeepAliveInterval);
  // Frees the transport, which says goodbye to every client still connected.
  ~TffServerCommsEngine();
  TffServerCommsEngine(const TffServerCommsEngine&) = delete;
  TffServerCommsEngine& operator=(const TffServerCommsEngine&) = delete;

  // One turn of the transport's message pump, then the answers to the messages that
  // came in. An exception of the transport (a client that could not be accepted, a
  // partner that stopped responding) leaves it; the engine stays usable.
  void ProcessMessages();
  int ClientCount() const { return static_cast<int>(FClients.size()); }
  TffBaseCommsProtocol& Protocol() const { return *FProtocol; }

  TRequestHandler OnRequest;
  TClientEvent OnClientConnected;
  TClientLeftEvent OnClientLeft;

private:
  struct TClient {
    TffMessageJoiner Joiner;
    bool LoggedIn = false;
    std::string Fault;  // set just before the engine drops a faulty client
  };
  // A message complete, waiting for its answer.
  struct TPending {
    TffConnID ConnID;
    TffPartHeader Header;
    std::vector<std::uint8_t> Data;
  };
  void PacketReceived(TffConnID ConnID, void* Data, int Len);
  void Answer(TPending& Message);
  void Reply(TffConnID ConnID, const TffPartHeader& Request, std::uint32_t Status,
             std::span<const std::uint8_t> Data);

  std::unique_ptr<TffBaseCommsProtocol> FProtocol;
  DWORD FKeepAliveInterval;
  std::map<TffConnID, TClient> FClients;
  // Answered after the pump, once the transport has emptied the request's slot, so that
  // the client's next request finds its slot free.
  std::deque<TPending> FPending;
  // A reply's send may wait and meanwhile answer other clients' requests: each level of
  // that nesting lays out its parts in a buffer of its own.
  std::vector<std::unique_ptr<std::vector<std::uint8_t>>> FBuffers;
  std::size_t FSendDepth = 0;
};
