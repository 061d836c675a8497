// The pack's engines and programs over the shared-memory transport, with real processes:
// many clients, long requests, faulty and dying partners, blocks cut short, and accounts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ProtocolSupport.h"
#include "TestOwner.h"
#include "pack/ClientEngine.h"
#include "pack/CommsException.h"
#include "win/Windows.h"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::uint8_t> Bytes(const std::string& S) { return {S.begin(), S.end()}; }

// A program run under the account Uid (and its group of the same number).
TPartnerStart AsAccount(uid_t Uid, std::vector<std::string> Env) {
  TPartnerStart S;
  S.SwitchAccount = true;
  S.Uid = Uid;
  S.Gid = Uid;
  S.Env = std::move(Env);
  return S;
}

// The server tells of a client's end before it closes the client's objects: they vanish
// a moment later.
testing::AssertionResult NoObjectsLeft() {
  auto End = Clock::now() + std::chrono::seconds(10);
  // Polls every 10 ms for at most 10 seconds, so a pass returns as soon as the last object is gone
  // and only a real leftover costs the full wait. The failure text names one object still there.
  while (!StationObjects().empty()) {
    if (Clock::now() >= End) return testing::AssertionFailure() << StationObjects().front() << " is left";
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return testing::AssertionSuccess();
}

// Empties this thread's message queue and returns at once when nothing is waiting. A caller that
// expects a message must therefore call it in a loop with its own deadline.
void DispatchAll() {
  MSG Msg;
  while (PeekMessageA(&Msg, 0, 0, 0, PM_REMOVE)) DispatchMessageA(&Msg);
}

// Gives each test a server process of its own, so the client counts in the server's output lines
// start from zero. A test that needs other server options replaces Server itself. When the server
// does not come up, the fatal assertion in SetUp keeps the test body from running.
class PackEngineTest : public testing::Test {
protected:
  void SetUp() override {
    LastServerWnd = 0;
    Server = StartServer();
    ASSERT_NE(Server.Wnd, 0u) << Server.Process->Errors();
  }
  void TearDown() override { LastServerWnd = 0; }
  TServerProcess Server;
};

// All request files are written first, then all clients are started before the first is waited
// for, so that they run side by side. Replies go to one file per client and are compared line by
// line, in order, after that client has ended.
TEST_F(PackEngineTest, FiftyClientsOfAThousandRequestsEachGetEveryReply) {
  constexpr int Clients = 50, Requests = 1000;
  const std::string Dir = TestStationDir() + "/../requests";
  std::filesystem::create_directories(Dir);
  std::vector<std::vector<std::string>> Sent(Clients);
  std::vector<std::unique_ptr<TPartner>> Keep;
  for (int C = 0; C < Clients; ++C) {
    std::ofstream Out(Dir + "/" + std::to_string(C));
    for (int R = 0; R < Requests; ++R) {
      // Requests of different lengths, some longer than one packet.
      std::string Line = "client " + std::to_string(C) + " request " + std::to_string(R) + " ";
      // Requests 7, 257, 507 and 757 of each client get 70000 filler characters, the others 0 to
      // 96; request 100, for example, gets 3. The filler letter moves with client and request:
      // client 3, request 25 gives 28 % 26 = 2, a 'c'.
      Line.append(R % 250 == 7 ? 70000 : static_cast<std::size_t>(R % 97), static_cast<char>('a' + (C + R) % 26));
      Out << Line << '\n';
      Sent[C].push_back(Line);
    }
  }
  for (int C = 0; C < Clients; ++C) {
    TPartnerStart Options;
    Options.OutputFile = Dir + "/" + std::to_string(C) + ".out";
    StartClient(Keep, {"-f", Dir + "/" + std::to_string(C)}, Options);
  }
  for (int C = 0; C < Clients; ++C) {
    SCOPED_TRACE("client " + std::to_string(C));
    EXPECT_EQ(Keep[C]->Wait(), 0) << Keep[C]->Errors();
    std::ifstream Replies(Dir + "/" + std::to_string(C) + ".out");
    int Wrong = 0, Count = 0;
    // The bound is tested before Sent is indexed, so a surplus reply counts as wrong instead of
    // reading past the end. Missing replies do not raise Wrong; the check of Count finds those.
    for (std::string Line; std::getline(Replies, Line); ++Count)
      Wrong += Count >= Requests || Line != Sent[C][Count];
    EXPECT_EQ(Count, Requests);
    EXPECT_EQ(Wrong, 0);
  }
  int Connected = 0, Left = 0;
  std::string Last;
  // Connect and leave lines of different clients may be interleaved, so they are counted, not
  // expected in a fixed order. The loop ends on the fiftieth leave line, which Last then holds; an
  // empty line means the server had nothing more to say.
  while (Left < Clients) {
    Last = Server.Line();
    ASSERT_FALSE(Last.empty()) << "after " << Connected << " connected, " << Left << " left";
    Connected += Last.find(" connected (") != std::string::npos;
    Left += Last.find(" left (") != std::string::npos;
  }
  EXPECT_EQ(Connected, Clients);
  EXPECT_TRUE(Last.ends_with("(0 connected)")) << Last;
  EXPECT_TRUE(NoObjectsLeft());
}

TEST_F(PackEngineTest, RequestsOfEverySizeComeBackWhole) {
  TffClientCommsEngine Client(TffShMemProtocol::ClassRef());
  Client.Connect();
  // Room is what one packet can carry beside the part header. The lengths sit around that edge:
  // Room just fits, Room + 1 is the first that does not, and 3 * Room + 17 fills three packets and
  // leaves a short rest.
  constexpr int Room = ShMemMaxPacket - ffPartHeaderSize;
  for (std::size_t Len : {std::size_t{0}, std::size_t{1}, std::size_t{Room}, std::size_t{Room + 1},
                          std::size_t{ShMemMaxPacket}, std::size_t{3 * Room + 17}, std::size_t{1} << 20}) {
    SCOPED_TRACE(Len);
    auto Data = MakePacket(static_cast<std::uint32_t>(Len), Len);
    EXPECT_EQ(Client.Request(Data), Data);
  }
  // One byte over the limit, the smallest request that has to be refused.
  std::vector<std::uint8_t> Huge(ffMaxMessageSize + 1, 1);
  try {
    Client.Request(Huge);
    ADD_FAILURE() << "no exception";
  } catch (const EffCommsException& E) {
    EXPECT_EQ(E.ErrorCode(), ffErrRequestTooLarge);
  }
  // Nothing of it went out: the connection goes on.
  EXPECT_EQ(Client.Request(Bytes("after")), Bytes("after"));
}

TEST_F(PackEngineTest, AClientSendingFaultyPartsIsDroppedAndTheServerGoesOn) {
  // Builds one packet by hand: a header with the given claims, then DataLen bytes of filler. Total
  // and Offset are not checked against DataLen, so a header can contradict its packet. The message
  // number is always 1, which is the number the expected text for the wrong offset names.
  auto Part = [](std::uint32_t Kind, std::uint32_t Total, std::uint32_t Offset, std::size_t DataLen,
                 std::uint32_t Signature = ffPartSignature) {
    TffPartHeader H;
    H.Signature = Signature;
    H.Kind = Kind;
    H.Number = 1;
    H.Total = Total;
    H.Offset = Offset;
    std::vector<std::uint8_t> P(ffPartHeaderSize + DataLen, 0x41);
    std::memcpy(P.data(), &H, ffPartHeaderSize);
    return P;
  };
  // Why is the exact reason the server must print. Only the case with offset 70 needs two packets:
  // the first is a valid start that brings bytes 0 to 49 of 100, so offset 50 is due when the
  // second claims 70.
  struct TCase {
    std::vector<std::vector<std::uint8_t>> Packets;
    const char* Why;
  } Cases[] = {
      {{std::vector<std::uint8_t>(10, 1)}, "a packet of 10 bytes is shorter than a part header"},
      {{Part(ffmkRequest, 0, 0, 0, 0x12345678)}, "a packet without the part signature"},
      {{Part(ffmkRequest, 100, 5, 10)}, "a message that does not begin at offset 0"},
      {{Part(ffmkRequest, ffMaxMessageSize + 1, 0, 10)}, "a message of 16777217 bytes, more than 16777216"},
      {{Part(ffmkRequest, 10, 0, 20)}, "a part that runs past the end of its message of 10 bytes"},
      {{Part(ffmkRequest, 100, 0, 50), Part(ffmkRequest, 100, 70, 30)},
       "a part at offset 70 where offset 50 of message 1 was due"},
      {{Part(9, 0, 0, 0)}, "a message of unknown kind 9"},
  };
  // The protocol is used without the client engine, because the test has to hand over finished
  // packets, faulty headers included. The one object serves all cases, each over a new connection.
  TffShMemProtocol Raw("raw", ffModeClient);
  std::vector<TffConnID> Dropped;
  // Collects the ids of ended connections over all cases. The wait below compares the newest entry
  // with the current ID, so a drop from an earlier case cannot satisfy it.
  Raw.OnConnectionDropped = [&](TffBaseCommsProtocol*, TffConnID ID) { Dropped.push_back(ID); };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Why);
    TffConnID ID = 0;
    Raw.CallServer("", ID);
    ASSERT_NE(ID, 0u);
    EXPECT_TRUE(ServerSays(Server, "client # connected (1 connected)"));
    for (const auto& P : C.Packets) Raw.SendPacket(ID, P.data(), static_cast<int>(P.size()));
    EXPECT_TRUE(ServerSays(Server, "client # dropped: it sent " + std::string(C.Why) + " (0 connected)"));
    // The server's goodbye ends this side too.
    EXPECT_TRUE(PumpUntil(Raw, [&] { return !Dropped.empty() && Dropped.back() == ID; }));
    EXPECT_EQ(Raw.WaitHandleCount(), 0);
  }
  TffClientCommsEngine Client(TffShMemProtocol::ClassRef());
  Client.Connect();
  EXPECT_EQ(Client.Request(Bytes("still served")), Bytes("still served"));
}

