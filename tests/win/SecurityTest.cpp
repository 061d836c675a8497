// Security of named objects: owner-only on creation, and a second account admitted by the
// two-entry access list while others are denied.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "TestSupport.h"

using namespace wintest;

// Each named object appears as a file of the same name in the station's "o" directory, so owner
// and mode are read with stat rather than through the window API. Both handles are closed only
// after the loop, because closing the last handle can remove the name.
TEST(Security, NewObjectsAreOwnerOnly) {
  HANDLE m = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "Mowner");
  HANDLE e = CreateEventA(nullptr, FALSE, TRUE, "Eowner");
  ASSERT_TRUE(m && e);
  for (const char* n : {"Mowner", "Eowner"}) {
    struct stat st {};
    ASSERT_EQ(stat((StationDir() + "/o/" + n).c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries and leaves just the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << n;
    EXPECT_EQ(st.st_uid, geteuid());
  }
  CloseHandle(m);
  CloseHandle(e);
}

TEST(Security, DescriptorBuildingChecksItsInput) {
  HANDLE tok = 0;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &tok));
  DWORD need = 0;
  // The first call has no buffer and must fail, but it still reports the size needed, which then
  // sizes buf for the second call.
  EXPECT_FALSE(GetTokenInformation(tok, TokenUser, nullptr, 0, &need));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  std::vector<BYTE> buf(need);
  ASSERT_TRUE(GetTokenInformation(tok, TokenUser, buf.data(), need, &need));
  // self points into buf and owns nothing, so buf has to live until the last use of self in the
  // access list below; closing the token does not matter to it.
  PSID self = reinterpret_cast<TOKEN_USER*>(buf.data())->User.Sid;
  EXPECT_TRUE(IsValidSid(self));
  CloseHandle(tok);

  BYTE sid[SECURITY_MAX_SID_SIZE];
  DWORD cb = sizeof sid;
  char dom[64];
  DWORD cd = sizeof dom;
  SID_NAME_USE use;
  passwd* pw = getpwuid(geteuid());
  ASSERT_NE(pw, nullptr);
  ASSERT_TRUE(LookupAccountNameA(nullptr, pw->pw_name, sid, &cb, dom, &cd, &use));
  EXPECT_TRUE(EqualSid(sid, self));
  // Both sizes are in-out parameters. Setting them back to full capacity makes sure that the
  // second lookup fails because of the name and not because of a short buffer.
  cb = sizeof sid;
  cd = sizeof dom;
  EXPECT_FALSE(LookupAccountNameA(nullptr, "no-such-account-here", sid, &cb, dom, &cd, &use));
  EXPECT_EQ(GetLastError(), ERROR_NONE_MAPPED);

  // The bytes are viewed as an ACL structure, so the array needs that structure's alignment.
  alignas(8) BYTE aclBuf[64];
  auto* acl = reinterpret_cast<PACL>(aclBuf);
  // The size given here is the limit, not the 64 bytes of the array. After the 8-byte ACL header 8
  // bytes remain, while an entry needs 4 for its header, 4 for the mask and then the whole SID.
  ASSERT_TRUE(InitializeAcl(acl, sizeof(ACL) + 8, ACL_REVISION));
  EXPECT_FALSE(AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, self));  // does not fit
  EXPECT_EQ(GetLastError(), ERROR_ALLOTTED_SPACE_EXCEEDED);
  SECURITY_DESCRIPTOR sd;
  EXPECT_FALSE(InitializeSecurityDescriptor(&sd, 2));
  ASSERT_TRUE(InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION));
  acl->AceCount = 3;  // claims entries it does not hold
  SetSecurityDescriptorDacl(&sd, TRUE, acl, FALSE);
  HANDLE m = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "Mbadacl");
  EXPECT_FALSE(SetKernelObjectSecurity(m, DACL_SECURITY_INFORMATION, &sd));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ACL);
  CloseHandle(m);
  OSVERSIONINFOA v;
  ASSERT_TRUE(GetVersionExA(&v));
  EXPECT_EQ(v.dwPlatformId, VER_PLATFORM_WIN32_NT);
}

namespace {

// A throw-away account, removed again when the test ends.
struct TAccount {
  // The process id in the name keeps test processes running at the same time from colliding on one
  // account.
  std::string Name = "ritest" + std::to_string(getpid());
  uid_t Uid = 0;
  gid_t Gid = 0;
  // Set only once the account exists and its ids are known; the destructor removes nothing unless
  // it is set.
  bool Made = false;
  TAccount() {
    std::string cmd = "useradd -M -N -s /usr/sbin/nologin " + Name + " >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return;
    if (passwd* pw = getpwnam(Name.c_str())) {
      Uid = pw->pw_uid;
      Gid = pw->pw_gid;
      Made = true;
    }
  }
  ~TAccount() {
    if (Made) std::system(("userdel " + Name + " >/dev/null 2>&1").c_str());
  }
};

// A station shared on purpose between our account and a throw-away one, with copies of the
// helper the other account can run.
class SharedStation : public testing::Test {
protected:
  std::optional<TAccount> Acct;
  std::filesystem::path Root;
  TChild::TOptions Ours;    // a helper of our account in the shared station
  TChild::TOptions Theirs;  // one of the other account

