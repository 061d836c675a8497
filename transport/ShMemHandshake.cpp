// The protocol object's life, its notify window, and the discovery and connect handshake
// of both sides.
#include <memory>

#include "pack/CommsException.h"
#include "transport/FFLLProtShMem.h"
#include "win/Windows.h"

HWND LastServerWnd = 0;

namespace {

constexpr char NotifyClassName[] = "TffShMemNotifyWindow";

TffBaseCommsProtocol* CreateShMemProtocol(std::string_view Name, std::uint8_t Mode) {
  return new TffShMemProtocol(Name, Mode);
}

const TffCommsProtocolClass ShMemProtocolClass{"TffShMemProtocol", &CreateShMemProtocol};

// Loading the transport files its class under its protocol type.
const bool ShMemProtocolFiled = (ffRegisterProtocolClass(ptSharedMem, &ShMemProtocolClass), true);

}  // namespace

const TffCommsProtocolClass& TffShMemProtocol::ClassRef() {
  (void)ShMemProtocolFiled;
  return ShMemProtocolClass;
}

LRESULT TffShMemProtocol::StaticNotifyWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (Msg == WM_NCCREATE) {
    auto* Create = reinterpret_cast<CREATESTRUCTA*>(LParam);
    SetWindowLongPtrA(Wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(Create->lpCreateParams));
  }
  auto* Self = reinterpret_cast<TffShMemProtocol*>(GetWindowLongPtrA(Wnd, GWLP_USERDATA));
  // Until CreateWindowExA has returned the object does not know its window yet.
  if (Self == nullptr || Self->FNotifyWnd != Wnd) return DefWindowProcA(Wnd, Msg, WParam, LParam);
  TffShMemMessage Message{Msg, WParam, LParam, 0};
  Self->NotifyWndProc(Message);
  return Message.Result;
}

TffShMemProtocol::TffShMemProtocol(std::string_view AName, BYTE AMode) : TffBaseCommsProtocol(AName, AMode) {
  FNeedsPartAcks = false;
  FMaxPacketSize = ShMemMaxPacket;
  static const bool ClassRegistered = [] {
    WNDCLASSA Class;
    Class.lpfnWndProc = &TffShMemProtocol::StaticNotifyWndProc;
    Class.lpszClassName = NotifyClassName;
    return RegisterClassA(&Class) != 0;
  }();
  (void)ClassRegistered;
  // A hidden top-level window: broadcasts reach only top-level windows.
  FNotifyWnd = CreateWindowExA(0, NotifyClassName, "", WS_POPUP, 0, 0, 0, 0, 0, 0, 0, this);
  if (FNotifyWnd != 0) SetTimer(FNotifyWnd, 1, FKeepAliveInterval, nullptr);
  FConnectMsg = RegisterWindowMessageA(ShMemConnectMsgName);
  FDiscoverMsg = RegisterWindowMessageA(ShMemDiscoverMsgName);
}

TffShMemProtocol::~TffShMemProtocol() {
  DestroyNotifyWindow();
  // The base destructor then destroys the connections still listed; each says goodbye.
}

void TffShMemProtocol::CallServer(std::string_view, TffConnID& ConnID) {
  if (FMode == ffModeServer) throw EffCommsException(FF_GENERAL_STRINGS, ffErrServerCannotCall);
  // The client's named objects exist before any server is known.
  auto Connection = std::make_unique<TffShMemConnection>(this, FNotifyWnd, 0, FMode);
  ConnID = 0;
  HWND Server = 0;
  if (LastServerWnd != 0) {
    DWORD_PTR Answer = 0;
    if (SendMessageTimeoutA(LastServerWnd, FConnectMsg, 0, static_cast<LPARAM>(FNotifyWnd), SMTO_BLOCK,
                            ShMemReplyTimeout, &Answer) != 0 &&
        static_cast<LRESULT>(Answer) == ReplyMagic)
      Server = LastServerWnd;
  }
  if (Server == 0) {
    Server = LocateServer();
    LastServerWnd = Server;
  }
  if (Server == 0) return;  // the connection ends here, having no partner to tell
  Connection->SetPartnerWnd(Server);
  RegisterConnection(Connection.get());  // on failure the connection's end tells the server
  ConnID = Connection.release()->ConnectionID();
}

HWND TffShMemProtocol::LocateServer() {
  FFoundServerWnd = 0;
  PostMessageA(HWND_BROADCAST, FDiscoverMsg, FNotifyWnd, ReplyMagic);
  const DWORD Deadline = GetTickCount() + static_cast<DWORD>(ShMemReplyTimeout);
  // Compared as a distance, so that a deadline past the tick count's wrap still counts.
  while (static_cast<std::int32_t>(Deadline - GetTickCount()) > 0 && FFoundServerWnd == 0) {
    MSG Msg;
    // Only the replies: the notify window's other messages wait for the next pump.
    if (PeekMessageA(&Msg, FNotifyWnd, ServerReplyMsg, ServerReplyMsg, PM_REMOVE)) {
      TranslateMessage(&Msg);
      DispatchMessageA(&Msg);
    }
    if (FFoundServerWnd == 0) SleepEx(5, TRUE);
  }
  if (FFoundServerWnd == 0) return 0;
  DWORD_PTR Answer = 0;
  if (SendMessageTimeoutA(FFoundServerWnd, FConnectMsg, 0, static_cast<LPARAM>(FNotifyWnd),
                          SMTO_BLOCK | SMTO_ABORTIFHUNG, ShMemReplyTimeout, &Answer) != 0 &&
      static_cast<LRESULT>(Answer) == ReplyMagic)
    return FFoundServerWnd;
  return 0;
}

void TffShMemProtocol::NotifyWndProc(TffShMemMessage& Message) {
  const HWND From = static_cast<HWND>(Message.WParam);
  // A number that could not be registered is 0, which must not make WM_NULL a request.
  if (FConnectMsg != 0 && Message.Msg == FConnectMsg) {
    if (FMode != ffModeServer) {
      Message.Result = 0;
      return;
    }
    Message.Result = ReplyMagic;
    try {
      AcceptClient(static_cast<HWND>(Message.LParam));
    } catch (...) {
      // The client must not count the connection as made; the failure surfaces from the
      // outermost pump, not inside a send that another connection's wait runs.
      Message.Result = 0;
      if (!FAcceptFailure) FAcceptFailure = std::current_exception();
    }
    return;
  }
  if (FDiscoverMsg != 0 && Message.Msg == FDiscoverMsg) {
    if (FMode == ffModeServer && Message.LParam == ReplyMagic && IsWindow(From))
      PostMessageA(From, ServerReplyMsg, FNotifyWnd, ReplyMagic);
  }
  if (Message.Msg == ServerReplyMsg) {
    if (FFoundServerWnd == 0 && FMode != ffModeServer && Message.LParam == ReplyMagic && IsWindow(From))
      FFoundServerWnd = From;
  }
  switch (Message.Msg) {
    case WM_TIMER: CheckKeepAlives(); break;
    case DataReadyMsg: ProcessDataReady(From); break;
    case PartnerGoneMsg: ProcessPartnerGone(From); break;
    default: break;
  }
  Message.Result = DefWindowProcA(FNotifyWnd, Message.Msg, Message.WParam, Message.LParam);
}
