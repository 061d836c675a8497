// The connection between this process and a real partner process.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Partner.h"
#include "TestOwner.h"
#include "transport/FFLLProtShMem.h"
#include "win/Windows.h"

namespace {

using Clock = std::chrono::steady_clock;

// Another process changes this word, so it is read atomically. The const_cast is there because
// atomic_ref takes a non-const object; nothing is written.
std::uint32_t LengthWord(const std::uint8_t* Slot) {
  return std::atomic_ref<std::uint32_t>(*reinterpret_cast<std::uint32_t*>(const_cast<std::uint8_t*>(Slot)))
      .load(std::memory_order_acquire);
}

// Feeds each result into the next PacketHash call, so the order of the packets counts as well as
// their bytes. One number then stands for a whole stream in the partner's answers.
std::uint64_t StreamHash(const std::vector<std::vector<std::uint8_t>>& Packets) {
  std::uint64_t H = 1469598103934665603ull;
  for (const auto& P : Packets) H = PacketHash(H, P.data(), P.size());
  return H;
}

std::vector<std::string> Words(const std::string& Line) {
  std::istringstream In(Line);
  std::vector<std::string> Result;
  for (std::string W; In >> W;) Result.push_back(W);
  return Result;
}

// A timeout is not reported, so each caller checks its condition again afterwards.
void PumpUntil(TTestOwner& Owner, const std::function<bool()>& Done, int Ms = 10000) {
  auto End = Clock::now() + std::chrono::milliseconds(Ms);
  while (!Done() && Clock::now() < End) Owner.PumpMessages();
}

// Handles with the top bit set are the critical cases: 0x80000000 must give "2147483648", not a
// negative number, or the two sides could derive different names.
TEST(ShMemNames, KeyIsTheClientWindowAsUnsignedDecimal) {
  struct TCase {
    char Letter;
    HWND Wnd;
    const char* Name;
  } Cases[] = {
      {'M', 1, "M1"},
      {'S', 4096, "S4096"},
      {'C', 2147483647u, "C2147483647"},
      {'M', 0x80000000u, "M2147483648"},
      {'S', 0xFFFFFFFEu, "S4294967294"},
  };
  for (const auto& C : Cases) EXPECT_EQ(ShMemObjectName(C.Letter, C.Wnd), C.Name);
}

// This process is the client; the partner process accepts it as the server.
class ShMemConnectionTest : public testing::Test {
protected:
  // The order matters. The connection is constructed first because that creates the shared objects
  // which the partner opens on "accept". The partner answers "OK" and its window number, and only
  // then can SetPartnerWnd be called and the connection be registered with the client.
  void SetUp() override {
    ASSERT_NE(Client.NotifyWnd(), 0u);
    Conn = new TffShMemConnection(&Client, Client.NotifyWnd(), 0, ffModeClient);
    auto Answer = Words(Partner.Ask("accept " + std::to_string(Client.NotifyWnd())));
    ASSERT_EQ(Answer.size(), 2u);
    ASSERT_EQ(Answer[0], "OK");
    ServerWnd = static_cast<HWND>(std::stoul(Answer[1]));
    ASSERT_NE(ServerWnd, 0u) << "the partner has no notify window";
    Conn->SetPartnerWnd(ServerWnd);
    Client.Register(Conn);
    // Kept apart from Conn so that Listed can look the connection up after a drop without touching
    // the pointer.
    ID = Conn->ConnectionID();
  }

  std::string PartnerRead(int N = 1) { return Partner.Ask("read " + std::to_string(N) + " 10000"); }
  // The partner's count and hash run over all packets it has read so far, not just the latest.
  // After P1 was read, a read of P2 is therefore expected as {P1, P2}, with a count of 2.
  std::string ExpectedRead(const std::vector<std::vector<std::uint8_t>>& Sent) {
    return "READ " + std::to_string(Sent.size()) + " " + std::to_string(StreamHash(Sent));
  }
  void Send(const std::vector<std::uint8_t>& P) { Conn->Send(P.data(), static_cast<int>(P.size())); }
  bool Listed() { return Client.Connection(ID) != nullptr; }

