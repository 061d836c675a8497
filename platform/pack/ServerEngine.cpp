/*
 * Handles messages in two stages. While the transport's pump runs, its packet events join the
 * parts for each client and queue the finished messages; once the pump returns, the queue is
 * answered from the front. FClients carries the login state and the joiner from one stage to the
 * next, and because a client can leave in between, both stages look it up by its ID. Requests
 * reach the handler only after a login message from the same client.
 */
#include "pack/ServerEngine.h"

#include <exception>

#include "win/Windows.h"

TffServerCommsEngine::TffServerCommsEngine(const TffCommsProtocolClass& ProtocolClass, DWORD KeepAliveInterval)
    : FProtocol(ProtocolClass.Create("", ffModeServer)), FKeepAliveInterval(KeepAliveInterval) {
  // The events are hooked up before StartListening, so the first client already finds its
  // handlers.
  FProtocol->OnConnectionAdded = [this](TffBaseCommsProtocol*, TffConnID ID) {
    FClients[ID];
    if (OnClientConnected) OnClientConnected(ID);
  };
  FProtocol->OnConnectionDropped = [this](TffBaseCommsProtocol*, TffConnID ID) {
    auto It = FClients.find(ID);
    if (It == FClients.end()) return;
    // The reason is moved out before the entry goes, and the entry goes before the event, so a
    // handler that asks for ClientCount no longer counts this client.
    std::string Why = std::move(It->second.Fault);
    FClients.erase(It);
    if (OnClientLeft) OnClientLeft(ID, Why);
  };
  FProtocol->OnPacketReceived = [this](TffBaseCommsProtocol*, TffConnID ID, void* Data, int Len) {
    PacketReceived(ID, Data, Len);
  };
  FProtocol->SetKeepAliveInterval(KeepAliveInterval);
  if (HWND Wnd = FProtocol->NotifyWnd()) {
    KillTimer(Wnd, 1);
    SetTimer(Wnd, 1, KeepAliveInterval, nullptr);
  }
  FProtocol->StartListening();
}

TffServerCommsEngine::~TffServerCommsEngine() {
  // The transport's end fires no dropped events: nobody is told of the clients' end.
  OnClientLeft = nullptr;
  // Freed here and not with the members: FProtocol is declared first, so it would be destroyed
  // last, after the client map its handlers use.
  FProtocol.reset();
}

void TffServerCommsEngine::ProcessMessages() {
  FProtocol->PumpMessages();
  while (!FPending.empty()) {
    // Taken off the queue before it is answered, since a send may run this loop again, which must
    // not meet the same message.
    TPending Message = std::move(FPending.front());
    FPending.pop_front();
    Answer(Message);
  }
}

void TffServerCommsEngine::PacketReceived(TffConnID ConnID, void* Data, int Len) {
  auto It = FClients.find(ConnID);
  // An emptied slot of a client that is leaving.
  if (It == FClients.end() || Len == 0) return;
  TClient& Client = It->second;
  switch (Client.Joiner.Add(Data, Len)) {
    case TffMessageJoiner::TResult::Incomplete: return;
    case TffMessageJoiner::TResult::Faulty:
      // Stored before the drop because the dropped handler reads it from the entry; Client must
      // not be used after the drop.
      Client.Fault = "sent " + Client.Joiner.Fault();
      FProtocol->DropConnection(ConnID);
      return;
    case TffMessageJoiner::TResult::Complete: break;
  }
  const TffPartHeader Header = Client.Joiner.Header();
  if (Header.Kind != ffmkLogin && Header.Kind != ffmkRequest) {
    Client.Fault = "sent a message of unknown kind " + std::to_string(Header.Kind);
    FProtocol->DropConnection(ConnID);
    return;
  }
  FPending.push_back(TPending{ConnID, Header, Client.Joiner.Take()});
  // The pump returns without waiting for more input, and the answer goes out at once.
  FProtocol->WakePump();
}

void TffServerCommsEngine::Answer(TPending& Message) {
  auto It = FClients.find(Message.ConnID);
  if (It == FClients.end()) return;  // it left meanwhile
  if (Message.Header.Kind == ffmkLogin) {
    It->second.LoggedIn = true;
    Reply(Message.ConnID, Message.Header, 0, ffWords(ffEngineVersion, FKeepAliveInterval));
    return;
  }
  if (!It->second.LoggedIn) {
    std::string_view Text = FF_GENERAL_STRINGS[ffErrNotLoggedIn];
    Reply(Message.ConnID, Message.Header, ffErrNotLoggedIn,
          {reinterpret_cast<const std::uint8_t*>(Text.data()), Text.size()});
    return;
  }
  std::vector<std::uint8_t> Result;
  std::string Error;
  try {
    Result = OnRequest ? OnRequest(Message.ConnID, Message.Data) : std::vector<std::uint8_t>{};
  } catch (const std::exception& E) {
    Error = E.what();
  }
  // A result over ffMaxMessageSize is not sent; the client gets the general failure text in its
  // place.
  if (!Error.empty() || Result.size() > ffMaxMessageSize) {
    if (Error.empty()) Error = FF_GENERAL_STRINGS[ffErrRequestFailed];
    Reply(Message.ConnID, Message.Header, ffErrRequestFailed,
          {reinterpret_cast<const std::uint8_t*>(Error.data()), Error.size()});
    return;
  }
  Reply(Message.ConnID, Message.Header, 0, Result);
}

void TffServerCommsEngine::Reply(TffConnID ConnID, const TffPartHeader& Request, std::uint32_t Status,
                                 std::span<const std::uint8_t> Data) {
  TffPartHeader Header;
  Header.Kind = Request.Kind == ffmkLogin ? ffmkLoginReply : ffmkReply;
  Header.Number = Request.Number;
  Header.Status = Status;
  // Buffers are kept for reuse: the first send uses entry 0, and one nested in it finds depth 1
  // equal to size 1 and adds entry 1. Each is held by pointer, so growing the list does not move a
  // buffer an outer send is using.
  if (FSendDepth == FBuffers.size()) FBuffers.push_back(std::make_unique<std::vector<std::uint8_t>>());
  std::vector<std::uint8_t>& Buffer = *FBuffers[FSendDepth];
  // Lowers the depth again even when the send throws.
  struct TDepth {
    std::size_t& Depth;
    ~TDepth() { --Depth; }
  } Depth{++FSendDepth};
  ffSendMessage(*FProtocol, ConnID, Buffer, Header, Data);
}
