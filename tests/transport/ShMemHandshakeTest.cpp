// Discovery and the connect handshake between a client protocol object in this process
// and the pack's server program in others.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>

#include "ProtocolSupport.h"
#include "pack/ClientEngine.h"
#include "pack/CommsException.h"
#include "win/Windows.h"

namespace {

using Clock = std::chrono::steady_clock;

// Every message of this thread, for windows that no protocol pumps.
void DispatchAll() {
  // A window handle of 0 takes messages for any window of this thread. The watch window counts a
  // queued broadcast only when it is dispatched here.
  MSG Msg;
  while (PeekMessageA(&Msg, 0, 0, 0, PM_REMOVE)) DispatchMessageA(&Msg);
}

class ShMemHandshakeTest : public testing::Test {
protected:
  // LastServerWnd outlives the client objects. A window left over from another test would be asked
  // first and change the number of broadcasts.
  void SetUp() override { LastServerWnd = 0; }
  void TearDown() override { LastServerWnd = 0; }

  // Connects through a fresh client object; its identifier, 0 when no server accepted.
  TffConnID Call(TffShMemProtocol& Client) {
    // Any value but 0 would do, so that a 0 afterwards must have been written by CallServer.
    TffConnID ID = 12345;
    Client.CallServer("", ID);
    return ID;
  }
};

TEST_F(ShMemHandshakeTest, DiscoveryFindsTheServerAndConnects) {
  TServerProcess Server = StartServer();
  ASSERT_NE(Server.Wnd, 0u);
  TffShMemProtocol Client("client", ffModeClient);
  TffConnID ID = Call(Client);
  ASSERT_NE(ID, 0u);
  EXPECT_EQ(LastServerWnd, Server.Wnd);
  EXPECT_EQ(Client.FoundServerWnd(), Server.Wnd);
  EXPECT_EQ(Client.ConnectionCount(), 1);
  // Each connection adds one handle to wait on, and the drop below has to take it away again.
  EXPECT_EQ(Client.WaitHandleCount(), 1);
  // The server accepted within the connect request.
  EXPECT_TRUE(ServerSays(Server, "client # connected (1 connected)"));
  Client.DropConnection(ID);
  EXPECT_EQ(Client.WaitHandleCount(), 0);
  EXPECT_TRUE(ServerSays(Server, "client # left (0 connected)"));
}

// The first client finds the server by a broadcast and leaves its window in LastServerWnd. The
// second goes straight to that window, so the watch window still counts one broadcast.
TEST_F(ShMemHandshakeTest, ACachedServerIsAskedFirstWithoutABroadcast) {
  TServerProcess Server = StartServer();
  TWatchWindow Watch;
  TffShMemProtocol First("client", ffModeClient);
  ASSERT_NE(Call(First), 0u);
  DispatchAll();
  EXPECT_EQ(Watch.Broadcasts, 1);
  ASSERT_EQ(LastServerWnd, Server.Wnd);

  TffShMemProtocol Second("client", ffModeClient);
  ASSERT_NE(Call(Second), 0u);
  DispatchAll();
  EXPECT_EQ(Watch.Broadcasts, 1);
  EXPECT_EQ(Second.FoundServerWnd(), 0u);  // no discovery ran
  EXPECT_EQ(LastServerWnd, Server.Wnd);
}

// The three cached windows fail in different ways, but each must cost exactly one discovery and
// end with the live server in the cache.
TEST_F(ShMemHandshakeTest, ACachedWindowThatDoesNotAcceptLeadsToADiscovery) {
  TServerProcess Server = StartServer();
  TServerProcess Gone = StartServer();
  const HWND GoneWnd = Gone.Wnd;
  // Killed only after it reported its window, so the number really belonged to a server once.
  Gone.Process->Kill();
  TffShMemProtocol OtherClient("other", ffModeClient);
  TWatchWindow Watch;
  struct TCase {
    const char* What;
    HWND Cached;
  } Cases[] = {
      {"a server window that no longer exists", GoneWnd},
      {"a client's window", OtherClient.NotifyWnd()},
      {"a window of another program", Watch.Wnd()},
  };
  int Broadcasts = 0;
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    // Set anew in each round, because the round before stored the live server's window.
    LastServerWnd = C.Cached;
    TffShMemProtocol Client("client", ffModeClient);
    ASSERT_NE(Call(Client), 0u);
    DispatchAll();
    EXPECT_EQ(Watch.Broadcasts, ++Broadcasts);
    EXPECT_EQ(LastServerWnd, Server.Wnd);
  }
}

