// Helper process for the window-system tests: each command sets up windows or objects in
// the station named by WINSTATION_DIR, reports on standard output line by line, and runs
// until killed or told to stop on standard input.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "win/Windows.h"

namespace {

// Runs one command per process, picked by the first argument, and reports each step through Say so
// that a parent reading the output can keep pace with it. The window commands share Proc, which
// handles the two registered messages and the numbers below; Loop feeds it, except in the hung
// window, whose thread only sleeps. The object commands make or open named mappings and events,
// some holding them until standard input brings a line or closes. A missing or unknown command
// ends with exit status 2.
constexpr UINT kOrder = WM_USER + 1;   // wParam: sequence number, printed
constexpr UINT kEcho = WM_USER + 2;    // posted back to wParam
constexpr UINT kSlow = WM_USER + 3;    // sent: sleeps lParam ms, answers 7
constexpr UINT kNested = WM_USER + 4;  // sent: sends kNestedBack to wParam first
constexpr UINT kNestedBack = WM_USER + 5;

// Registered at run time, so Proc has to compare them with if: they cannot be case labels. main
// fills both before it makes a window.
UINT gPing, gBroadcast;

void Say(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Say(const char* fmt, ...) {
  va_list a;
  va_start(a, fmt);
  vprintf(fmt, a);
  va_end(a);
  printf("\n");
  // Standard output into a pipe is fully buffered; without the flush the parent would wait for a
  // line that a killed helper never delivers.
  fflush(stdout);
}

LRESULT Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == gPing) return static_cast<LRESULT>(wp * 2 + 1);
  if (msg == gBroadcast) {
    Say("got %u %lu", h, static_cast<unsigned long>(wp));
    return 0;
  }
  switch (msg) {
    case kOrder: Say("post %u %lu", h, static_cast<unsigned long>(wp)); return 0;
    // Swaps the addresses: the receiver finds this window in wParam and can post back to it. Two
    // windows that both use Proc would go on echoing without end.
    case kEcho: PostMessageA(static_cast<HWND>(wp), kEcho, h, lp); return 0;
    case kSlow: Sleep(static_cast<DWORD>(lp)); return 7;
    case kNested: {
      DWORD_PTR r = 0;
      // Runs while the first sender still waits for its own answer. If wParam is that sender's
      // window, it must serve kNestedBack during its wait, or this send fails after 5000 ms. A
      // reply of 5 comes back as 105, a failed send as -1.
      BOOL ok =
          static_cast<BOOL>(SendMessageTimeoutA(static_cast<HWND>(wp), kNestedBack, 0, 0, SMTO_NORMAL, 5000, &r));
      return ok ? static_cast<LRESULT>(r) + 100 : -1;
    }
  }
  return DefWindowProcA(h, msg, wp, lp);
}

HWND MakeWindow(HWND parent) {
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc;
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "HelperWindow";
    RegisterClassA(&wc);
    registered = true;
  }
  return CreateWindowExA(0, "HelperWindow", "", parent ? WS_CHILD : WS_POPUP, 0, 0, 10, 10, parent, 0, 0, nullptr);
}

