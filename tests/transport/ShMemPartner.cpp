// The partner process of the transport tests. It reads one command per line on stdin and
// answers one line on stdout; between commands it handles no messages, so a test decides
// exactly when the partner takes a packet.
//
//   accept W        server side of a connection for client window W   -> OK <own window>
//   client          client side, objects created, no partner yet      -> OK <own window>
//   partner W       names the partner window                          -> OK
//   read N MS       takes N more packets (waiting up to MS), no more  -> READ <total> <hash>
//   delayread MS    sleeps MS, then takes one more packet             -> READ <total> <hash>
//   echo N MS       sends every packet back until N were echoed       -> ECHOED <n> <hash>
//   send LEN SEED   sends the packet MakePacket(SEED, LEN)            -> SENT | ERR <message>
//   write LEN       writes a raw length word (and up to 65532 bytes) into its outgoing
//                   slot and announces it, as a faulty partner would  -> WROTE
//   slot            the length word of its outgoing slot              -> SLOT <len>
//   gone MS         pumps MS, reports the goodbyes seen so far        -> GONE <count> <w1> ...
//   drop            ends its connection as a drop does                -> DROPPED
//   delaydrop MS    sleeps MS, then ends its connection               -> DROPPED
//   closewnd        destroys its notify window                        -> CLOSED
//   msgs            the numbers of the two registered messages        -> MSGS <connect> <discover>
//   mkobj NAME      creates a block of 4096 bytes and an event NAME   -> MADE <block error> <event error>
//                                                                        <block open> <event open>
//   openobj NAME    opens the block and the event NAME                -> OPENED (as for MADE)
//   firstsig MS     drains its "S" event and answers ARMED, then waits up to MS for it to
//                   be signalled again, without handling messages;
//                   then takes one packet                             -> ARMED, then SIGNAL <ms or -1>
//   mkopen NAME     creates a block and an event NAME open to every account, as a
//                   squatter on a shared station would                -> OPENALL <ok>
//   quit
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "TestOwner.h"
#include "win/Windows.h"

namespace {

using Clock = std::chrono::steady_clock;

std::uint64_t StreamHash(const TTestOwner& Owner) {
  std::uint64_t H = 1469598103934665603ull;
  for (const auto& P : Owner.Packets) H = PacketHash(H, P.data(), P.size());
  return H;
}

// Takes one message at a time, so that it stops right after the packet asked for: one
// that the test sends once the slot is free stays for the next command. (The owner's pump
// drains the whole queue, and so would take it too if it arrived in time.)
void PumpUntil(TTestOwner& Owner, std::size_t Packets, int Ms) {
  auto End = Clock::now() + std::chrono::milliseconds(Ms);
  while (Owner.Packets.size() < Packets && Clock::now() < End) {
    MSG Msg;
    if (PeekMessageA(&Msg, Owner.NotifyWnd(), 0, 0, PM_REMOVE))
      DispatchMessageA(&Msg);
    else
      MsgWaitForMultipleObjects(static_cast<DWORD>(Owner.WaitHandles.size()), Owner.WaitHandles.data(), FALSE, 1,
                                QS_ALLINPUT);
  }
}

}  // namespace

