// The protocol object's registry, goodbyes and drops, against the tests' partner program,
// which takes a packet only when told to.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ProtocolSupport.h"
#include "TestOwner.h"
#include "pack/CommsEngine.h"
#include "pack/CommsException.h"
#include "transport/ShMemSlot.h"
#include "win/Windows.h"

namespace {

std::vector<HANDLE> Handles(const TffShMemProtocol& P) {
  std::vector<HANDLE> H;
  for (int I = 0; I < ShMemMaxConnections; ++I) H.push_back(P.WaitHandle(I));
  return H;
}

// A client connection of its own made for a window that does not exist: the registry
// only needs the connection's events.
TffShMemConnection* Unpartnered(TffShMemProtocol& P, HWND Own) {
  return new TffShMemConnection(&P, Own, 0, ffModeClient);
}

TEST(ShMemRegistry, ThreeThousandRegistrationsAndNoMore) {
  TffShMemProtocol Client("client", ffModeClient);
  std::vector<HANDLE> Registered;
  for (int I = 0; I < ShMemMaxConnections; ++I) {
    TffShMemConnection* C = Unpartnered(Client, 0x60000000u + static_cast<HWND>(I));
    Client.RegisterConnection(C);
    Registered.push_back(C->FClientEvent->FHandle);
  }
  EXPECT_EQ(Client.WaitHandleCount(), ShMemMaxConnections);
  std::unique_ptr<TffShMemConnection> Extra(Unpartnered(Client, 0x6FFFFFFFu));
  try {
    Client.RegisterConnection(Extra.get());
    ADD_FAILURE() << "no exception";
  } catch (const EffCommsException& E) {
    EXPECT_EQ(E.Message(), "Shared Mem Protocol - too many connections");
    EXPECT_EQ(E.ErrorCode(), 0);
  }
  EXPECT_EQ(Client.WaitHandleCount(), ShMemMaxConnections);
  EXPECT_EQ(Client.ConnectionCount(), ShMemMaxConnections);
  EXPECT_EQ(Handles(Client), Registered);
  // With more handles than one wait takes, the pump still returns, and still waits rather
  // than spins.
  auto Start = std::chrono::steady_clock::now();
  for (int I = 0; I < 20; ++I) Client.PumpMessages();
  EXPECT_GE(std::chrono::steady_clock::now() - Start, std::chrono::milliseconds(15));
}

TEST(ShMemRegistry, DroppingTheSecondOfThreeKeepsTheOthersInOrder) {
  TffShMemProtocol Server("server", ffModeServer);
  TffShMemProtocol Helper("helper", ffModeClient);
  std::vector<TffConnID> Dropped;
  Server.OnConnectionDropped = [&](TffBaseCommsProtocol*, TffConnID ID) { Dropped.push_back(ID); };
  // Each server connection opens the objects a client made for its window.
  std::vector<std::unique_ptr<TffShMemConnection>> ClientSides;
  std::vector<TffShMemConnection*> Conns;
  for (HWND W : {0x61000001u, 0x61000002u, 0x61000003u}) {
    ClientSides.push_back(std::unique_ptr<TffShMemConnection>(Unpartnered(Helper, W)));
    Conns.push_back(new TffShMemConnection(&Server, Server.NotifyWnd(), W, ffModeServer));
    Server.RegisterConnection(Conns.back());
  }
  const HANDLE First = Conns[0]->FServerEvent->FHandle, Third = Conns[2]->FServerEvent->FHandle;
  const TffConnID Second = Conns[1]->ConnectionID();
  Server.DropConnection(Second);
  EXPECT_EQ(Dropped, std::vector<TffConnID>{Second});
  EXPECT_EQ(Server.WaitHandleCount(), 2);
  EXPECT_EQ(Server.WaitHandle(0), First);
  EXPECT_EQ(Server.WaitHandle(1), Third);
  EXPECT_EQ(Server.WaitHandle(2), 0u);
  // A second drop of the same identifier does nothing.
  Server.DropConnection(Second);
  EXPECT_EQ(Dropped.size(), 1u);
  EXPECT_EQ(Server.WaitHandleCount(), 2);
}

// This process is a client protocol object; the partner program is its server.
class ShMemGoodbyeTest : public testing::Test {
protected:
  void SetUp() override {
    Client.OnConnectionDropped = [&](TffBaseCommsProtocol*, TffConnID ID) { Dropped.push_back(ID); };
    Conn = new TffShMemConnection(&Client, Client.NotifyWnd(), 0, ffModeClient);
    std::istringstream Answer(Partner.Ask("accept " + std::to_string(Client.NotifyWnd())));
    std::string Ok;
    Answer >> Ok >> ServerWnd;
    ASSERT_EQ(Ok, "OK");
    Conn->SetPartnerWnd(ServerWnd);
    Client.RegisterConnection(Conn);
    ID = Conn->ConnectionID();
    // The test's own view of the block, to see the slots after the connection is gone.
    Block = std::make_unique<TSharedMem>(ShMemObjectName('M', Client.NotifyWnd()), ShMemBlockSize, false);
    ASSERT_NE(Block->FMemory, nullptr);
  }
  std::uint32_t ClientSlotLength() {
    return ShMemLoadLength(static_cast<std::uint8_t*>(Block->FMemory) + ShMemClientSlot);
  }
  void Send(std::uint32_t Seed, std::size_t Len) {
    auto P = MakePacket(Seed, Len);
    Client.SendPacket(ID, P.data(), static_cast<int>(P.size()));
  }