  // Members are destroyed in reverse order, so the partner process is ended while Client still
  // exists.
  TTestOwner Client{ffModeClient};
  TPartner Partner;
  TffShMemConnection* Conn = nullptr;
  TffConnID ID = 0;
  HWND ServerWnd = 0;
};

// A packet that crosses from the partner shows that both sides opened the same block. The second
// half then checks the opposite: another client window must lead to another block.
TEST_F(ShMemConnectionTest, BothSidesUseTheObjectsNamedAfterTheClientWindow) {
  // The partner opened the objects this side created: its packet arrives here.
  ASSERT_EQ(Partner.Ask("send 300 11"), "SENT");
  PumpUntil(Client, [&] { return !Client.Packets.empty(); });
  ASSERT_EQ(Client.Packets.size(), 1u);
  EXPECT_EQ(Client.Packets[0], MakePacket(11, 300));

  // A second client window derives other names, and so another block.
  TTestOwner Other(ffModeClient);
  ASSERT_NE(Other.NotifyWnd(), Client.NotifyWnd());
  EXPECT_NE(ShMemKey(Other.NotifyWnd()), ShMemKey(Client.NotifyWnd()));
  TffShMemConnection OtherConn(&Other, Other.NotifyWnd(), 0, ffModeClient);
  auto* Mine = static_cast<std::uint8_t*>(Conn->FSharedMem->FMemory);
  auto* Theirs = static_cast<std::uint8_t*>(OtherConn.FSharedMem->FMemory);
  // Marks the last byte through one mapping; a zero at the same place in the other shows that the
  // memory is separate.
  Mine[ShMemBlockSize - 1] = 0xAB;
  EXPECT_EQ(Theirs[ShMemBlockSize - 1], 0);
  EXPECT_NE(OtherConn.FServerEvent->FHandle, 0u);
}

// The partner has already accepted by now, so the zeros also show that the handshake itself writes
// nothing into the block. The client sends through the half at offset 65536 and receives through
// the half at 0.
TEST_F(ShMemConnectionTest, ANewBlockHasBothSlotsEmptyAndTheClientWritesTheSecond) {
  auto* Block = static_cast<std::uint8_t*>(Conn->FSharedMem->FMemory);
  EXPECT_EQ(Conn->FOutSlot, Block + 65536);
  EXPECT_EQ(Conn->FInSlot, Block);
  int NonZero = 0;
  for (int I = 0; I < ShMemBlockSize; ++I) NonZero += Block[I] != 0;
  EXPECT_EQ(NonZero, 0);
  EXPECT_TRUE(Conn->FAlive);
  EXPECT_FALSE(Conn->FWaiting);
}

// With the slot empty, Send stores the packet and returns without pumping. The length word is the
// slot's state: 1000 while the packet lies there, back to 0 once the partner has read it.
TEST_F(ShMemConnectionTest, TheFirstSendDoesNotWait) {
  auto P = MakePacket(1, 1000);
  Send(P);
  EXPECT_EQ(Client.PumpCount, 0);
  EXPECT_EQ(LengthWord(Conn->FOutSlot), 1000u);
  // The slot holds the packet as the transform left it.
  EXPECT_NE(std::vector<std::uint8_t>(Conn->FOutSlot + 4, Conn->FOutSlot + 4 + 1000), P);
  EXPECT_EQ(PartnerRead(), ExpectedRead({P}));
  EXPECT_EQ(LengthWord(Conn->FOutSlot), 0u);
}

// The slot holds one packet, so the second Send has to pump messages until the partner has cleared
// the first.
TEST_F(ShMemConnectionTest, ASecondSendWaitsPumpingUntilThePartnerTookTheFirst) {
  auto P1 = MakePacket(1, 5000), P2 = MakePacket(2, 70);
  Send(P1);
  // Timed from before the partner can see the command: it sleeps at least that long.
  auto Start = Clock::now();
  // Write rather than Ask: the answer comes only after the delayed read, and by then this side
  // must already be inside Send.
  Partner.Write("delayread 300");
  Send(P2);
  auto Waited = Clock::now() - Start;
  EXPECT_GT(Client.PumpCount, 0);
  // 50 ms below the partner's delay, to allow for timer differences between the two processes.
  EXPECT_GE(Waited, std::chrono::milliseconds(250));
  EXPECT_TRUE(Conn->FAlive);
  EXPECT_EQ(LengthWord(Conn->FOutSlot), 70u);
  // This line answers "delayread" and has to be taken first, or PartnerRead would get it as its
  // own answer.
  EXPECT_EQ(Partner.ReadLine(), ExpectedRead({P1}));
  EXPECT_EQ(PartnerRead(), ExpectedRead({P1, P2}));
}

TEST_F(ShMemConnectionTest, ALargestPacketFillsTheSlotToTheEndOfTheBlock) {
  auto P = MakePacket(3, ShMemMaxPacket);
  Send(P);
  auto* BlockEnd = static_cast<std::uint8_t*>(Conn->FSharedMem->FMemory) + ShMemBlockSize;
  // 4 bytes of length and 65532 bytes of packet make 65536, exactly the second half of the block.
  // One more byte would run past the end of the shared memory.
  EXPECT_EQ(Conn->FOutSlot + 4 + ShMemMaxPacket, BlockEnd);
  EXPECT_EQ(LengthWord(Conn->FOutSlot), 65532u);
  EXPECT_EQ(PartnerRead(), ExpectedRead({P}));
}

// Both ends of the range are tried: 0 and -1 below it, 65533 just above the largest packet, and
// 1048576 far above. Each must raise before the slot is touched, and the connection must stay
// listed.
TEST_F(ShMemConnectionTest, ALengthTheSlotCannotCarryIsRefusedAndLeavesTheSlotAlone) {
  struct TCase {
    int Len;
    const char* Message;
  } Cases[] = {
      {0, "Shared Mem Protocol - cannot send a packet of 0 bytes"},
      {-1, "Shared Mem Protocol - cannot send a packet of -1 bytes"},
      {65533, "Shared Mem Protocol - packet of 65533 bytes exceeds the maximum of 65532"},
      {1 << 20, "Shared Mem Protocol - packet of 1048576 bytes exceeds the maximum of 65532"},
  };
  // As large as the greatest length tried, so every positive length names bytes that exist.
  std::vector<std::uint8_t> Big(1 << 20, 0x55);
  for (const auto& C : Cases) {
    try {
      Conn->Send(Big.data(), C.Len);
      ADD_FAILURE() << "no exception for " << C.Len;
    } catch (const EffCommsException& E) {
      EXPECT_EQ(E.Message(), C.Message);
      EXPECT_EQ(E.ErrorCode(), 0);
    }
    EXPECT_EQ(LengthWord(Conn->FOutSlot), 0u);
    EXPECT_TRUE(Listed());
  }
  // A refusal must come at once, without waiting for the partner.
  EXPECT_EQ(Client.PumpCount, 0);
  // Nothing reached the partner, and the connection still carries packets.
  auto P = MakePacket(4, 9);
  Send(P);
  EXPECT_EQ(PartnerRead(), ExpectedRead({P}));
}

// Sends a long mixed stream that the partner echoes. Its hash proves the way out; comparing the
// returned packets one by one proves the way back.
TEST_F(ShMemConnectionTest, PacketsArriveIntactAndInOrderInBothDirections) {
  constexpr int Count = 3000;
  // The fixed seed gives the same lengths on every run, so a failure can be repeated.
  std::mt19937 Rng(20261218);
  std::vector<std::vector<std::uint8_t>> Sent;
  for (int I = 0; I < Count; ++I) {
    // Mostly small packets, as a client's requests are, with large ones in between.
    std::size_t Len = Rng() % 4 == 0 ? 1 + Rng() % ShMemMaxPacket : 1 + Rng() % 600;
    // Puts the largest packet directly before the smallest, whatever the random numbers give, so
    // that leftovers of a long packet in the slot would show.
    if (I == 7) Len = ShMemMaxPacket;
    if (I == 8) Len = 1;
    // A seed of its own for each packet makes lost, doubled or swapped ones visible.
    Sent.push_back(MakePacket(static_cast<std::uint32_t>(I) + 1000, Len));
  }
  // The echo has to be running before the sends start, since each Send after the first waits until
  // the partner has emptied the slot. Those waits pump, so echoes are received meanwhile; without
  // that, both slots could stay full with each side waiting for the other.
  Partner.Write("echo " + std::to_string(Count) + " 240000");
  for (const auto& P : Sent) Send(P);
  PumpUntil(
      Client, [&] { return Client.Packets.size() >= Sent.size(); }, 240000);
  std::string Answer = Partner.ReadLine(&Client);
  EXPECT_EQ(Answer, "ECHOED " + std::to_string(Count) + " " + std::to_string(StreamHash(Sent)));
  ASSERT_EQ(Client.Packets.size(), Sent.size());
  for (int I = 0; I < Count; ++I) ASSERT_EQ(Client.Packets[I], Sent[I]) << "packet " << I;
  EXPECT_TRUE(Conn->FAlive);
}

// A partner without a window cannot be told about a packet, so Send leaves the slot empty and
// returns: no exception, no waiting, and FAlive stays true. The window is lost in two ways, closed
// by a living process and gone with a killed one.
TEST_F(ShMemConnectionTest, APartnerWhoseWindowIsGoneGetsNothingAndNoError) {
  for (const char* How : {"closewnd", "kill"}) {
    SCOPED_TRACE(How);
    // The "closewnd" round has already taken the window from the fixture's partner, so this round
    // needs its own.
    if (std::string(How) == "kill") {
      // A partner that died: a fresh pair, ended as a crash ends it.
      TTestOwner Other(ffModeClient);
      TPartner Dying;
      auto* C = new TffShMemConnection(&Other, Other.NotifyWnd(), 0, ffModeClient);
      auto Answer = Words(Dying.Ask("accept " + std::to_string(Other.NotifyWnd())));
      ASSERT_EQ(Answer.size(), 2u);
      ASSERT_NE(std::stoul(Answer[1]), 0u);
      C->SetPartnerWnd(static_cast<HWND>(std::stoul(Answer[1])));
      Other.Register(C);
      // Kill also waits for the process to end, so the Send below cannot meet a partner that is
      // still dying.
      Dying.Kill();
      auto P = MakePacket(5, 100);
      EXPECT_NO_THROW(C->Send(P.data(), 100));
      EXPECT_EQ(LengthWord(C->FOutSlot), 0u);
      EXPECT_TRUE(C->FAlive);
      EXPECT_EQ(Other.PumpCount, 0);
    } else {
      ASSERT_EQ(Partner.Ask("closewnd"), "CLOSED");
      auto P = MakePacket(5, 100);
      EXPECT_NO_THROW(Send(P));
      // If the first Send had left its packet behind, this one would have to wait and PumpCount
      // would rise.
      EXPECT_NO_THROW(Send(P));
      EXPECT_EQ(LengthWord(Conn->FOutSlot), 0u);
      EXPECT_TRUE(Conn->FAlive);
      EXPECT_EQ(Client.PumpCount, 0);
    }
  }
}

// The partner answers "gone" with the number of goodbyes it received, followed by the window each
// came from.
TEST_F(ShMemConnectionTest, DestroyingTheConnectionSaysGoodbyeToThePartner) {
  Client.DisposeConnection(ID);
  EXPECT_EQ(Partner.Ask("gone 300"), "GONE 1 " + std::to_string(Client.NotifyWnd()));
}

// The goodbye arrives as a message, so the client has to be pumped before it can react. It then
// drops its side, reports the drop once and sends a single goodbye of its own.
TEST_F(ShMemConnectionTest, ThePartnersGoodbyeDropsThisSideWhichSaysGoodbyeOnce) {
  std::vector<TffConnID> Dropped;
  Client.OnConnectionDropped = [&](TffBaseCommsProtocol*, TffConnID C) { Dropped.push_back(C); };
  ASSERT_EQ(Partner.Ask("drop"), "DROPPED");
  PumpUntil(Client, [&] { return !Client.GoneFrom.empty(); });
  EXPECT_EQ(Client.GoneFrom, std::vector<HWND>{ServerWnd});
  EXPECT_EQ(Dropped, std::vector<TffConnID>{ID});
  EXPECT_FALSE(Listed());
  EXPECT_EQ(Partner.Ask("gone 200"), "GONE 1 " + std::to_string(Client.NotifyWnd()));
}

TEST_F(ShMemConnectionTest, APartnerThatDidNotTakeThePacketIsGivenUp) {
  auto P = MakePacket(6, 10);
  Send(P);
  // What a wait that ran out with the slot still full leaves behind.
  Conn->FAlive = false;
  try {
    Send(P);
    ADD_FAILURE() << "no exception";
  } catch (const EffCommsException& E) {
    EXPECT_EQ(E.Message(), "Shared Mem Protocol - partner not responding");
    EXPECT_EQ(E.ErrorCode(), 0);
  }
  EXPECT_EQ(Client.DropRequests, std::vector<TffConnID>{ID});
  EXPECT_FALSE(Listed());
  const std::string Me = std::to_string(Client.NotifyWnd());
  // The partner counts two goodbyes from the same window here, against one in an ordinary drop.
  EXPECT_EQ(Partner.Ask("gone 300"), "GONE 2 " + Me + " " + Me);
}

// The partner leaves the first packet in its slot, so the second Send has to wait. "firstsig"
// measures how long it takes until the drained event is signalled again, and answers with the
// milliseconds.
TEST_F(ShMemConnectionTest, AWaitingSendSignalsTheEventsAgainAfterAThousandTicks) {
  Send(MakePacket(13, 10));
  // The partner has drained the event and started its clock before this side waits.
  ASSERT_EQ(Partner.Ask("firstsig 20000"), "ARMED");
  Send(MakePacket(14, 10));
  auto Answer = Words(Partner.ReadLine());
  ASSERT_EQ(Answer.size(), 2u);
  ASSERT_EQ(Answer[0], "SIGNAL");
  // A thousand passes in which the tick count moved: at least about a second.
  long long Ms = std::stoll(Answer[1]);
  // Somewhat under a second, because the two processes start counting at slightly different
  // moments.
  EXPECT_GE(Ms, 900);
  EXPECT_NE(Ms, -1);
}

// The partner's goodbye is handled by the pumping inside Send, so the connection is dropped while
// its own Send is still running. Send must then return without an exception. The checks afterwards
// use Client and not Conn.
TEST_F(ShMemConnectionTest, ADropWhileTheSendWaitsEndsTheWaitAndThenTheConnection) {
  Send(MakePacket(7, 10));
  // The partner never takes the packet; it leaves instead, while this side waits.
  Partner.Write("delaydrop 200");
  EXPECT_NO_THROW(Send(MakePacket(8, 10)));
  EXPECT_FALSE(Listed());
  EXPECT_EQ(Client.GoneFrom, std::vector<HWND>{ServerWnd});
  EXPECT_EQ(Partner.ReadLine(), "DROPPED");
}

TEST_F(ShMemConnectionTest, AKeepAliveWhileTheSendWaitsIsDropped) {
  auto P1 = MakePacket(9, 40), P2 = MakePacket(10, 50);
  Send(P1);
  // A keep-alive falls due half an interval after the connection began. The partner was
  // heard from just now, so however long the start took, the silence check stays clear.
  Client.SetKeepAliveInterval(1000);
  Conn->MessageReceived();
  // The tick moves when the wait tries a keep-alive, which is how the callback below notices it.
  DWORD KeepAliveBefore = Conn->LastKeepAliveTick();
  // The partner takes the first packet only once the wait has tried its keep-alive (or,
  // should none come, after a while, so that the test fails instead of hanging).
  bool Told = false;
  auto GiveUp = Clock::now() + std::chrono::seconds(10);
  Client.OnIdle = [&](TffBaseCommsProtocol*) {
    // Returns while nothing has happened yet: the command was not sent, the tick is unchanged and
    // the ten seconds are not over.
    if (Told || (Conn->LastKeepAliveTick() == KeepAliveBefore && Clock::now() < GiveUp)) return;
    // Set before the write so that the command goes out once; a second "read" would take P2 as
    // well and add a second answer.
    Told = true;
    Partner.Write("read 1 10000");
  };
  // Gives the client's window a message every 20 ms, so the wait has something to pump while the
  // partner is silent.
  SetTimer(Client.NotifyWnd(), 1, 20, nullptr);
  Send(P2);
  KillTimer(Client.NotifyWnd(), 1);
  // The callback refers to locals of this test, so it must not outlive them.
  Client.OnIdle = nullptr;
  EXPECT_NE(Conn->LastKeepAliveTick(), KeepAliveBefore);
  EXPECT_TRUE(Listed());
  EXPECT_EQ(Partner.ReadLine(), ExpectedRead({P1}));
  // Only the second packet followed: the keep-alives of the wait were not sent.
  EXPECT_EQ(LengthWord(Conn->FOutSlot), 50u);
  EXPECT_EQ(PartnerRead(), ExpectedRead({P1, P2}));
}

// A length from the other process is checked before it is used. 1 and 65532 are the ends of the
// valid range; 0 and 65533 lie just outside it, and 0x80000000 and 0xFFFFFFFF would be negative as
// signed numbers. Valid or not, the slot is cleared and the connection is kept.
TEST_F(ShMemConnectionTest, FaultyLengthsFromTheWriterAreDroppedAndTheSlotCleared) {
  struct TCase {
    std::uint32_t Word;
    bool HandedOn;
  } Cases[] = {
      {1, true},      {65532, true},       {0, false},          {65533, false},
      {65536, false}, {0x7FFFFFFF, false}, {0x80000000, false}, {0xFFFFFFFF, false},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Word);
    std::size_t Before = Client.Packets.size();
    int ReadyBefore = Client.DataReadyCount;
    ASSERT_EQ(Partner.Ask("write " + std::to_string(C.Word)), "WROTE");
    // Waits for the data-ready count and not for a packet, since a refused length never delivers
    // one.
    PumpUntil(Client, [&] { return Client.DataReadyCount > ReadyBefore; });
    ASSERT_EQ(Client.DataReadyCount, ReadyBefore + 1);
    EXPECT_EQ(Client.Packets.size(), Before + (C.HandedOn ? 1 : 0));
    if (C.HandedOn) {
      EXPECT_EQ(Client.Packets.back().size(), C.Word);
    }
    EXPECT_EQ(LengthWord(Conn->FInSlot), 0u);
    EXPECT_EQ(Partner.Ask("slot"), "SLOT 0");
    EXPECT_TRUE(Listed());
  }
  // The connection still carries packets afterwards.
  ASSERT_EQ(Partner.Ask("send 20 12"), "SENT");
  // Three packets: the two valid lengths of the table and this one.
  PumpUntil(Client, [&] { return Client.Packets.size() == 3; });
  EXPECT_EQ(Client.Packets.back(), MakePacket(12, 20));
}

