// FFLLProtShMem: the pack's shared-memory transport between a client and a server process
// on one machine.
//
//   1. Window messages of the transport
//   2. Named shared-memory block and events
//   3. Connection and slot format
//   4. Protocol object: registry, pumping, discovery and handshake
//
// Between the two processes pass only three named kernel objects per connection (a block
// of two slots and two auto-reset events, named after the client's notify window) and
// window messages between the two sides' notify windows.
//
// Built in ShMemObjects.cpp (2), ShMemConnection.cpp (3), ShMemProtocol.cpp and
// ShMemHandshake.cpp (4), ShMemAccess.cpp (who may open a client's objects) and
// ShMemGuard.cpp (views kept safe from a block cut short).
#pragma once
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pack/CommsProtocol.h"
#include "pack/Connection.h"
#include "pack/ProtocolType.h"
#include "win/WinTypes.h"

// ---- 1. Window messages -------------------------------------------------------------
// Private numbers, the same in every process; they carry plain numbers only.
constexpr UINT DataReadyMsg = 5109;     // WParam the writer's window: a slot was filled
constexpr UINT ServerReplyMsg = 5112;   // WParam the server's window, LParam ReplyMagic
constexpr UINT PartnerGoneMsg = 17992;  // WParam the leaving side's window: goodbye
// A server window's answer to a connect request, and the LParam of discovery and reply.
constexpr LRESULT ReplyMagic = 17990;

// Both sides register these strings and so agree on the numbers of the two messages.
inline constexpr const char ShMemConnectMsgName[] = "DbPackShMem";              // connect request
inline constexpr const char ShMemDiscoverMsgName[] = "DbPackShMemPostMessage";  // discovery broadcast

// ---- 2. Named shared-memory block and events ----------------------------------------
// Both wrappers record a refused system request in FLastError and FErrorText and leave
// their handle (and the block its view) empty; the caller decides by those.

// The environment variable that names the account (a user name or a numeric user id)
// under which the server runs. The objects a client creates admit that account besides
// the creator's own; while it is unset they admit the creator alone.
inline constexpr const char ShMemServerAccountVar[] = "SHMEM_SERVER_ACCOUNT";

// Gives an object this process created a DACL that admits exactly the creating account
// and the server account. False, with the system's code and text, when refused.
bool SetObjectAccess(HANDLE Handle, int& ErrorCode, std::string& ErrorText);

// A named block of memory backed by the paging file, created or opened and mapped.
class TSharedMem {
public:
  TSharedMem(std::string_view Name, int Size, bool CreateNew);
  ~TSharedMem();
  TSharedMem(const TSharedMem&) = delete;
  TSharedMem& operator=(const TSharedMem&) = delete;

  // Open, mapped, its first word can be read, and its backing was never cut short under
  // the view (ShMemGuard.h).
  bool IsValid() const;

  HANDLE FHandle = 0;       // the file-mapping object; 0 while none is open
  void* FMemory = nullptr;  // the mapped view; nullptr while none is mapped
  int FLastError = 0;       // system code of the last failure, -1 for a caught exception
  std::string FErrorText;   // the system's text for FLastError, or the exception's message

private:
  int FGuard = -1;  // the view's guard against a backing cut short (ShMemGuard.h)
};

// A named auto-reset event, created signalled or opened.
class TEvent {
public:
  TEvent(std::string_view Name, bool OpenExisting);
  ~TEvent();
  TEvent(const TEvent&) = delete;
  TEvent& operator=(const TEvent&) = delete;

  void Signal();

  HANDLE FHandle = 0;
  int FLastError = 0;
  std::string FErrorText;
};

// ---- 3. Connection and slot format --------------------------------------------------
// The block holds two slots; the server writes the first and the client the second. A
// slot is a 32-bit little-endian length word (0: empty) followed by the packet.
constexpr int ShMemBlockSize = 131072;
constexpr int ShMemSlotSize = 65536;
constexpr int ShMemServerSlot = 0;                 // server to client
constexpr int ShMemClientSlot = 65536;             // client to server
constexpr int ShMemMaxPacket = ShMemSlotSize - 4;  // 65532
// A waiting send gives up after this many passes in which the tick count moved.
constexpr int ShMemWaitPasses = 300000;

// The key of a connection: the client's notify window as an unsigned decimal number.
std::string ShMemKey(HWND ClientWnd);
// Name of one of the connection's objects: 'M' the block, 'S' and 'C' the events.
std::string ShMemObjectName(char Letter, HWND ClientWnd);

class TffShMemConnection : public TffConnection {
public:
  // AMode 1 is the server side, which opens the client's objects; any other value is the
  // client side, which creates them. Raises EffCommsException when they cannot be had;
  // the half-built connection has then cleaned up as its destructor would.
  TffShMemConnection(TffBaseCommsProtocol* AOwner, HWND AOwnWnd, HWND APartnerWnd, BYTE AMode);
  // Posts PartnerGoneMsg to the partner if its window exists and closes the objects.
  ~TffShMemConnection() override;