// Stopping one server decides which reply comes first, so the result does not depend on timing.
TEST_F(ShMemHandshakeTest, OfTwoServersTheFirstReplyWinsAndOnlyItIsAsked) {
  TServerProcess Early = StartServer();
  TServerProcess Late = StartServer();
  // The late one answers the broadcast only once it runs again, after the connect.
  Late.Process->Signal(SIGSTOP);
  TffShMemProtocol Client("client", ffModeClient);
  TffConnID ID = Call(Client);
  ASSERT_NE(ID, 0u);
  EXPECT_EQ(Client.FoundServerWnd(), Early.Wnd);
  EXPECT_EQ(LastServerWnd, Early.Wnd);
  Late.Process->Signal(SIGCONT);
  EXPECT_TRUE(ServerSays(Early, "client # connected (1 connected)"));
  // Its late reply changes nothing, and it never hears a connect request.
  PumpUntil(
      Client, [] { return false; }, 300);
  EXPECT_EQ(Client.FoundServerWnd(), Early.Wnd);
  EXPECT_EQ(Client.ConnectionCount(), 1);
  // An accepted client would make the server print a line; silence for 500 ms shows that it was
  // not asked.
  EXPECT_EQ(Late.Line(500), "");
}

TEST_F(ShMemHandshakeTest, WithoutAServerTheConnectEndsAfterTheReplyTimeWithNothingLeft) {
  TffShMemProtocol Client("client", ffModeClient);
  LastServerWnd = 0;
  auto Start = Clock::now();
  TffConnID ID = Call(Client);
  auto Took = Clock::now() - Start;
  EXPECT_EQ(ID, 0u);
  // 100 ms of tolerance for clocks that do not tick together.
  EXPECT_GE(Took, std::chrono::milliseconds(ShMemReplyTimeout - 100));
  EXPECT_EQ(LastServerWnd, 0u);
  EXPECT_EQ(Client.ConnectionCount(), 0);
  EXPECT_EQ(Client.WaitHandleCount(), 0);
  // The connect must leave no block or event behind. front() is evaluated only when the check
  // fails, and then the list has an entry.
  EXPECT_TRUE(StationObjects().empty()) << StationObjects().front();
}

// At protocol level a missing server is just an identifier of 0; the engine turns that into an
// exception and stays unconnected.
TEST_F(ShMemHandshakeTest, TheClientEngineReportsNoServerAsError11278) {
  TffClientCommsEngine Engine(TffShMemProtocol::ClassRef());
  try {
    Engine.Connect();
    ADD_FAILURE() << "no exception";
  } catch (const EffCommsException& E) {
    EXPECT_EQ(E.ErrorCode(), ffErrCannotConnect);
    EXPECT_EQ(E.Message(), "Cannot locate or connect to network server.");
  }
  EXPECT_FALSE(Engine.Connected());
}

// The exception comes before anything is created or assigned, so ID keeps its 7.
TEST_F(ShMemHandshakeTest, AServerCannotCallAndCreatesNothing) {
  TffShMemProtocol Server("server", ffModeServer);
  TffConnID ID = 7;
  try {
    Server.CallServer("", ID);
    ADD_FAILURE() << "no exception";
  } catch (const EffCommsException& E) {
    EXPECT_EQ(E.ErrorCode(), 129);
    EXPECT_EQ(E.Message(), "Servers cannot issue call requests, they only listen");
  }
  EXPECT_EQ(ID, 7u);
  EXPECT_TRUE(StationObjects().empty());
}

// A nonzero return means the window procedure did answer. The 0 in Answer, which started as 99, is
// then a real refusal and not a timeout.
TEST_F(ShMemHandshakeTest, AConnectRequestToAClientWindowIsAnswered0) {
  TffShMemProtocol Client("client", ffModeClient);
  TffShMemProtocol Other("other", ffModeClient);
  DWORD_PTR Answer = 99;
  ASSERT_NE(SendMessageTimeoutA(Client.NotifyWnd(), Client.ConnectMsg(), 0, Other.NotifyWnd(), SMTO_BLOCK, 1000,
                                &Answer),
            0);
  EXPECT_EQ(Answer, 0u);
  EXPECT_EQ(Client.ConnectionCount(), 0);
}

TEST_F(ShMemHandshakeTest, ADiscoveryWithAnotherParameterIsNotAnswered) {
  TffShMemProtocol Server("server", ffModeServer);
  TffShMemProtocol Client("client", ffModeClient);
  // The client is not pumped in this test, so a reply would stay in its queue for the peek below
  // to find. The second broadcast differs only in its parameter and does get a reply, which shows
  // that the silence after the first was due to the wrong value.
  PostMessageA(HWND_BROADCAST, Client.DiscoverMsg(), Client.NotifyWnd(), ReplyMagic + 1);
  PumpUntil(
      Server, [] { return false; }, 50);
  MSG Msg;
  EXPECT_FALSE(PeekMessageA(&Msg, Client.NotifyWnd(), ServerReplyMsg, ServerReplyMsg, PM_NOREMOVE));
  PostMessageA(HWND_BROADCAST, Client.DiscoverMsg(), Client.NotifyWnd(), ReplyMagic);
  PumpUntil(
      Server, [] { return false; }, 50);
  ASSERT_TRUE(PeekMessageA(&Msg, Client.NotifyWnd(), ServerReplyMsg, ServerReplyMsg, PM_NOREMOVE));
  // The reply names the server's window in wParam, which is how a client learns whom to ask.
  EXPECT_EQ(Msg.wParam, Server.NotifyWnd());
  EXPECT_EQ(Msg.lParam, ReplyMagic);
}

}  // namespace