TEST_F(PackEngineTest, AClientKilledOutrightIsDroppedAtTheNextKeepAliveTick) {
  // Long intervals: a drop for silence would take four of them.
  Server = {};
  // The old server is released by a separate assignment first. In a single assignment the right
  // side would run first, and the new server would start while the old one was still held.
  Server = StartServer({"--keep-alive", "2000"});
  std::vector<std::unique_ptr<TPartner>> Keep;
  TPartner* Client = StartClient(Keep, {});
  EXPECT_EQ(Client->Ask("hello"), "hello");
  EXPECT_TRUE(ServerSays(Server, "client # connected (1 connected)"));
  EXPECT_FALSE(StationObjects().empty());
  auto Start = Clock::now();
  Client->Kill();
  EXPECT_TRUE(ServerSays(Server, "client # left (0 connected)"));
  // Four silent intervals of 2000 ms make 8000 ms. An end seen in under 7000 ms therefore came
  // from noticing the dead process, not from the silence limit.
  EXPECT_LT(Clock::now() - Start, std::chrono::milliseconds(7000));
  EXPECT_TRUE(NoObjectsLeft());
}

TEST_F(PackEngineTest, AServerKilledDuringARequestEndsItWithAnError) {
  TffClientCommsEngine Client(TffShMemProtocol::ClassRef());
  Client.Connect();
  ASSERT_EQ(Client.Request(Bytes("first")), Bytes("first"));
  // The server stops before it can take the request, and dies while the client waits.
  Server.Process->Signal(SIGSTOP);
  auto Start = Clock::now();
  // Request blocks this thread, so the kill has to come from the idle callback that runs during
  // the wait. The 100 ms give the request time to be under way, and the Pid test is there because
  // the callback can run again after the kill.
  Client.Protocol().OnIdle = [&](TffBaseCommsProtocol*) {
    if (Server.Process->Pid() > 0 && Clock::now() - Start > std::chrono::milliseconds(100)) Server.Process->Kill();
  };
  try {
    // The timeout is twice the 60 seconds allowed below, so a request that merely ran out of time
    // would fail the test. It has to end because the loss was noticed.
    Client.Request(Bytes("second"), 120000);
    ADD_FAILURE() << "no exception";
  } catch (const EffCommsException& E) {
    EXPECT_EQ(E.ErrorCode(), ffErrConnectionLost) << E.Message();
  }
  EXPECT_LT(Clock::now() - Start, std::chrono::seconds(60));
  EXPECT_FALSE(Client.Connected());
  EXPECT_EQ(dynamic_cast<TffShMemProtocol&>(Client.Protocol()).WaitHandleCount(), 0);
}