  void SetPartnerWnd(HWND Wnd);
  // The partner's notify window still exists: a partner killed outright says no goodbye,
  // and the pack's keep-alive check asks this to drop it at its next tick.
  bool PartnerPresent() const override;
  // Copies the packet into the outgoing slot once it is empty and tells the partner.
  // Raises EffCommsException for a length the slot cannot carry (0, or above
  // ShMemMaxPacket) and when the partner did not take the previous packet in time (the
  // connection is then dropped).
  void Send(const void* Data, int Len);
  // Pumps the owner's messages until the outgoing slot is empty or the partner is gone;
  // true when the slot is empty.
  bool WaitForPartner();
  // Hands the packet in the incoming slot to the owner and empties the slot.
  void ReadIncoming();

  // A drop while this connection is inside its own wait or read must not free it under
  // that code: the owner asks for the drop with RequestDrop instead, and the connection
  // calls the owner's DropConnection again once it is no longer busy.
  bool Busy() const { return FBusy > 0; }
  void RequestDrop() { FDropPending = true; }
  bool DropPending() const { return FDropPending; }
  // The partner's goodbye arrived: this side's end posts none back.
  void GoodbyeHeard() { FGoodbyeHeard = true; }

  HWND FPartnerWnd = 0;
  HWND FOwnWnd = 0;
  std::unique_ptr<TSharedMem> FSharedMem;
  std::unique_ptr<TEvent> FServerEvent;
  std::unique_ptr<TEvent> FClientEvent;
  std::uint8_t* FOutSlot = nullptr;
  std::uint8_t* FInSlot = nullptr;
  bool FAlive = false;
  bool FWaiting = false;

private:
  void Release();
  bool FinishBusy();

  int FBusy = 0;
  bool FDropPending = false;
  bool FGoodbyeHeard = false;
};

// ---- 4. Protocol object -------------------------------------------------------------
// Unit variables, shared by all protocol objects of the process.
// How long a discovery waits for replies, and the time-out of each connect request (ms).
constexpr std::int32_t ShMemReplyTimeout = 3000;
// The server window of the last discovery (0 after one that found none); tried first at
// the next connect. Not guarded: the transport runs on one thread.
extern HWND LastServerWnd;

constexpr int ShMemMaxConnections = 3000;

// The notify window's message, as its procedure receives it.
struct TffShMemMessage {
  UINT Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;
};

// The transport: mode 0 a client, mode 1 a server. A server answers discovery broadcasts
// and connect requests through its notify window from construction on.
class TffShMemProtocol : public TffBaseCommsProtocol {
public:
  // The virtual constructor: hidden notify window, timer 1 at the keep-alive interval, the
  // two registered message numbers.
  TffShMemProtocol(std::string_view AName, BYTE AMode);
  // Destroys the notify window, then every listed connection (each says goodbye).
  ~TffShMemProtocol() override;
  // The class reference under which the pack creates it for ptSharedMem.
  static const TffCommsProtocolClass& ClassRef();

  void OpenServerEndpoint() override {}
  // Client: connects to the cached server or to the first that answers a discovery;
  // ConnID 0 when none accepted.
  void CallServer(std::string_view ServerName, TffConnID& ConnID) override;
  void DropConnection(TffConnID ConnID) override;
  void StartListening() override {}
  void ConnectionReady(TffConnID) override {}
  void SendPacket(TffConnID ConnID, const void* Data, int Len) override;
  void OpenDatagramChannel() override {}
  void BroadcastPacket(std::string_view, const void*, int) override {}
  void CloseDatagramChannel() override {}
  // Dispatches the notify window's messages, else waits up to 1 ms on the connections'
  // events, then the base step.
  void PumpMessages() override;

  // Inspection for the transport's own tests and tools.
  int WaitHandleCount() const { return FWaitHandleCount; }
  HANDLE WaitHandle(int Index) const { return FWaitHandles[Index]; }
  UINT ConnectMsg() const { return FConnectMsg; }
  UINT DiscoverMsg() const { return FDiscoverMsg; }
  HWND FoundServerWnd() const { return FFoundServerWnd; }

  void RegisterConnection(TffShMemConnection* Connection);
  void UnregisterConnection(TffShMemConnection* Connection);
  void AcceptClient(HWND ClientWnd);
  TffShMemConnection* FindByPartnerWnd(HWND Wnd);
  void ProcessDataReady(HWND Wnd);
  void ProcessPartnerGone(HWND Wnd);
  void NotifyWndProc(TffShMemMessage& Message);
  HWND LocateServer();

private:
  static LRESULT StaticNotifyWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
  HANDLE RegisteredHandle(TffShMemConnection* Connection) const;
  // Handles the goodbyes of ClientWnd that wait in the queue now.
  void TakeGoodbyesOf(HWND ClientWnd);
  void DropIfSevered(TffConnID ConnID);

  UINT FConnectMsg = 0;
  HANDLE FWaitHandles[ShMemMaxConnections] = {};
  std::int32_t FWaitHandleCount = 0;
  UINT FDiscoverMsg = 0;
  HWND FFoundServerWnd = 0;

  // A failed accept answers the client 0 and is raised again by the outermost pump, so
  // that a send waiting inside a nested pump is not torn down by another client's failure.
  int FPumpDepth = 0;
  std::exception_ptr FAcceptFailure;
};
