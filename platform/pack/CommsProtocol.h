// The base of every transport of the pack's communications layer. The pack's engines
// create a transport through its class reference (ProtocolType.h) and then call only the
// operations declared here. A transport fills the eleven operations, keeps its
// connections in FConnections and hands every packet it receives to DoPacketReceived.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "pack/CommsException.h"
#include "pack/Connection.h"
#include "pack/List.h"
#include "pack/Lock.h"
#include "win/WinTypes.h"

constexpr BYTE ffModeClient = 0;
constexpr BYTE ffModeServer = 1;

// The keep-alive packet: the only 4-byte packet the pack sends (engine packets carry a
// longer header). The receive step books it and does not hand it on.
inline constexpr unsigned char ffKeepAlivePacket[4] = {0xFF, 'K', 'A', 0xFF};

class TffBaseCommsProtocol;

using TffConnectionEvent = std::function<void(TffBaseCommsProtocol* Sender, TffConnID ConnID)>;
using TffIdleEvent = std::function<void(TffBaseCommsProtocol* Sender)>;
using TffDatagramReceivedEvent =
    std::function<void(TffBaseCommsProtocol* Sender, std::string_view Name, const void* Data, int Len)>;
// Data is valid only during the call; a handler copies what it keeps.
using TffPacketReceivedEvent =
    std::function<void(TffBaseCommsProtocol* Sender, TffConnID ConnID, void* Data, int Len)>;

class TffBaseCommsProtocol {
public:
  // Stores the mode, creates the connection list and the lock; FNeedsPartAcks starts true.
  TffBaseCommsProtocol(std::string_view AName, BYTE AMode);

  // The operations of a transport, in the order of the pack's slots.
  virtual void OpenServerEndpoint() = 0;  // 0
  // 1: the virtual constructor, Create(Name, Mode), reached through TffCommsProtocolClass.
  virtual void CallServer(std::string_view ServerName, TffConnID& ConnID) = 0;         // 2
  virtual void DropConnection(TffConnID ConnID) = 0;                                   // 3
  virtual void StartListening() = 0;                                                   // 4
  virtual void ConnectionReady(TffConnID ConnID) = 0;                                  // 5
  virtual void SendPacket(TffConnID ConnID, const void* Data, int Len) = 0;            // 6
  virtual void OpenDatagramChannel() = 0;                                              // 7
  virtual void BroadcastPacket(std::string_view Name, const void* Data, int Len) = 0;  // 8
  virtual void CloseDatagramChannel() = 0;                                             // 9
  // 10: waits up to 1 ms for input to the thread, then fires the idle event.
  virtual void PumpMessages();
  // Called by an engine's handler once what it waits for has come: the pump's wait for
  // input then ends at once. (A message posted to the thread would not do: the
  // transport's own peeks after the dispatch make it old input to that wait.)
  void WakePump() { FWakePump = true; }

  // Frees the connections still listed, last to first, without the dropped event.
  virtual ~TffBaseCommsProtocol();
  TffBaseCommsProtocol(const TffBaseCommsProtocol&) = delete;
  TffBaseCommsProtocol& operator=(const TffBaseCommsProtocol&) = delete;

  // Transforms an outgoing packet in place; the partner's receive step restores it.
  void TransformPacket(void* Data, int Len);
  // The receive step: restores the packet in place, books the partner as alive and hands
  // the packet to OnPacketReceived (a keep-alive is booked only). True when handed on.
  bool DoPacketReceived(TffConnID ConnID, void* Data, int Len);

  // The pack's keep-alive check, run by the transport's timer: drops each connection whose
  // partner is gone or has been silent too long and sends a keep-alive to each one that
  // is due.
  void CheckKeepAlives();

  const std::string& Name() const { return FName; }
  BYTE Mode() const { return FMode; }
  int MaxPacketSize() const { return FMaxPacketSize; }
  HWND NotifyWnd() const { return FNotifyWnd; }
  bool NeedsPartAcks() const { return FNeedsPartAcks; }
  DWORD KeepAliveInterval() const { return FKeepAliveInterval; }
  // The engine sets the interval the server announced; the transport's timer follows it.
  void SetKeepAliveInterval(DWORD Interval) { FKeepAliveInterval = Interval; }
  int ConnectionCount() const { return FConnections.Count(); }

  // The five events the engines hook.
  TffConnectionEvent OnConnectionDropped;
  TffConnectionEvent OnConnectionAdded;
  TffIdleEvent OnIdle;
  TffDatagramReceivedEvent OnDatagramReceived;
  TffPacketReceivedEvent OnPacketReceived;

protected:
  // Kills timer 1 of the notify window and destroys the window.
  void DestroyNotifyWindow();
  // The listed connection with that identifier, or nullptr; looked up under FLock.
  TffConnection* FindConnection(TffConnID ConnID);
  // Takes the connection off the list under FLock, which frees it.
  void DisposeConnection(TffConnID ConnID);
  void LockConnections() { FLock.Lock(); }
  void UnlockConnections() { FLock.Unlock(); }
  void DoConnectionAdded(TffConnID ConnID);
  void DoConnectionDropped(TffConnID ConnID);
  void DoIdle();
  void DoDatagramReceived(std::string_view Name, const void* Data, int Len);

  std::string FName;
  BYTE FMode;
  int FMaxPacketSize = 0;
  HWND FNotifyWnd = 0;
  bool FNeedsPartAcks = true;
  DWORD FKeepAliveInterval = ffc_KeepAliveInterval;
  bool FWakePump = false;
  TffLock FLock;
  // Declared after the lock: the connections go first.
  TffList FConnections;
};