TEST_F(PackEngineTest, AFailedAcceptAnswersTheClientAndTheServerGoesOn) {
  // A connect request for a window that made no objects cannot be accepted.
  TWatchWindow Caller;
  // Starts at a value the test does not expect, so the 0 checked below must have been written by
  // the server's answer.
  DWORD_PTR Answer = 99;
  const UINT Connect = RegisterWindowMessageA(ShMemConnectMsgName);
  // A result of 0 would mean that the call failed or timed out. Only after a nonzero result does
  // Answer hold what the server's window returned.
  ASSERT_NE(SendMessageTimeoutA(Server.Wnd, Connect, 0, Caller.Wnd(), SMTO_BLOCK, 5000, &Answer), 0);
  EXPECT_EQ(Answer, 0u);
  EXPECT_TRUE(ServerSays(Server, "packserver: Shared Memory Create Failed"));
  auto End = Clock::now() + std::chrono::seconds(10);
  while (Caller.GoneFrom.empty() && Clock::now() < End) DispatchAll();
  // Exactly one goodbye, and from the server's own window; a second one or a different sender
  // would make the vectors differ.
  EXPECT_EQ(Caller.GoneFrom, std::vector<HWND>{Server.Wnd});
  TffClientCommsEngine Client(TffShMemProtocol::ClassRef());
  Client.Connect();
  EXPECT_EQ(Client.Request(Bytes("served")), Bytes("served"));
}

