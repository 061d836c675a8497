// Fuzz target for the shared-memory transport's slot lengths: a faulty or hostile partner
// writes any length word and any bytes into a slot, and the reading side takes them with
// ReadIncoming. A length the slot can carry hands on exactly that many bytes, any other
// length hands on nothing, and either way the slot is emptied; nothing is read outside it.
// Input: one byte choosing the slot (bit 0: the client's slot, read by the server), the
// four bytes of the length word, then the packet bytes.
#include <stdlib.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzDir.h"
#include "TestOwner.h"
#include "pack/CommsProtocol.h"
#include "pack/PacketTransform.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// A client and a server owner in this process, connected through one block. Made once: a
// connection costs named objects in the private window station below the fuzz directory.
struct TPair {
  TTestOwner* Client;
  TTestOwner* Server;
  TffShMemConnection* ClientConn;
  TffShMemConnection* ServerConn;
  TPair() {
    setenv("WINSTATION_DIR", (FuzzDir() / "station").c_str(), 1);
    Client = new TTestOwner(ffModeClient);
    Server = new TTestOwner(ffModeServer);
    ClientConn = Client->Open(Server->NotifyWnd());
    ServerConn = Server->Open(Client->NotifyWnd());
    Check(ClientConn->FSharedMem->IsValid() && ServerConn->FSharedMem->IsValid());
  }
  ~TPair() {
    delete Server;
    delete Client;
  }
};

TPair& Pair() {
  FuzzDir();  // made first, so it is removed after the owners are gone
  // Thread-local like the thread's message queue, which the owners' windows need up to
  // their end: it is made during the pair's construction and so outlives the pair.
  thread_local TPair pair;
  return pair;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  TPair& p = Pair();
  const bool serverReads = data[0] & 1;
  TTestOwner* reader = serverReads ? p.Server : p.Client;
  TffShMemConnection* conn = serverReads ? p.ServerConn : p.ClientConn;
  std::uint8_t* slot = conn->FInSlot;
  std::uint32_t len;
  std::memcpy(&len, data + 1, 4);
  const size_t given = std::min<size_t>(size - 5, ShMemMaxPacket);
  std::memcpy(slot + 4, data + 5, given);
  std::memset(slot + 4 + given, 0, ShMemMaxPacket - given);
  std::vector<std::uint8_t> expected;
  if (len <= static_cast<std::uint32_t>(ShMemMaxPacket)) {
    expected.assign(slot + 4, slot + 4 + len);
    ffRestorePacket(expected.data(), expected.size());
  }
  std::atomic_ref<std::uint32_t>(*reinterpret_cast<std::uint32_t*>(slot)).store(len, std::memory_order_release);

  reader->Packets.clear();
  conn->ReadIncoming();

  Check(std::atomic_ref<std::uint32_t>(*reinterpret_cast<std::uint32_t*>(slot)).load() == 0);
  const bool keepAlive = expected.size() == sizeof ffKeepAlivePacket &&
                         std::memcmp(expected.data(), ffKeepAlivePacket, sizeof ffKeepAlivePacket) == 0;
  if (expected.empty() || keepAlive) {
    Check(reader->Packets.empty());
  } else {
    Check(reader->Packets.size() == 1 && reader->Packets[0] == expected);
  }
  return 0;
}
