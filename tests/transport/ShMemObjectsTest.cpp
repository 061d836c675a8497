/*
 * Checks the named shared block, the named event and the access setting through what each object
 * leaves in its public fields: handle, view pointer, error number and error text. Most tests stay
 * in this process and give one name to two objects, so that a write or a signal made through one
 * can be looked for through the other. Account rules can't be seen that way, so one test starts
 * partner processes under other user ids and compares their answer lines. Objects are named afresh
 * for each test, because creating under a taken name opens what is there.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "Partner.h"
#include "transport/FFLLProtShMem.h"
#include "win/Windows.h"

namespace {

// The process id keeps test runs apart that share a station, and the counter keeps calls apart
// within one run. The counter is shared by all values of What: in process 812 the first call with
// "zero" gives "objtest-zero-812-1", and the next call ends in "-2" whatever its What. Two calls
// with the same What therefore never give the same name, so a test that wants one object twice
// must keep the string.
std::string UniqueName(const char* What) {
  static int Counter = 0;
  return std::string("objtest-") + What + "-" + std::to_string(getpid()) + "-" + std::to_string(++Counter);
}

TEST(TSharedMem, NewBlockReadsAsZerosAndRecordsNothing) {
  TSharedMem Block(UniqueName("zero"), ShMemBlockSize, true);
  ASSERT_NE(Block.FMemory, nullptr);
  EXPECT_NE(Block.FHandle, 0u);
  EXPECT_TRUE(Block.IsValid());
  EXPECT_EQ(Block.FLastError, 0);
  EXPECT_EQ(Block.FErrorText, "");
  auto* Bytes = static_cast<const unsigned char*>(Block.FMemory);
  // Counted rather than expected byte by byte, so that a dirty block gives one failure with a
  // number instead of one for each byte.
  int NonZero = 0;
  for (int I = 0; I < ShMemBlockSize; ++I) NonZero += Bytes[I] != 0;
  EXPECT_EQ(NonZero, 0);
}

TEST(TSharedMem, CreatingUnderAnExistingNameOpensThatBlockAsItIs) {
  const std::string Name = UniqueName("existing");
  TSharedMem First(Name, ShMemBlockSize, true);
  ASSERT_NE(First.FMemory, nullptr);
  // Offset 70000 lies beyond the first 65536 bytes, so the check also covers the far part of the
  // view. ShMemBlockSize must stay at least 70004 for this to be within the block.
  std::memcpy(static_cast<char*>(First.FMemory) + 70000, "kept", 4);
  TSharedMem Second(Name, ShMemBlockSize, true);
  ASSERT_NE(Second.FMemory, nullptr);
  EXPECT_EQ(std::memcmp(static_cast<char*>(Second.FMemory) + 70000, "kept", 4), 0);
  // A name already in use counts as success here, although Win32 reports ERROR_ALREADY_EXISTS for
  // it.
  EXPECT_EQ(Second.FLastError, 0);
  // And the other way round: both views are one block.
  static_cast<char*>(Second.FMemory)[5] = 'x';
  EXPECT_EQ(static_cast<char*>(First.FMemory)[5], 'x');
}

TEST(TSharedMem, AnExistingSmallerBlockFailsTheViewAndClosesTheHandle) {
  const std::string Name = UniqueName("small");
  TSharedMem Small(Name, 4096, true);
  ASSERT_NE(Small.FMemory, nullptr);
  // Both ways of getting at the name must fail alike, since creating falls back to opening the
  // 4096-byte block. Small stays in scope throughout, so the name remains taken in both rounds.
  for (bool CreateNew : {true, false}) {
    TSharedMem Big(Name, ShMemBlockSize, CreateNew);
    EXPECT_EQ(Big.FMemory, nullptr);
    EXPECT_EQ(Big.FHandle, 0u);
    EXPECT_NE(Big.FLastError, 0);
    EXPECT_NE(Big.FErrorText, "");
    EXPECT_FALSE(Big.IsValid());
  }
}

TEST(TSharedMemAndTEvent, OpeningAMissingNameRecordsFileNotFound) {
  TSharedMem Block(UniqueName("missing"), ShMemBlockSize, false);
  EXPECT_EQ(Block.FHandle, 0u);
  EXPECT_EQ(Block.FMemory, nullptr);
  EXPECT_EQ(Block.FLastError, static_cast<int>(ERROR_FILE_NOT_FOUND));
  EXPECT_NE(Block.FErrorText, "");
  EXPECT_FALSE(Block.IsValid());

  // The flag means the opposite of the block's: true makes TEvent open only, while true makes
  // TSharedMem create.
  TEvent Event(UniqueName("missing"), true);
  EXPECT_EQ(Event.FHandle, 0u);
  EXPECT_EQ(Event.FLastError, static_cast<int>(ERROR_FILE_NOT_FOUND));
  // The two calls of UniqueName gave different names, so equal texts also show that the text
  // depends on the error and not on the object's name.
  EXPECT_EQ(Event.FErrorText, Block.FErrorText);
  Event.Signal();  // without a handle: nothing
}

TEST(TEvent, StartsSignalledAndResetsItselfAfterOneWait) {
  TEvent Event(UniqueName("auto"), false);
  ASSERT_NE(Event.FHandle, 0u);
  // A timeout of 0 only polls. The first wait uses up the initial signal, which is why the second
  // one times out.
  EXPECT_EQ(WaitForSingleObject(Event.FHandle, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(Event.FHandle, 0), WAIT_TIMEOUT);
  Event.Signal();
  EXPECT_EQ(WaitForSingleObject(Event.FHandle, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(Event.FHandle, 0), WAIT_TIMEOUT);
}

TEST(TEvent, CreatingAnExistingNameOpensItWithItsCurrentState) {
  const std::string Name = UniqueName("state");
  TEvent First(Name, false);
  ASSERT_EQ(WaitForSingleObject(First.FHandle, 0), WAIT_OBJECT_0);  // now reset
  TEvent Second(Name, false);
  ASSERT_NE(Second.FHandle, 0u);
  EXPECT_EQ(WaitForSingleObject(Second.FHandle, 0), WAIT_TIMEOUT);  // not signalled anew
  First.Signal();
  // A signal given through one object releases a wait on the other, and the wait resets the event
  // for both.
  EXPECT_EQ(WaitForSingleObject(Second.FHandle, 0), WAIT_OBJECT_0);
  TEvent Opened(Name, true);
  ASSERT_NE(Opened.FHandle, 0u);
  Opened.Signal();
  EXPECT_EQ(WaitForSingleObject(First.FHandle, 0), WAIT_OBJECT_0);
}

// The server account setting, set for one test.
class ServerAccountSetting : public testing::Test {
protected:
  void Set(const char* Value) { setenv(ShMemServerAccountVar, Value, 1); }
  // Runs after a failed assertion too, so the setting can't reach later tests through the process
  // environment.
  void TearDown() override { unsetenv(ShMemServerAccountVar); }
};

TEST_F(ServerAccountSetting, AnUnknownAccountFailsTheAccessButNotTheObjects) {
  Set("no-such-account-for-shmem");
  TSharedMem Block(UniqueName("acl"), ShMemBlockSize, true);
  ASSERT_NE(Block.FMemory, nullptr);
  EXPECT_TRUE(Block.IsValid());
  // A recorded error doesn't mean an unusable block: the view is there and IsValid holds, while
  // FLastError tells only that the account could not be resolved.
  EXPECT_EQ(Block.FLastError, static_cast<int>(ERROR_NONE_MAPPED));
  EXPECT_NE(Block.FErrorText, "");
  static_cast<char*>(Block.FMemory)[ShMemBlockSize - 1] = 7;
  EXPECT_EQ(static_cast<char*>(Block.FMemory)[ShMemBlockSize - 1], 7);

  TEvent Event(UniqueName("acl"), false);
  ASSERT_NE(Event.FHandle, 0u);
  EXPECT_EQ(Event.FLastError, static_cast<int>(ERROR_NONE_MAPPED));
  EXPECT_EQ(WaitForSingleObject(Event.FHandle, 0), WAIT_OBJECT_0);
}

TEST_F(ServerAccountSetting, AKnownAccountIsAdmitted) {
  for (const char* Account : {"root", "0", ""}) {
    Set(Account);
    // Values that no success would write, to show that SetObjectAccess leaves both outputs alone
    // when it succeeds. A caller must therefore initialise them or go by the result.
    int Code = -5;
    std::string Text = "untouched";
    TSharedMem Block(UniqueName("acl-ok"), 4096, true);
    ASSERT_NE(Block.FMemory, nullptr) << Account;
    EXPECT_EQ(Block.FLastError, 0) << Account << ": " << Block.FErrorText;
    EXPECT_TRUE(SetObjectAccess(Block.FHandle, Code, Text)) << Account;
    EXPECT_EQ(Code, -5);
    EXPECT_EQ(Text, "untouched");
  }
}

// The station shared on purpose by several accounts: the creator's objects admit the
// server account of its setting and nobody else.
TEST(SetObjectAccess, AdmitsTheServerAccountAndNoOtherAccount) {
  if (geteuid() != 0) GTEST_SKIP() << "running partners under other accounts needs root";
  // An array and not a literal pointer, because mkdtemp writes the final name over the X
  // characters.
  char Dir[] = "/tmp/shmem-shared-station-XXXXXX";
  ASSERT_NE(mkdtemp(Dir), nullptr);
  // mkdtemp makes the directory for its owner alone. The other accounts need to create objects in
  // it, and the sticky bit keeps them from removing each other's files.
  ASSERT_EQ(chmod(Dir, 01777), 0);
  const std::string Station = std::string("WINSTATION_DIR=") + Dir;
  const uid_t Creator = 1, Server = 65534, Stranger = 4242;  // daemon, nobody, no account
  {
    TPartner Made(Creator, Creator, {Station, std::string(ShMemServerAccountVar) + "=nobody"});
    // The answer gives the block's error, the event's error, and then 1 or 0 for each being open.
    // Made has to live on, as its process holds the objects the later partners try to open.
    ASSERT_EQ(Made.Ask("mkobj admitted"), "MADE 0 0 1 1");
    TPartner MadeAlone(Creator, Creator, {Station, std::string(ShMemServerAccountVar) + "="});
    ASSERT_EQ(MadeAlone.Ask("mkobj alone"), "MADE 0 0 1 1");

    const std::string Denied =
        "OPENED " + std::to_string(ERROR_ACCESS_DENIED) + " " + std::to_string(ERROR_ACCESS_DENIED) + " 0 0";
    // Started without the account setting: admission must come from what the creator put on the
    // objects, not from the opener's environment.
    TPartner AsServer(Server, Server, {Station});
    EXPECT_EQ(AsServer.Ask("openobj admitted"), "OPENED 0 0 1 1");
    EXPECT_EQ(AsServer.Ask("openobj alone"), Denied);
    TPartner AsStranger(Stranger, Stranger, {Station});
    EXPECT_EQ(AsStranger.Ask("openobj admitted"), Denied);
    TPartner AsCreator(Creator, Creator, {Station});
    EXPECT_EQ(AsCreator.Ask("openobj alone"), "OPENED 0 0 1 1");
    // Creating under a name the own account holds already opens that object.
    EXPECT_EQ(AsCreator.Ask("mkobj alone"), "MADE 0 0 1 1");
    // Another account's object under the name is refused, even one open to everybody.
    ASSERT_EQ(AsStranger.Ask("mkopen squatted"), "OPENALL 1");
    EXPECT_EQ(AsCreator.Ask("mkobj squatted"),
              "MADE " + std::to_string(ERROR_ACCESS_DENIED) + " " + std::to_string(ERROR_ACCESS_DENIED) + " 0 0");
  }
  // The partners went out of scope above, so they are destroyed before their station is removed.
  std::filesystem::remove_all(Dir);
}

TEST(SetObjectAccess, RefusedForAHandleThatIsNoObject) {
  int Code = 0;
  std::string Text;
  // On failure both outputs are written, unlike on success.
  EXPECT_FALSE(SetObjectAccess(static_cast<HANDLE>(0x7FFF0001), Code, Text));
  EXPECT_EQ(Code, static_cast<int>(ERROR_INVALID_HANDLE));
  EXPECT_NE(Text, "");
}

}  // namespace