  TffShMemProtocol Client{"client", ffModeClient};
  TPartner Partner;
  TffShMemConnection* Conn = nullptr;
  HWND ServerWnd = 0;
  TffConnID ID = 0;
  std::vector<TffConnID> Dropped;
  std::unique_ptr<TSharedMem> Block;
};

TEST_F(ShMemGoodbyeTest, AGoodbyeDropsOnceDiscardsTheUntakenPacketAndIsNotAnswered) {
  Send(1, 100);
  ASSERT_EQ(ClientSlotLength(), 100u);
  ASSERT_EQ(Partner.Ask("drop"), "DROPPED");
  ASSERT_TRUE(PumpUntil(Client, [&] { return !Dropped.empty(); }));
  PumpUntil(
      Client, [] { return false; }, 100);
  EXPECT_EQ(Dropped, std::vector<TffConnID>{ID});
  EXPECT_EQ(ClientSlotLength(), 0u);
  EXPECT_EQ(Client.ConnectionCount(), 0);
  EXPECT_EQ(Client.WaitHandleCount(), 0);
  // The partner, which dropped its side first, hears nothing back.
  EXPECT_EQ(Partner.Ask("gone 300"), "GONE 0");
}

TEST_F(ShMemGoodbyeTest, AGoodbyeWhileASendWaitsIsHeldUntilTheWaitReturns) {
  Send(2, 10);
  // The partner never takes the packet; it leaves while this side waits to send again.
  Partner.Write("delaydrop 200");
  Send(3, 10);
  EXPECT_EQ(Dropped, std::vector<TffConnID>{ID});
  EXPECT_EQ(Client.ConnectionCount(), 0);
  EXPECT_EQ(Client.WaitHandleCount(), 0);
  EXPECT_EQ(Partner.ReadLine(), "DROPPED");
  // Later sends on the identifier are ignored.
  EXPECT_NO_THROW(Send(4, 10));
}

TEST_F(ShMemGoodbyeTest, AGoodbyeFromAWindowWithoutAConnectionIsIgnored) {
  TWatchWindow Stranger;
  PostMessageA(Client.NotifyWnd(), PartnerGoneMsg, Stranger.Wnd(), 0);
  PostMessageA(Client.NotifyWnd(), DataReadyMsg, Stranger.Wnd(), 0);
  PumpUntil(
      Client, [] { return false; }, 50);
  EXPECT_TRUE(Dropped.empty());
  EXPECT_EQ(Client.ConnectionCount(), 1);
}

TEST(ShMemCommsEngine, OpensTheSharedMemoryTransportAndRefusesKindsNotBuilt) {
  TffCommsEngine Engine;
  EXPECT_EQ(Engine.Protocol(), ptSingleUser);
  for (TffProtocolType Kind : {ptSingleUser, ptTCPIP, ptIPXSPX, ptNetBIOS, ptRegistry}) {
    Engine.SetProtocol(Kind);
    try {
      Engine.Open();
      ADD_FAILURE() << "opened " << ffProtocolTypeName(Kind);
    } catch (const EffCommsException& E) {
      EXPECT_EQ(E.ErrorCode(), ffErrProtocolNotAvailable);
      EXPECT_EQ(E.Message(),
                "The protocol is not available in this build. (" + std::string(ffProtocolTypeName(Kind)) + ")");
    }
    EXPECT_FALSE(Engine.Active());
  }
  Engine.SetProtocol(ptSharedMem);
  Engine.Open();
  auto* Transport = dynamic_cast<TffShMemProtocol*>(&Engine.Client().Protocol());
  ASSERT_NE(Transport, nullptr);
  EXPECT_EQ(Transport->Mode(), ffModeClient);
  EXPECT_EQ(Transport->MaxPacketSize(), 65532);
  EXPECT_FALSE(Transport->NeedsPartAcks());
  EXPECT_NE(Transport->NotifyWnd(), 0u);
}

}  // namespace
