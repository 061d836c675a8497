#include "pack/ServerEngine.h"

#include "win/Windows.h"

#include <exception>

TffServerCommsEngine::TffServerCommsEngine(const TffCommsProtocolClass& ProtocolClass, DWORD KeepAliveInterval)
    : FProtocol(ProtocolClass.Create("", ffModeServer)), FKeepAliveInterval(KeepAliveInterval) {
  FProtocol->OnConnectionAdded = [this](TffBaseCommsProtocol*, TffConnID ID) {
    FClients[ID];
    if (OnClientConnected) OnClientConnected(ID);
  };
  FProtocol->OnConnectionDropped = [this](TffBaseCommsProtocol*, TffConnID ID) {
    auto It = FClients.find(ID);
    if (It == FClients.end()) return;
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
  FProtocol.reset();
}

void TffServerCommsEngine::ProcessMessages() { FProtocol->PumpMessages(); }

void TffServerCommsEngine::PacketReceived(TffConnID ConnID, void* Data, int Len) {
  auto It = FClients.find(ConnID);
  // An emptied slot of a client that is leaving.
  if (It == FClients.end() || Len == 0) return;
  TClient& Client = It->second;
  switch (Client.Joiner.Add(Data, Len)) {
    case TffMessageJoiner::TResult::Incomplete: return;
    case TffMessageJoiner::TResult::Faulty:
      Client.Fault = "sent " + Client.Joiner.Fault();
      FProtocol->DropConnection(ConnID);
      return;
    case TffMessageJoiner::TResult::Complete: break;
  }
  const TffPartHeader Header = Client.Joiner.Header();
  std::vector<std::uint8_t> Message = Client.Joiner.Take();
  if (Header.Kind == ffmkLogin) {
    Client.LoggedIn = true;
    Reply(ConnID, Header, 0, ffWords(ffEngineVersion, FKeepAliveInterval));
  } else if (Header.Kind == ffmkRequest) {
    if (!Client.LoggedIn) {
      std::string_view Text = FF_GENERAL_STRINGS[ffErrNotLoggedIn];
      Reply(ConnID, Header, ffErrNotLoggedIn, {reinterpret_cast<const std::uint8_t*>(Text.data()), Text.size()});
      return;
    }
    // Client may be gone once the handler or the reply's sends have pumped messages.
    Answer(ConnID, Header, std::move(Message));
  } else {
    Client.Fault = "sent a message of unknown kind " + std::to_string(Header.Kind);
    FProtocol->DropConnection(ConnID);
  }
}

void TffServerCommsEngine::Answer(TffConnID ConnID, const TffPartHeader& Request, std::vector<std::uint8_t> Data) {
  std::vector<std::uint8_t> Result;
  std::string Error;
  try {
    Result = OnRequest ? OnRequest(ConnID, Data) : std::vector<std::uint8_t>{};
  } catch (const std::exception& E) {
    Error = E.what();
  }
  if (!Error.empty() || Result.size() > ffMaxMessageSize) {
    if (Error.empty()) Error = FF_GENERAL_STRINGS[ffErrRequestFailed];
    Reply(ConnID, Request, ffErrRequestFailed, {reinterpret_cast<const std::uint8_t*>(Error.data()), Error.size()});
    return;
  }
  Reply(ConnID, Request, 0, Result);
}

void TffServerCommsEngine::Reply(TffConnID ConnID, const TffPartHeader& Request, std::uint32_t Status,
                                 std::span<const std::uint8_t> Data) {
  TffPartHeader Header;
  Header.Kind = Request.Kind == ffmkLogin ? ffmkLoginReply : ffmkReply;
  Header.Number = Request.Number;
  Header.Status = Status;
  if (FSendDepth == FBuffers.size()) FBuffers.push_back(std::make_unique<std::vector<std::uint8_t>>());
  std::vector<std::uint8_t>& Buffer = *FBuffers[FSendDepth];
  struct TDepth {
    std::size_t& Depth;
    ~TDepth() { --Depth; }
  } Depth{++FSendDepth};
  ffSendMessage(*FProtocol, ConnID, Buffer, Header, Data);
}
