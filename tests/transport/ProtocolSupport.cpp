/*
 * Gives each test process a private station directory and starts the pack's programs inside it.
 * The static Station object sets WINSTATION_DIR during static initialisation, and child processes
 * get the variable through the environment that TPartner passes on. StartServer reads the server's
 * first output line to learn its window, ServerSays compares later lines with a pattern, and
 * TWatchWindow counts messages as the thread dispatches them.
 */
#include "ProtocolSupport.h"

#include <dirent.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "win/Windows.h"

namespace {

// Before any test runs, so that the first window-system call sees it and the programs the
// tests start inherit it: discoveries must reach only this test's servers.
struct TPrivateStation {
  std::string Root;
  std::string Dir;
  pid_t Owner = getpid();
  TPrivateStation() {
    char Template[] = "/tmp/shmem-protocol-XXXXXX";
    // On failure Root and Dir stay empty, the environment is left as it was and the destructor
    // removes nothing.
    if (mkdtemp(Template) == nullptr) return;
    Root = Template;
    Dir = Root + "/station";
    setenv("WINSTATION_DIR", Dir.c_str(), 1);
  }
  ~TPrivateStation() {
    std::error_code Ignored;
    // A forked copy of this process that ran the destructor would have another process number and
    // so leaves the directory to its maker.
    if (!Root.empty() && getpid() == Owner) std::filesystem::remove_all(Root, Ignored);
  }
} Station;

constexpr char WatchClass[] = "TransportTestWatch";

}  // namespace

const std::string& TestStationDir() { return Station.Dir; }

std::vector<std::string> StationObjects() {
  std::vector<std::string> Names;
  if (DIR* D = opendir((Station.Dir + "/o").c_str())) {
    while (dirent* E = readdir(D))
      if (E->d_name[0] != '.') Names.emplace_back(E->d_name);
    closedir(D);
  }
  return Names;
}

TServerProcess StartServer(const std::vector<std::string>& Args, const TPartnerStart& Options) {
  TPartnerStart S = Options;
  // Replaces whatever Argv the options carried; the other options are kept, apart from StopSignal.
  S.Argv = {PACK_SERVER_PATH};
  S.Argv.insert(S.Argv.end(), Args.begin(), Args.end());
  S.StopSignal = SIGTERM;
  TServerProcess Server;
  Server.Process = std::make_unique<TPartner>(S);
  // "packserver: listening (notify window N, keep-alive M ms)"
  std::string Line = Server.Process->ReadLine(nullptr, 20000);
  auto Pos = Line.find("notify window ");
  // "notify window " has 14 characters, and stoul stops at the comma: "notify window 4100,
  // keep-alive" gives 4100. Without the text Wnd stays 0, which callers can test.
  if (Pos != std::string::npos) Server.Wnd = static_cast<HWND>(std::stoul(Line.substr(Pos + 14)));
  return Server;
}

TPartner* StartClient(std::vector<std::unique_ptr<TPartner>>& Keep, const std::vector<std::string>& Args,
                      const TPartnerStart& Options) {
  TPartnerStart S = Options;
  S.Argv = {PACK_CLIENT_PATH};
  S.Argv.insert(S.Argv.end(), Args.begin(), Args.end());
  S.StopSignal = SIGTERM;
  Keep.push_back(std::make_unique<TPartner>(S));
  // Keep owns the process; the pointer stays good when the vector grows, since only the unique_ptr
  // moves.
  return Keep.back().get();
}

namespace {

bool Matches(std::string_view Line, std::string_view Pattern) {
  std::size_t L = 0;
  for (char P : Pattern) {
    if (P != '#') {
      if (L >= Line.size() || Line[L++] != P) return false;
      continue;
    }
    // '#' takes the whole run of digits and needs at least one: "client # left" matches "client 42
    // left" but not "client x left".
    std::size_t Start = L;
    while (L < Line.size() && Line[L] >= '0' && Line[L] <= '9') ++L;
    if (L == Start) return false;
  }
  return L == Line.size();
}

}  // namespace

testing::AssertionResult ServerSays(TServerProcess& Server, std::string_view Pattern, int TimeoutMs) {
  std::string Line = Server.Line(TimeoutMs);
  if (Matches(Line, Pattern)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "the server said \"" << Line << "\", not \"" << Pattern << "\"";
}

TWatchWindow::TWatchWindow() {
  WNDCLASSA Existing;
  // A class can be registered only once per process, so later windows reuse it.
  if (!GetClassInfoA(0, WatchClass, &Existing)) {
    WNDCLASSA Class;
    Class.lpfnWndProc = &TWatchWindow::Proc;
    Class.lpszClassName = WatchClass;
    RegisterClassA(&Class);
  }
  FWnd = CreateWindowExA(0, WatchClass, "", WS_POPUP, 0, 0, 0, 0, 0, 0, 0, this);
}

TWatchWindow::~TWatchWindow() {
  if (FWnd != 0) DestroyWindow(FWnd);
}

LRESULT TWatchWindow::Proc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  // The creation parameter is the object itself. Messages that come before it is stored find Self
  // null and get only the default handling.
  if (Msg == WM_NCCREATE)
    SetWindowLongPtrA(Wnd, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(LParam)->lpCreateParams));
  auto* Self = reinterpret_cast<TWatchWindow*>(GetWindowLongPtrA(Wnd, GWLP_USERDATA));
  static const UINT Discover = RegisterWindowMessageA(ShMemDiscoverMsgName);
  if (Self != nullptr && Msg == Discover) ++Self->Broadcasts;
  if (Self != nullptr && Msg == PartnerGoneMsg) Self->GoneFrom.push_back(static_cast<HWND>(WParam));
  return DefWindowProcA(Wnd, Msg, WParam, LParam);
}
