/*
 * Drives the transport-independent half of a protocol through a subclass that records packets and
 * drops instead of sending them. Tests add counted connections, call the receive step, the
 * keep-alive check, the pump or the message splitter, and then read the records. Connections
 * belong to the protocol and write to the test's Freed vector as they die, so that vector is
 * declared before the protocol and outlives it. Received packets must be in transformed form,
 * whereas packets passed to SendPacket are recorded still plain.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "pack/CommsProtocol.h"
#include "pack/EnginePacket.h"
#include "pack/PacketTransform.h"
#include "win/Windows.h"

namespace {

// A transport that only records what the pack asks of it.
class TRecordingProtocol : public TffBaseCommsProtocol {
public:
  TRecordingProtocol(BYTE AMode = ffModeClient) : TffBaseCommsProtocol("recording", AMode) {}
  void OpenServerEndpoint() override {}
  void CallServer(std::string_view, TffConnID& ConnID) override { ConnID = 0; }
  // The event comes before the disposal, so a handler runs while the connection still exists.
  // Disposal frees the object, and its identifier finds nothing afterwards.
  void DropConnection(TffConnID ConnID) override {
    Dropped.push_back(ConnID);
    DoConnectionDropped(ConnID);
    DisposeConnection(ConnID);
  }
  void StartListening() override {}
  void ConnectionReady(TffConnID) override {}
  // Copies the bytes, so the record stays as it was even when the sender builds its next part in
  // the same buffer.
  void SendPacket(TffConnID ConnID, const void* Data, int Len) override {
    Sent.push_back({ConnID, std::vector<std::uint8_t>(static_cast<const std::uint8_t*>(Data),
                                                      static_cast<const std::uint8_t*>(Data) + Len)});
  }
  void OpenDatagramChannel() override {}
  void BroadcastPacket(std::string_view, const void*, int) override {}
  void CloseDatagramChannel() override {}

  void SetMaxPacketSize(int Size) { FMaxPacketSize = Size; }
  // The list takes ownership of C; the identifier is handed back because tests may outlast the
  // object and must not keep the pointer.
  TffConnID Add(TffConnection* C) {
    FConnections.Insert(C);
    return C->ConnectionID();
  }
  using TffBaseCommsProtocol::FindConnection;

  struct TSent {
    TffConnID ConnID;
    std::vector<std::uint8_t> Bytes;
  };
  std::vector<TffConnID> Dropped;
  std::vector<TSent> Sent;
};

class TCountedConnection : public TffConnection {
public:
  TCountedConnection(TffBaseCommsProtocol* AOwner, std::vector<TffConnID>& AFreed)
      : TffConnection(AOwner, ""), FFreed(AFreed) {}
  // ConnectionID is still usable here, as the base part is destroyed only after this body has run.
  ~TCountedConnection() override { FFreed.push_back(ConnectionID()); }

private:
  std::vector<TffConnID>& FFreed;
};

// A connection whose transport knows its partner is gone.
class TOrphanedConnection : public TCountedConnection {
public:
  using TCountedConnection::TCountedConnection;
  // Stands in for a transport that can see the other side, so the keep-alive check need not wait
  // for silence.
  bool PartnerPresent() const override { return false; }
};

TEST(TffBaseCommsProtocol, StartsWithItsModeAndPartAcks) {
  TRecordingProtocol Server(ffModeServer);
  EXPECT_EQ(Server.Mode(), ffModeServer);
  EXPECT_TRUE(Server.NeedsPartAcks());
  EXPECT_EQ(Server.NotifyWnd(), 0u);
  EXPECT_EQ(Server.KeepAliveInterval(), 2500u);
  EXPECT_EQ(Server.ConnectionCount(), 0);
}

TEST(TffBaseCommsProtocol, ConnectionsGetDistinctNonZeroIdentifiers) {
  std::vector<TffConnID> Freed;
  TRecordingProtocol P;
  TffConnID A = P.Add(new TCountedConnection(&P, Freed));
  TffConnID B = P.Add(new TCountedConnection(&P, Freed));
  EXPECT_NE(A, 0u);
  EXPECT_NE(B, 0u);
  EXPECT_NE(A, B);
  EXPECT_EQ(P.FindConnection(A)->Owner(), &P);
  EXPECT_EQ(P.FindConnection(B)->ConnectionID(), B);
}

TEST(TffBaseCommsProtocol, DestructionFreesConnectionsLastToFirstWithoutDroppedEvent) {
  std::vector<TffConnID> Freed, DroppedEvents, IDs;
  {
    // The inner block ends the protocol's life before the expectations read what its destructor
    // did.
    TRecordingProtocol P;
    P.OnConnectionDropped = [&](TffBaseCommsProtocol*, TffConnID ID) { DroppedEvents.push_back(ID); };
    for (int I = 0; I < 3; ++I) IDs.push_back(P.Add(new TCountedConnection(&P, Freed)));
  }
  EXPECT_EQ(Freed, (std::vector<TffConnID>{IDs[2], IDs[1], IDs[0]}));
  EXPECT_TRUE(DroppedEvents.empty());
}

TEST(TffBaseCommsProtocol, ReceiveStepRestoresThePacketAndHandsItOn) {
  std::vector<TffConnID> Freed;
  TRecordingProtocol P;
  TffConnID ID = P.Add(new TCountedConnection(&P, Freed));
  std::vector<std::uint8_t> Got;
  TffConnID GotID = 0;
  P.OnPacketReceived = [&](TffBaseCommsProtocol*, TffConnID C, void* Data, int Len) {
    GotID = C;
    Got.assign(static_cast<std::uint8_t*>(Data), static_cast<std::uint8_t*>(Data) + Len);
  };
  std::vector<std::uint8_t> Packet{'l', 'o', 'g', 'i', 'n', 0, 1, 2, 255};
  // The transform works in place, so Packet is kept as the plain text to compare with.
  std::vector<std::uint8_t> Wire = Packet;
  P.TransformPacket(Wire.data(), static_cast<int>(Wire.size()));
  EXPECT_NE(Wire, Packet);
  EXPECT_TRUE(P.DoPacketReceived(ID, Wire.data(), static_cast<int>(Wire.size())));
  EXPECT_EQ(GotID, ID);
  EXPECT_EQ(Got, Packet);
}

TEST(TffBaseCommsProtocol, KeepAliveIsBookedAndNotHandedOn) {
  std::vector<TffConnID> Freed;
  TRecordingProtocol P;
  TffConnID ID = P.Add(new TCountedConnection(&P, Freed));
  int Handed = 0;
  P.OnPacketReceived = [&](TffBaseCommsProtocol*, TffConnID, void*, int) { ++Handed; };
  DWORD Before = P.FindConnection(ID)->LastMsgTick();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  unsigned char Wire[4];
  std::memcpy(Wire, ffKeepAlivePacket, 4);
  P.TransformPacket(Wire, 4);
  EXPECT_FALSE(P.DoPacketReceived(ID, Wire, 4));
  EXPECT_EQ(Handed, 0);
  // The sleep is 30 ms but only 20 are demanded, which leaves room for a coarse tick. Both ticks
  // are unsigned, so the difference holds even if the counter wraps between them.
  EXPECT_GE(P.FindConnection(ID)->LastMsgTick() - Before, 20u);
}

TEST(TffBaseCommsProtocol, KeepAliveCheckSendsToTheDueAndDropsTheSilent) {
  std::vector<TffConnID> Freed, DroppedEvents;
  TRecordingProtocol P;
  P.OnConnectionDropped = [&](TffBaseCommsProtocol*, TffConnID ID) { DroppedEvents.push_back(ID); };
  TffConnID Quiet = P.Add(new TCountedConnection(&P, Freed));
  TffConnID Talking = P.Add(new TCountedConnection(&P, Freed));
  // Intervals long against a stall of a loaded machine between two steps, so that only the
  // sleeps decide what is due and what is silent.
  P.SetKeepAliveInterval(1000);
  // 550 ms is past half of the 1000 ms interval, so a keep-alive is due, but still short of the
  // silence that leads to a drop.
  std::this_thread::sleep_for(std::chrono::milliseconds(550));
  // Both are due (over half an interval since their last keep-alive), neither is silent.
  P.CheckKeepAlives();
  ASSERT_EQ(P.Sent.size(), 2u);
  EXPECT_EQ(P.Sent[0].ConnID, Talking);  // last to first
  EXPECT_EQ(P.Sent[1].ConnID, Quiet);
  EXPECT_EQ(P.Sent[0].Bytes, std::vector<std::uint8_t>(ffKeepAlivePacket, ffKeepAlivePacket + 4));
  // Just sent: not due again yet.
  P.CheckKeepAlives();
  EXPECT_EQ(P.Sent.size(), 2u);

  // One partner talks, the other stays silent for more than the allowed intervals (it has
  // been silent since it was added, over 550 ms).
  P.SetKeepAliveInterval(100);
  // Half of the new interval is 50 ms, so after 60 ms another keep-alive is due for Talking. Quiet
  // has by now been silent for at least 610 ms.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  unsigned char Wire[4];
  std::memcpy(Wire, ffKeepAlivePacket, 4);
  P.TransformPacket(Wire, 4);
  // Receiving renews Talking's last message tick, which is what keeps the next check from dropping
  // it along with Quiet.
  P.DoPacketReceived(Talking, Wire, 4);
  P.CheckKeepAlives();
  EXPECT_EQ(P.Dropped, (std::vector<TffConnID>{Quiet}));
  EXPECT_EQ(DroppedEvents, (std::vector<TffConnID>{Quiet}));
  EXPECT_EQ(Freed, (std::vector<TffConnID>{Quiet}));
  // After the first round the last packet sent was Quiet's, so finding Talking at the end proves
  // that a new keep-alive went out.
  EXPECT_EQ(P.Sent.back().ConnID, Talking);
}

TEST(TffBaseCommsProtocol, KeepAliveCheckDropsAConnectionWhosePartnerIsGoneAtOnce) {
  std::vector<TffConnID> Freed;
  TRecordingProtocol P;
  TffConnID Present = P.Add(new TCountedConnection(&P, Freed));
  TffConnID Gone = P.Add(new TOrphanedConnection(&P, Freed));
  // Runs right after both were added, when neither is due or silent at the default interval, so
  // only PartnerPresent tells them apart.
  P.CheckKeepAlives();
  EXPECT_EQ(P.Dropped, (std::vector<TffConnID>{Gone}));
  EXPECT_NE(P.FindConnection(Present), nullptr);
}

TEST(ffSendMessage, SplitsIntoPartsThatFitAPacketAndJoinBack) {
  TRecordingProtocol P;
  P.SetMaxPacketSize(100);  // room for 76 bytes of data a part
  // The lengths sit at the edges of a part: 0 still sends one packet, 76 fills one exactly, 77
  // needs a second for a single byte, and 1000 takes 14, thirteen full ones and 12 bytes.
  for (std::size_t Len : {0u, 1u, 76u, 77u, 1000u}) {
    SCOPED_TRACE(Len);
    P.Sent.clear();
    std::vector<std::uint8_t> Data(Len), Buffer;
    // The pattern does not repeat at a part's border: byte 76 is 532 mod 256, that is 20, while
    // byte 0 is 0. Parts joined in the wrong order would therefore show.
    for (std::size_t I = 0; I < Len; ++I) Data[I] = static_cast<std::uint8_t>(I * 7);
    TffPartHeader Header;
    Header.Kind = ffmkRequest;
    Header.Number = 42;
    // No connection 9 was ever added; the recording SendPacket just notes the number.
    ffSendMessage(P, 9, Buffer, Header, Data);
    ASSERT_EQ(P.Sent.size(), std::max<std::size_t>(1, (Len + 75) / 76));
    TffMessageJoiner Joiner;
    for (std::size_t I = 0; I < P.Sent.size(); ++I) {
      const auto& Part = P.Sent[I].Bytes;
      EXPECT_EQ(P.Sent[I].ConnID, 9u);
      EXPECT_LE(Part.size(), 100u);
      EXPECT_EQ(
          Joiner.Add(Part.data(), static_cast<int>(Part.size())),
          I + 1 == P.Sent.size() ? TffMessageJoiner::TResult::Complete : TffMessageJoiner::TResult::Incomplete);
    }
    EXPECT_EQ(Joiner.Header().Number, 42u);
    EXPECT_EQ(Joiner.Header().Kind, ffmkRequest);
    EXPECT_EQ(Joiner.Take(), Data);
  }
}

TEST(TffBaseCommsProtocol, BasePumpWaitsBrieflyAndFiresIdle) {
  TRecordingProtocol P;
  int Idle = 0;
  P.OnIdle = [&](TffBaseCommsProtocol* Sender) {
    EXPECT_EQ(Sender, &P);
    ++Idle;
  };
  auto Start = std::chrono::steady_clock::now();
  for (int I = 0; I < 10; ++I) P.PumpMessages();
  auto Elapsed = std::chrono::steady_clock::now() - Start;
  EXPECT_EQ(Idle, 10);
  // Ten pumps in under 500 ms means less than 50 ms each on average, so a pump with nothing to do
  // cannot block for long.
  EXPECT_LT(Elapsed, std::chrono::milliseconds(500));
}

}  // namespace