int main() {
  std::cout.setf(std::ios::unitbuf);
  std::unique_ptr<TTestOwner> Owner;
  TffShMemConnection* Conn = nullptr;
  std::vector<std::unique_ptr<TSharedMem>> Blocks;
  std::vector<std::unique_ptr<TEvent>> Events;
  std::string Line;
  while (std::getline(std::cin, Line)) {
    std::istringstream In(Line);
    std::string Cmd;
    In >> Cmd;
    try {
      if (Cmd == "accept" || Cmd == "client") {
        HWND Client = 0;
        In >> Client;
        Owner = std::make_unique<TTestOwner>(Cmd == "accept" ? ffModeServer : ffModeClient);
        Owner->DropOnGoodbye = false;
        Conn = Owner->Open(Client);
        std::cout << "OK " << Owner->NotifyWnd() << "\n";
      } else if (Cmd == "partner") {
        HWND W = 0;
        In >> W;
        Conn->SetPartnerWnd(W);
        std::cout << "OK\n";
      } else if (Cmd == "read" || Cmd == "delayread") {
        int N = 1, Ms = 0;
        if (Cmd == "read")
          In >> N >> Ms;
        else {
          In >> Ms;
          std::this_thread::sleep_for(std::chrono::milliseconds(Ms));
          Ms = 10000;
        }
        PumpUntil(*Owner, Owner->Packets.size() + static_cast<std::size_t>(N), Ms);
        std::cout << "READ " << Owner->Packets.size() << " " << StreamHash(*Owner) << "\n";
      } else if (Cmd == "echo") {
        std::size_t N = 0;
        int Ms = 0;
        In >> N >> Ms;
        auto End = Clock::now() + std::chrono::milliseconds(Ms);
        std::size_t Echoed = 0;
        while (Echoed < N && Clock::now() < End) {
          if (Echoed < Owner->Packets.size()) {
            // A copy: the send's wait may take in the next packet meanwhile.
            std::vector<std::uint8_t> P = Owner->Packets[Echoed];
            Conn->Send(P.data(), static_cast<int>(P.size()));
            ++Echoed;
          } else {
            Owner->PumpMessages();
          }
        }
        std::cout << "ECHOED " << Echoed << " " << StreamHash(*Owner) << "\n";
      } else if (Cmd == "send") {
        std::size_t Len = 0;
        std::uint32_t Seed = 0;
        In >> Len >> Seed;
        auto P = MakePacket(Seed, Len);
        Conn->Send(P.data(), static_cast<int>(P.size()));
        std::cout << "SENT\n";
      } else if (Cmd == "write") {
        unsigned long Len = 0;
        In >> Len;
        std::uint32_t Word = static_cast<std::uint32_t>(Len);
        std::size_t Bytes = std::min<std::size_t>(Word, ShMemMaxPacket);
        auto P = MakePacket(Word, Bytes);
        if (Bytes > 0) std::memcpy(Conn->FOutSlot + 4, P.data(), Bytes);
        std::atomic_ref<std::uint32_t>(*reinterpret_cast<std::uint32_t*>(Conn->FOutSlot))
            .store(Word, std::memory_order_release);
        PostMessageA(Conn->FPartnerWnd, DataReadyMsg, Owner->NotifyWnd(), 0);
        std::cout << "WROTE\n";
      } else if (Cmd == "slot") {
        std::uint32_t Word = std::atomic_ref<std::uint32_t>(*reinterpret_cast<std::uint32_t*>(Conn->FOutSlot))
                                 .load(std::memory_order_acquire);
        std::cout << "SLOT " << Word << "\n";
      } else if (Cmd == "gone") {
        int Ms = 0;
        In >> Ms;
        auto End = Clock::now() + std::chrono::milliseconds(Ms);
        while (Clock::now() < End) Owner->PumpMessages();
        std::cout << "GONE " << Owner->GoneFrom.size();
        for (HWND W : Owner->GoneFrom) std::cout << " " << W;
        std::cout << "\n";
      } else if (Cmd == "drop" || Cmd == "delaydrop") {
        int Ms = 0;
        In >> Ms;
        std::this_thread::sleep_for(std::chrono::milliseconds(Ms));
        Owner->DropConnection(Conn->ConnectionID());
        Conn = nullptr;
        std::cout << "DROPPED\n";
      } else if (Cmd == "closewnd") {
        DestroyWindow(Owner->NotifyWnd());
        std::cout << "CLOSED\n";
      } else if (Cmd == "msgs") {
        std::cout << "MSGS " << RegisterWindowMessageA(ShMemConnectMsgName) << " "
                  << RegisterWindowMessageA(ShMemDiscoverMsgName) << "\n";
      } else if (Cmd == "mkobj" || Cmd == "openobj") {
        std::string Name;
        In >> Name;
        const bool Make = Cmd == "mkobj";
        auto Block = std::make_unique<TSharedMem>(Name, 4096, Make);
        auto Event = std::make_unique<TEvent>(Name + "-event", !Make);
        std::cout << (Make ? "MADE " : "OPENED ") << Block->FLastError << " " << Event->FLastError << " "
                  << (Block->FMemory != nullptr) << " " << (Event->FHandle != 0) << "\n";
        if (Make) {
          // Kept until the partner ends, so that others can try to open them.
          Blocks.push_back(std::move(Block));
          Events.push_back(std::move(Event));
        }
      } else if (Cmd == "mkopen") {
        std::string Name;
        In >> Name;
        HANDLE Map = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, Name.c_str());
        HANDLE Ev = CreateEventA(nullptr, FALSE, TRUE, (Name + "-event").c_str());
        SECURITY_DESCRIPTOR Open;
        InitializeSecurityDescriptor(&Open, SECURITY_DESCRIPTOR_REVISION);
        bool Ok = Map != 0 && Ev != 0 && SetKernelObjectSecurity(Map, DACL_SECURITY_INFORMATION, &Open) &&
                  SetKernelObjectSecurity(Ev, DACL_SECURITY_INFORMATION, &Open);
        std::cout << "OPENALL " << Ok << "\n";
      } else if (Cmd == "firstsig") {
        int Ms = 0;
        In >> Ms;
        while (WaitForSingleObject(Conn->FServerEvent->FHandle, 0) == WAIT_OBJECT_0) {
        }
        auto Start = Clock::now();
        // The test starts its wait only after this, so the time counts from before it.
        std::cout << "ARMED\n";
        DWORD Rc = WaitForSingleObject(Conn->FServerEvent->FHandle, static_cast<DWORD>(Ms));
        auto Took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - Start).count();
        PumpUntil(*Owner, Owner->Packets.size() + 1, 10000);
        std::cout << "SIGNAL " << (Rc == WAIT_OBJECT_0 ? static_cast<long long>(Took) : -1) << "\n";
      } else if (Cmd == "quit") {
        break;
      } else {
        std::cout << "ERR unknown command " << Cmd << "\n";
      }
    } catch (const std::exception& E) {
      std::cout << "ERR " << E.what() << "\n";
    }
  }
  return 0;
}