  // Skips unless it runs as root and the account could be made. The helper and the library are
  // copied under Root so that the other account can reach them.
  void SetUp() override {
    namespace fs = std::filesystem;
    if (geteuid() != 0) GTEST_SKIP() << "needs root to create a throw-away account";
    Acct.emplace();
    if (!Acct->Made) GTEST_SKIP() << "useradd is not available";
    char tmpl[] = "/tmp/winshared-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    Root = tmpl;
    // mkdtemp creates the directory with mode 0700, which would keep the other account from
    // reaching anything below it.
    chmod(Root.c_str(), 0755);
    fs::path station = Root / "station";
    fs::create_directory(station);
    // Both accounts must create files here, so it is world-writable; the sticky bit stops the
    // throw-away account from deleting files it does not own.
    chmod(station.c_str(), 01777);
    fs::copy_file(HelperPath(), Root / "helper");
    fs::copy_file(WIN_LIBRARY, Root / fs::path(WIN_LIBRARY).filename());
    chmod((Root / "helper").c_str(), 0755);
    chmod((Root / fs::path(WIN_LIBRARY).filename()).c_str(), 0755);
    Ours.Env["WINSTATION_DIR"] = station.string();
    // Copied after the station variable is set, so both helpers use the same station; what follows
    // applies to the other account only.
    Theirs = Ours;
    Theirs.Program = (Root / "helper").string();
    Theirs.Env["LD_LIBRARY_PATH"] = Root.string();
    Theirs.SwitchUser = true;
    Theirs.Uid = Acct->Uid;
    Theirs.Gid = Acct->Gid;
  }
  void TearDown() override {
    std::error_code ec;
    // Root is still empty when SetUp skipped early.
    if (!Root.empty()) std::filesystem::remove_all(Root, ec);
  }
};

}  // namespace

TEST_F(SharedStation, SecondAccountIsAdmittedOnlyWhereTheListNamesIt) {
  TChild creator({"secure", Acct->Name}, Ours);
  // Waiting for this line guarantees that the objects exist before the other account tries to open
  // them.
  ASSERT_EQ(creator.ReadLine(), "ready 1 0");
  struct {
    const char* Kind;
    const char* Name;
    const char* Expect;
  } cases[] = {
      {"mapping", "Madmitted", "1 0 0"},
      {"event", "Eadmitted", "1 0"},
      {"mapping", "Mprivate", "0 5 -1"},
      {"event", "Eprivate", "0 5"},
  };
  for (const auto& c : cases) {
    TChild other({"open", c.Kind, c.Name}, Theirs);
    EXPECT_EQ(other.ReadLine(), c.Expect) << c.Name;
  }
  creator.WriteLine("close");
  creator.Wait();
}

TEST_F(SharedStation, AnotherAccountHoldingEveryLockItCanTakeStallsNobody) {
  // The other account locks, exclusively, every file of the station it can open. Making,
  // opening and closing named objects and registering messages must still go on at once.
  TChild first({"mapping", "Mbefore"}, Ours);
  ASSERT_EQ(first.ReadLine(), "ready 1 0");
  TChild hog({"hog"}, Theirs);
  // rfind with position 0 tests for a prefix. The hog lives to the end of the test, so its locks
  // are held during all the steps below.
  ASSERT_EQ(hog.ReadLine().rfind("holding ", 0), 0u);
  struct {
    std::vector<std::string> Args;
    const char* Expect;
  } cases[] = {
      {{"mapping", "Mafter"}, "ready 1 0"},
      {{"event", "Eafter"}, "ready 1 0"},
      {{"mapping", "Mbefore"}, "ready 1 183"},
  };
  for (const auto& c : cases) {
    TChild ours(c.Args, Ours);
    // A stalled helper makes ReadLine time out and return "", so the comparison fails instead of
    // the test hanging.
    EXPECT_EQ(ours.ReadLine(), c.Expect) << c.Args[1];
    ours.WriteLine("close");
    EXPECT_EQ(ours.ReadLine(), "closed") << c.Args[1];
  }
  TChild reg({"register", "WinTestNotStalled"}, Ours);
  EXPECT_NE(reg.ReadLine(), "");
  // The helper that reopened Mbefore in the loop has closed it again, so this is the last handle
  // to it.
  first.WriteLine("close");
  EXPECT_EQ(first.ReadLine(), "closed");
  TChild gone({"open", "mapping", "Mbefore"}, Ours);
  EXPECT_EQ(gone.ReadLine(), "0 2 -1");  // the last close removed it all the same
}