TEST_F(PackEngineTest, ASecondConnectRequestFromAServedWindowMakesNoSecondConnection) {
  TffClientCommsEngine Client(TffShMemProtocol::ClassRef());
  Client.Connect();
  EXPECT_TRUE(ServerSays(Server, "client # connected (1 connected)"));
  DWORD_PTR Answer = 0;
  const UINT Connect = RegisterWindowMessageA(ShMemConnectMsgName);
  // Repeats the connect call by hand with the window of the client that is already connected. The
  // server must still answer with ReplyMagic, but must not announce another client.
  ASSERT_NE(SendMessageTimeoutA(Server.Wnd, Connect, 0, Client.Protocol().NotifyWnd(), SMTO_BLOCK, 5000, &Answer),
            0);
  EXPECT_EQ(static_cast<LRESULT>(Answer), ReplyMagic);
  EXPECT_EQ(Client.Request(Bytes("once")), Bytes("once"));
  Client.Disconnect();
  // The next line is the end of the one connection, with none left.
  EXPECT_TRUE(ServerSays(Server, "client # left (0 connected)"));
}

TEST_F(PackEngineTest, ConnectingAgainAndAgainLeavesNothingBehind) {
  TffClientCommsEngine Client(TffShMemProtocol::ClassRef());
  auto& Transport = dynamic_cast<TffShMemProtocol&>(Client.Protocol());
  for (int I = 0; I < 30; ++I) {
    SCOPED_TRACE(I);
    Client.Connect();
    EXPECT_EQ(Transport.WaitHandleCount(), 1);
    ASSERT_EQ(Client.Request(Bytes(std::to_string(I))), Bytes(std::to_string(I)));
    Client.Disconnect();
    EXPECT_EQ(Transport.WaitHandleCount(), 0);
    // With no connection left, asking for the first handle gives 0 and not the handle of the
    // connection just closed.
    EXPECT_EQ(Transport.WaitHandle(0), 0u);
  }
  // The server's output is read only now, so the connect lines of the 30 rounds are still among it
  // and are passed over. Last ends up as the thirtieth leave line, whose count shows that no
  // connection piled up.
  int Left = 0;
  std::string Last;
  while (Left < 30 && !(Last = Server.Line()).empty()) Left += Last.find(" left (") != std::string::npos;
  EXPECT_EQ(Left, 30);
  EXPECT_TRUE(Last.ends_with("(0 connected)")) << Last;
}

