// A minimal owner for shared-memory connections, used by the tests and by their partner
// program: a hidden notify window, a registry with wait handles, the pump and drops as
// the transport's protocol object does them, and a record of what arrived.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "pack/CommsProtocol.h"
#include "transport/FFLLProtShMem.h"

class TTestOwner : public TffBaseCommsProtocol {
public:
  explicit TTestOwner(BYTE AMode);
  ~TTestOwner() override;

  void OpenServerEndpoint() override {}
  void CallServer(std::string_view, TffConnID& ConnID) override { ConnID = 0; }
  void DropConnection(TffConnID ConnID) override;
  void StartListening() override {}
  void ConnectionReady(TffConnID) override {}
  void SendPacket(TffConnID ConnID, const void* Data, int Len) override;
  void OpenDatagramChannel() override {}
  void BroadcastPacket(std::string_view, const void*, int) override {}
  void CloseDatagramChannel() override {}
  void PumpMessages() override;

  // Client: creates the connection's objects, then names the partner. Server: opens the
  // objects of the client whose window is Partner.
  TffShMemConnection* Open(HWND Partner);
  void Register(TffShMemConnection* Connection);
  TffShMemConnection* Connection(TffConnID ConnID);
  TffShMemConnection* FindByPartnerWnd(HWND Wnd);
  using TffBaseCommsProtocol::CheckKeepAlives;
  using TffBaseCommsProtocol::DisposeConnection;

  // What arrived, in order.
  std::vector<std::vector<std::uint8_t>> Packets;
  std::vector<HWND> GoneFrom;  // WParam of every PartnerGoneMsg
  int DataReadyCount = 0;      // DataReadyMsg dispatched
  int PumpCount = 0;
  std::vector<TffConnID> DropRequests;
  // On a goodbye: mark not alive and drop, as the protocol does; off to only record it.
  bool DropOnGoodbye = true;

  std::vector<HANDLE> WaitHandles;

private:
  static LRESULT StaticWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
  LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam);
  void Unregister(TffShMemConnection* Connection);
};

// FNV-1a over a packet, for comparing streams across processes.
std::uint64_t PacketHash(std::uint64_t Hash, const std::uint8_t* Data, std::size_t Len);
// A packet of Len bytes made from Seed.
std::vector<std::uint8_t> MakePacket(std::uint32_t Seed, std::size_t Len);