// The slot is cleared only after the packet was handed on, so an exception from the handler leaves
// the length word at 10. The partner sees the slot as still occupied, and the connection survives.
TEST_F(ShMemConnectionTest, AFailingReceiveStepLeavesThePacketInTheSlot) {
  Client.OnPacketReceived = [](TffBaseCommsProtocol*, TffConnID, void*, int) {
    throw EffCommsException("engine refused the packet");
  };
  ASSERT_EQ(Partner.Ask("send 10 15"), "SENT");
  PumpUntil(Client, [&] { return Client.DataReadyCount == 1; });
  ASSERT_EQ(Client.DataReadyCount, 1);
  EXPECT_EQ(LengthWord(Conn->FInSlot), 10u);
  EXPECT_EQ(Partner.Ask("slot"), "SLOT 10");
  EXPECT_TRUE(Listed());
}

// A server side needs the objects its client created, so a missing block, a missing event or a
// block that is too small each make the constructor raise. A client side fails when a smaller
// block already has its name.
TEST(ShMemConnectionCreate, ObjectsThatCannotBeHadRaiseAndAKnownPartnerHearsTheGoodbye) {
  struct TCase {
    const char* What;
    BYTE Mode;
    int ExistingBlockSize;  // 0: no block under the connection's name
    const char* Message;
  } Cases[] = {
      {"server, client created nothing", ffModeServer, 0, "Shared Memory Create Failed"},
      {"server, block without events", ffModeServer, ShMemBlockSize, "Event Create Failed"},
      {"server, block too small", ffModeServer, 4096, "Shared Memory Create Failed"},
      {"client, name taken by a smaller block", ffModeClient, 4096, "Shared Memory Create Failed"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    TTestOwner Own(C.Mode), Peer(ffModeClient);
    // The names come from the client's window on both sides: that is Peer's window when a server
    // is tested, and Own's when a client is.
    const HWND ClientWnd = C.Mode == ffModeServer ? Peer.NotifyWnd() : Own.NotifyWnd();
    // Lives until the end of the round, so the name is still taken when the constructor runs.
    std::unique_ptr<TSharedMem> Existing;
    if (C.ExistingBlockSize)
      Existing = std::make_unique<TSharedMem>(ShMemObjectName('M', ClientWnd), C.ExistingBlockSize, true);
    const HWND Partner = C.Mode == ffModeServer ? Peer.NotifyWnd() : 0;
    try {
      TffShMemConnection Conn(&Own, Own.NotifyWnd(), Partner, C.Mode);
      ADD_FAILURE() << "no exception";
    } catch (const EffCommsException& E) {
      EXPECT_EQ(E.Message(), C.Message);
      EXPECT_EQ(E.ErrorCode(), 0);
    }
    // Only a server side knows its partner and tells it.
    PumpUntil(
        Peer, [&] { return !Peer.GoneFrom.empty(); }, C.Mode == ffModeServer ? 5000 : 100);
    // A server case stops pumping as soon as the goodbye arrives. A client case expects none, so
    // it has pumped for its full 100 ms before the list is checked.
    if (C.Mode == ffModeServer)
      EXPECT_EQ(Peer.GoneFrom, std::vector<HWND>{Own.NotifyWnd()});
    else
      EXPECT_TRUE(Peer.GoneFrom.empty());
  }
}

// Registered messages have numbers from 0xC000 up, assigned by name. The two processes understand
// each other only if the same name gives both the same number.
TEST(ShMemMessages, TwoProcessesAgreeOnTheRegisteredNumbers) {
  UINT Connect = RegisterWindowMessageA(ShMemConnectMsgName);
  UINT Discover = RegisterWindowMessageA(ShMemDiscoverMsgName);
  EXPECT_GE(Connect, 0xC000u);
  EXPECT_GE(Discover, 0xC000u);
  EXPECT_NE(Connect, Discover);
  TPartner Partner;
  EXPECT_EQ(Partner.Ask("msgs"), "MSGS " + std::to_string(Connect) + " " + std::to_string(Discover));
}

}  // namespace