TEST_F(PackEngineTest, ABlockCutShortOrChangedEndsTheConnectionOrLeavesItWorking) {
  struct TCase {
    const char* What;
    off_t Size;     // new size; -1 removes the block's file
    bool Survives;  // the connection goes on
  } Cases[] = {
      {"cut to nothing", 0, false},
      {"cut before the client's slot", 65536, false},
      {"grown", 1 << 20, true},
      {"removed", -1, true},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    TffClientCommsEngine Client(TffShMemProtocol::ClassRef());
    Client.Connect();
    ASSERT_TRUE(ServerSays(Server, "client # connected (1 connected)"));
    ASSERT_EQ(Client.Request(Bytes("before")), Bytes("before"));
    // What any writer of the station file can do to it.
    const std::string File = TestStationDir() + "/o/" + ShMemObjectName('M', Client.Protocol().NotifyWnd());
    // Both calls return 0 on success, so one assertion covers them. Removing the file only takes
    // its name away and existing mappings stay valid, while touching a mapped page beyond a
    // shortened file's end raises SIGBUS, which neither process may die of.
    ASSERT_EQ(C.Size < 0 ? unlink(File.c_str()) : truncate(File.c_str(), C.Size), 0) << File;
    if (C.Survives) {
      EXPECT_EQ(Client.Request(Bytes("after")), Bytes("after"));
      Client.Disconnect();
    } else {
      try {
        Client.Request(Bytes("after"));
        ADD_FAILURE() << "no exception";
      } catch (const EffCommsException& E) {
        EXPECT_EQ(E.ErrorCode(), ffErrConnectionLost) << E.Message();
      }
      EXPECT_FALSE(Client.Connected());
    }
    // Also holds for the cut blocks: the server reports an ordinary leave and is back at zero
    // clients before the next case connects.
    EXPECT_TRUE(ServerSays(Server, "client # left (0 connected)"));
  }
  TffClientCommsEngine Client(TffShMemProtocol::ClassRef());
  Client.Connect();
  EXPECT_EQ(Client.Request(Bytes("the server lives")), Bytes("the server lives"));
}