void Loop() {
  MSG m;
  while (GetMessageA(&m, 0, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

// Blocks until a line arrives on standard input (or it closes).
std::string ReadCommand() {
  char buf[256];
  if (!fgets(buf, sizeof buf, stdin)) return "";
  std::string s(buf);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

int OpenReport(const char* kind, const char* name) {
  HANDLE h = 0;
  if (!std::strcmp(kind, "mapping")) {
    h = OpenFileMappingA(FILE_MAP_WRITE, FALSE, name);
    DWORD e = GetLastError();
    int first = -1;
    if (h) {
      if (auto* p = static_cast<unsigned char*>(MapViewOfFile(h, FILE_MAP_WRITE, 0, 0, 0))) {
        first = p[0];
        UnmapViewOfFile(p);
      }
    }
    Say("%d %lu %d", h ? 1 : 0, static_cast<unsigned long>(e), first);
  } else {
    h = OpenEventA(EVENT_ALL_ACCESS, FALSE, name);
    Say("%d %lu", h ? 1 : 0, static_cast<unsigned long>(GetLastError()));
  }
  // Closed only after the report, so a parent that has read the line must still wait for the exit
  // before it expects the object to be gone.
  if (h) CloseHandle(h);
  return 0;
}

// Admits the account `user` besides our own, with the two-entry list the transport builds.
bool Admit(HANDLE h, const char* user) {
  HANDLE tok = 0;
  BYTE tu[128];
  DWORD len = 0;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &tok) ||
      !GetTokenInformation(tok, TokenUser, tu, sizeof tu, &len))
    return false;
  CloseHandle(tok);
  PSID self = reinterpret_cast<TOKEN_USER*>(tu)->User.Sid;
  BYTE other[SECURITY_MAX_SID_SIZE];
  DWORD cb = sizeof other;
  char dom[64];
  DWORD cd = sizeof dom;
  SID_NAME_USE use;
  if (!LookupAccountNameA(nullptr, user, other, &cb, dom, &cd, &use)) return false;
  // An ACCESS_ALLOWED_ACE already counts the first DWORD of its SID, hence the subtraction. With
  // an 8-byte ACL, 12-byte entries and two 28-byte SIDs this gives 8 + 2 * 8 + 56 = 80; two SIDs
  // of 68 bytes, the maximum, need 160.
  DWORD aclLen =
      sizeof(ACL) + 2 * (sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD)) + GetLengthSid(self) + GetLengthSid(other);
  alignas(8) BYTE aclBuf[256];
  auto* acl = reinterpret_cast<PACL>(aclBuf);
  SECURITY_DESCRIPTOR sd;
  // The list and the descriptor must be initialised before they are filled. The first failure
  // skips the rest, so the object's protection is replaced only once the whole list stands.
  return InitializeAcl(acl, aclLen, ACL_REVISION) && AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, self) &&
         AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, other) &&
         InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION) &&
         SetSecurityDescriptorDacl(&sd, TRUE, acl, FALSE) &&
         SetKernelObjectSecurity(h, DACL_SECURITY_INFORMATION, &sd);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string cmd = argv[1];
  gPing = RegisterWindowMessageA("WinTestPing");
  gBroadcast = RegisterWindowMessageA("WinTestBroadcast");
  if (cmd == "register") {
    std::string line;
    for (int i = 2; i < argc; ++i) line += std::to_string(RegisterWindowMessageA(argv[i])) + " ";
    Say("%s", line.c_str());
    return 0;
  }
  if (cmd == "window") {  // window [lazy-ms]: a top-level window and its child
    HWND top = MakeWindow(0);
    HWND child = MakeWindow(top);
    Say("hwnd %u %u", top, child);
    if (argc > 2) {
      Sleep(static_cast<DWORD>(std::atoi(argv[2])));
      Say("pumping");
    }
    Loop();
    return 0;
  }
  if (cmd == "hung") {  // a window whose thread never retrieves messages
    HWND top = MakeWindow(0);
    Say("hwnd %u", top);
    Sleep(INFINITE);
  }
  if (cmd == "poster") {  // poster <hwnd> <count>: posts kOrder 0..count-1, then exits
    HWND to = static_cast<HWND>(std::strtoul(argv[2], nullptr, 10));
    int n = std::atoi(argv[3]);
    // Counts only posts refused by a full queue; a post that fails for another reason is not
    // reported.
    int failed = 0;
    for (int i = 0; i < n; ++i)
      if (!PostMessageA(to, kOrder, static_cast<WPARAM>(i), 0) && GetLastError() == ERROR_NOT_ENOUGH_QUOTA)
        ++failed;
    Say("posted %d", failed);
    return 0;
  }
  if (cmd == "mapping" || cmd == "event") {  // <kind> <name> [byte]: create, hold until "close"
    HANDLE h;
    if (cmd == "mapping") {
      h = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 65536, argv[2]);
      // Taken at once, since mapping the view may change it. It tells a new object (0) from one
      // that already existed (183).
      DWORD e = GetLastError();
      if (h && argc > 3) {
        auto* p = static_cast<unsigned char*>(MapViewOfFile(h, FILE_MAP_WRITE, 0, 0, 65536));
        if (p) {
          std::memset(p, std::atoi(argv[3]), 65536);
          UnmapViewOfFile(p);
        }
      }
      Say("ready %d %lu", h ? 1 : 0, static_cast<unsigned long>(e));
    } else {
      h = CreateEventA(nullptr, FALSE, FALSE, argv[2]);
      Say("ready %d %lu", h ? 1 : 0, static_cast<unsigned long>(GetLastError()));
    }
    for (;;) {
      std::string c = ReadCommand();
      if (c == "set") {
        SetEvent(h);
        Say("done");
      } else if (c == "wait") {
        DWORD r = WaitForSingleObject(h, 5000);
        Say("waited %lu", static_cast<unsigned long>(r));
      } else {
        // Any other line lands here, and so does a closed input, which ReadCommand returns as an
        // empty string.
        CloseHandle(h);
        Say("closed");
        return 0;
      }
    }
  }
  if (cmd == "open") return OpenReport(argv[2], argv[3]);  // open <mapping|event> <name>
  if (cmd == "race") {  // race <name> <slot> <rounds>: make or open, then check the name still gives it
    int slot = std::atoi(argv[3]), rounds = std::atoi(argv[4]), wrong = 0;
    for (int i = 0; i < rounds; ++i) {
      HANDLE a = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, argv[2]);
      auto* pa = a ? static_cast<volatile int*>(MapViewOfFile(a, FILE_MAP_WRITE, 0, 0, 0)) : nullptr;
      HANDLE b = OpenFileMappingA(FILE_MAP_WRITE, FALSE, argv[2]);
      auto* pb = b ? static_cast<volatile int*>(MapViewOfFile(b, FILE_MAP_WRITE, 0, 0, 0)) : nullptr;
      // Each racer writes to its own int, so slot must stay below 1024 (4096 / 4). The value
      // starts at 1 because a fresh object reads as zero: were b a second object, writing 0 in the
      // first round would go unnoticed.
      if (pa && pb) pa[slot] = i + 1;
      if (!pa || !pb || pb[slot] != i + 1) ++wrong;
      if (pa) UnmapViewOfFile(const_cast<int*>(pa));
      if (pb) UnmapViewOfFile(const_cast<int*>(pb));
      CloseHandle(b);
      CloseHandle(a);
    }
    Say("wrong %d", wrong);
    return 0;
  }
  if (cmd == "hog") {  // hog: exclusive locks on every station file it can open, held until stopped
    std::string dir = std::getenv("WINSTATION_DIR");
    int held = 0;
    for (const char* sub : {"", "/w", "/t", "/q", "/o"}) {
      DIR* d = opendir((dir + sub).c_str());
      while (dirent* e = d ? readdir(d) : nullptr) {
        // readdir also returns directories, with . and .. among them. A lock belongs to one open
        // description, so opening something already locked again fails under LOCK_NB and is not
        // counted twice. O_NONBLOCK keeps a FIFO from stalling the open.
        int fd = open((dir + sub + "/" + e->d_name).c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW);
        if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0) ++held;  // kept open: the lock stays
      }
      if (d) closedir(d);
    }
    Say("holding %d", held);
    ReadCommand();
    return 0;
  }
  if (cmd == "secure") {  // secure <user>: objects admitting <user>, and objects that do not
    HANDLE ma = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "Madmitted");
    HANDLE ea = CreateEventA(nullptr, FALSE, TRUE, "Eadmitted");
    HANDLE md = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "Mprivate");
    HANDLE ed = CreateEventA(nullptr, FALSE, TRUE, "Eprivate");
    // The private pair skips Admit and keeps the protection it was created with.
    bool ok = ma && ea && md && ed && Admit(ma, argv[2]) && Admit(ea, argv[2]);
    Say("ready %d %lu", ok ? 1 : 0, static_cast<unsigned long>(GetLastError()));
    ReadCommand();
    return 0;
  }
  return 2;
}
