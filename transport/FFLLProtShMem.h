// FFLLProtShMem: the pack's shared-memory transport between a client and a server process
// on one machine.
//
//   1. Window messages of the transport
//   2. Named shared-memory block and events
//   3. Connection and slot format
//
// Between the two processes pass only three named kernel objects per connection (a block
// of two slots and two auto-reset events, named after the client's notify window) and
// window messages between the two sides' notify windows.
#pragma once
#include "pack/CommsProtocol.h"
#include "pack/Connection.h"
#include "win/WinTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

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

  // Open, mapped, and its first word can be read.
  bool IsValid() const;

  HANDLE FHandle = 0;         // the file-mapping object; 0 while none is open
  void* FMemory = nullptr;    // the mapped view; nullptr while none is mapped
  int FLastError = 0;         // system code of the last failure, -1 for a caught exception
  std::string FErrorText;     // the system's text for FLastError, or the exception's message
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
constexpr int ShMemServerSlot = 0;       // server to client
constexpr int ShMemClientSlot = 65536;   // client to server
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
};