// A station shared by several accounts on purpose: a server under another account than
// the client's serves it when the client's setting names that account, and nobody else.
TEST(PackAccounts, AServerOfAnotherAccountServesOnlyClientsThatAdmitIt) {
  if (geteuid() != 0) GTEST_SKIP() << "running the programs under other accounts needs root";
  // An array and not a pointer to a literal, because mkdtemp writes the final name into it.
  char Dir[] = "/tmp/pack-shared-station-XXXXXX";
  ASSERT_NE(mkdtemp(Dir), nullptr);
  // mkdtemp makes the directory for its owner alone. The server and the clients run under other
  // accounts and must be able to create files in it; the sticky bit keeps them from removing each
  // other's.
  ASSERT_EQ(chmod(Dir, 01777), 0);
  const std::string Station = std::string("WINSTATION_DIR=") + Dir;
  const uid_t ServerUid = 65534, ClientUid = 1, StrangerUid = 4242;  // nobody, daemon, no account
  {
    // Server and clients live in an inner block, so they are gone before the station directory is
    // removed.
    TServerProcess Server = StartServer({}, AsAccount(ServerUid, {Station}));
    ASSERT_NE(Server.Wnd, 0u) << Server.Process->Errors();
    std::vector<std::unique_ptr<TPartner>> Keep;
    // Setting is what the client is told about the server, not about itself. "nobody" and "65534"
    // both mean the server's account, so even a user id without an account is served; "daemon" is
    // user 1 and does not match.
    struct TCase {
      const char* What;
      uid_t Uid;
      const char* Setting;
      bool Served;
    } Cases[] = {
        {"a client that names the server's account", ClientUid, "nobody", true},
        {"the same by user id", StrangerUid, "65534", true},
        {"a client that names no account", ClientUid, "", false},
        {"a client that names another account", StrangerUid, "daemon", false},
    };
    for (const auto& C : Cases) {
      SCOPED_TRACE(C.What);
      TPartner* Client = StartClient(
          Keep, {"hello"}, AsAccount(C.Uid, {Station, std::string(ShMemServerAccountVar) + "=" + C.Setting}));
      if (C.Served) {
        EXPECT_EQ(Client->ReadLine(), "hello");
        EXPECT_EQ(Client->Wait(), 0) << Client->Errors();
        EXPECT_TRUE(ServerSays(Server, "client # connected (1 connected)"));
        EXPECT_TRUE(ServerSays(Server, "client # left (0 connected)"));
      } else {
        EXPECT_EQ(Client->Wait(), 1);
        EXPECT_EQ(Client->Errors(), "packclient: no server found: Cannot locate or connect to network server.\n");
        // The refusal shows on the server's side as well. Reading its line here also keeps the
        // server's output in step for the next case.
        EXPECT_TRUE(ServerSays(Server, "packserver: Shared Memory Create Failed"));
      }
    }
  }
  std::filesystem::remove_all(Dir);
}

}  // namespace

namespace {

TEST_F(PackEngineTest, TheClientProgramKeepsAnIdleConnectionAndEndsWithAOneLineReason) {
  // Short keep-alive intervals: a client that stopped pumping would be dropped within a
  // second for silence.
  Server = {};
  Server = StartServer({"--keep-alive", "200"});
  std::vector<std::unique_ptr<TPartner>> Keep;
  TPartner* Idle = StartClient(Keep, {});
  EXPECT_EQ(Idle->Ask("before"), "before");
  // More than seven intervals of 200 ms, well past the four silent ones (800 ms) after which a
  // client is dropped.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(Idle->Ask("after a pause"), "after a pause");

  const std::string Big = TestStationDir() + "/../big-request";
  {
    std::ofstream Out(Big);
    // The line break ends the request and is not part of it, so the client reports 16777217 bytes,
    // one too many.
    Out << std::string(ffMaxMessageSize + 1, 'x') << '\n';
  }
  TPartner* TooLarge = StartClient(Keep, {"-f", Big});
  EXPECT_EQ(TooLarge->Wait(), 1);
  EXPECT_EQ(TooLarge->Errors(),
            "packclient: request too large: The request is too large. It has 16777217 bytes, at "
            "most 16777216 are allowed.\n");

  // The server goes while the client waits for its next line.
  Server.Process->Kill();
  // Nothing more is sent to the idle client, so it has to notice the loss while waiting for input
  // and end by itself.
  EXPECT_EQ(Idle->Wait(), 1);
  EXPECT_EQ(Idle->Errors(), "packclient: server gone: The connection to the server was lost.\n");
}

}  // namespace
