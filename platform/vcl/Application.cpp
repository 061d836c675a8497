// TApplication and TScreen: the message loop with the framework's key path, form creation
// from form resources, exception reporting and the mouse cursor.
#include <unistd.h>

#include <cstdio>

#include "vcl/Display.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

TApplication* Application = nullptr;
TScreen* Screen = nullptr;

namespace {

// Frees the application, with the forms it owns, while it is whole and the screen still knows
// them; then the screen. Safe to call twice.
void EndGlobals() {
  if (TApplication* a = Application) {
    a->DestroyComponents();
    Application = nullptr;
    delete a;
  }
  TScreen* s = Screen;
  Screen = nullptr;
  delete s;
}

// The application and the screen exist while the framework is loaded, as the framework's
// controls unit makes them when it initialises. A program whose main thread made windows has
// them freed earlier, as that thread ends (see below); this is the end for the others.
struct GlobalObjects {
  GlobalObjects() {
    Application = new TApplication(nullptr);
    Screen = new TScreen(nullptr);
  }
  ~GlobalObjects() { EndGlobals(); }
};
GlobalObjects TheGlobals;

// A thread's own objects go before the process's: returning from main ends the main thread's
// objects in the reverse order of their making, then the static ones. This one is made after
// the thread's message queue (it is armed once a window exists), so it goes before it, and
// before the display and everything else that forms use while they are freed.
struct TThreadEnding {
  ~TThreadEnding() { EndGlobals(); }
};

}  // namespace

void EndApplicationWithThisThread() {
  if (gettid() != getpid()) return;
  static thread_local TThreadEnding ending;
  (void)ending;
}

void HandleControlException(TObject* Sender) {
  if (Application) Application->HandleException(Sender);
}

// ---- TScreen -----------------------------------------------------------------------------

DEFINE_CLASS(TScreen) {}

TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner) {}
TScreen::~TScreen() = default;

void TScreen::SetCursor(TCursor Value) {
  if (FCursor == Value) return;
  FCursor = Value;
  UpdateCursor();
}

Integer TScreen::Cursors(TCursor Index) const {
  // The display's shapes are the standard cursor numbers themselves.
  return (Index <= crDefault && Index >= crSizeAll) ? (Index == crDefault ? crArrow : Index) : 0;
}

TCursor TScreen::CurrentCursor() const { return vcl::display::CurrentCursor(); }

Integer TScreen::Width() const { return vcl::display::ScreenSize().cx; }
Integer TScreen::Height() const { return vcl::display::ScreenSize().cy; }

void TScreen::AddForm(TCustomForm* Form) {
  if (std::find(FForms.begin(), FForms.end(), Form) == FForms.end()) FForms.push_back(Form);
}

void TScreen::RemoveForm(TCustomForm* Form) {
  FForms.erase(std::remove(FForms.begin(), FForms.end(), Form), FForms.end());
  if (FActiveForm == Form) FActiveForm = nullptr;
  if (FCursorControl && GetParentForm(FCursorControl) == Form) FCursorControl = nullptr;
}

void TScreen::SetCursorControl(TControl* Control) {
  if (FCursorControl == Control && FCursor == crDefault) {
    UpdateCursor();
    return;
  }
  FCursorControl = Control;
  UpdateCursor();
}

void TScreen::CursorChanged(TControl* Control) {
  if (Control == FCursorControl) UpdateCursor();
}

void TScreen::ControlDestroyed(TControl* Control) {
  if (FCursorControl == Control) FCursorControl = nullptr;
}

// The pointer shows the screen's cursor if one is set, else that of the control under it
// (its own, or the shape of its kind: an I-beam over text), else the arrow.
void TScreen::UpdateCursor() {
  TCursor c = FCursor;
  if (c == crDefault && FCursorControl) {
    c = FCursorControl->Cursor();
    if (c == crDefault && (Is<TCustomEdit>(FCursorControl))) c = crIBeam;
  }
  if (c == crDefault) c = crArrow;
  vcl::display::SetCursor(c);
}

// ---- TApplication ------------------------------------------------------------------------

DEFINE_CLASS(TApplication) {}

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {}

TApplication::~TApplication() { FMainForm = nullptr; }

void TApplication::Initialize() { FTerminated = false; }

void TApplication::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FMainForm) FMainForm = nullptr;
}

void TApplication::CreateForm(TComponentClass InstanceClass, void* Reference) {
  TComponent* instance = InstanceClass.Create(this);
  // The variable is set before the resource is read, so OnCreate handlers can use it.
  if (Reference) *static_cast<TComponent**>(Reference) = instance;
  try {
    if (Is<TCustomForm>(instance)) static_cast<TCustomForm*>(instance)->InitFromResource();
  } catch (...) {
    if (Reference) *static_cast<TComponent**>(Reference) = nullptr;
    delete instance;
    throw;
  }
  if (!FMainForm && Is<TCustomForm>(instance)) {
    FMainForm = static_cast<TCustomForm*>(instance);
    FMainForm->FreeNotification(this);
  }
}

void TApplication::Run() {
  FRunning = true;
  if (FMainForm && FShowMainForm) FMainForm->Show();
  while (!FTerminated) {
    try {
      HandleMessage();
    } catch (...) {
      HandleException(this);
    }
    if (!FMainForm) break;
  }
  FRunning = false;
}

// The loop ends when the quit message it posts comes through, after what is queued before.
void TApplication::Terminate() { PostQuitMessage(0); }

bool TApplication::ProcessMessage(MSG& Msg) {
  if (!PeekMessageA(&Msg, 0, 0, 0, PM_REMOVE)) return false;
  if (Msg.message == WM_QUIT) {
    FTerminated = true;
    return true;
  }
  if (!IsKeyMsg(Msg)) {
    TranslateMessage(&Msg);
    DispatchMessageA(&Msg);
  }
  return true;
}

void TApplication::ProcessMessages() {
  vcl::display::PumpInput();
  MSG msg;
  while (ProcessMessage(msg)) {
  }
  vcl::display::Flush();
}

void TApplication::HandleMessage() {
  vcl::display::PumpInput();
  MSG msg;
  if (!ProcessMessage(msg)) Idle();
}

void TApplication::Idle() {
  bool done = true;
  if (FOnIdle) {
    try {
      FOnIdle(this, done);
    } catch (...) {
      HandleException(this);
    }
  }
  vcl::display::Flush();
  if (FTerminated) return;
  // With windows on a screen the loop also watches the display's input, which arrives
  // outside the window system's queue.
  if (vcl::display::HasWindows())
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  else
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
}

void TApplication::HandleException(TObject* Sender) {
  (void)Sender;
  std::exception_ptr e = std::current_exception();
  if (!e) return;
  try {
    std::rethrow_exception(e);
  } catch (const EAbort&) {
    // The silent exception ends an operation without a word.
  } catch (Exception& ex) {
    FLastExceptionText = ex.Message();
    if (FOnException)
      FOnException(Sender, &ex);
    else
      ShowException(ex);
  } catch (const std::exception& ex) {
    Exception wrapped(ex.what());
    FLastExceptionText = wrapped.Message();
    if (FOnException)
      FOnException(Sender, &wrapped);
    else
      ShowException(wrapped);
  } catch (...) {
    Exception wrapped("Unknown exception");
    FLastExceptionText = wrapped.Message();
    ShowException(wrapped);
  }
}

void TApplication::ShowException(const Exception& E) {
  String msg = E.Message();
  if (!msg.empty() && msg.back() != '.') msg += '.';
  std::fprintf(stderr, "%s\n", msg.c_str());
  MessageBox(msg, FTitle.empty() ? "Error" : FTitle, MB_OK | MB_ICONERROR);
}

int TApplication::MessageBox(const String& Text, const String& Caption, UINT Flags) {
  // A small modal form: the text, and OK (and Cancel) buttons; Return presses OK, Escape
  // Cancel, closing the box counts as Cancel.
  TForm* box = new TForm(nullptr);
  box->SetBorderStyle(bsDialog);
  box->SetCaption(Caption);
  box->SetPosition(poScreenCenter);
  TLabel* label = new TLabel(box);
  label->SetParent(box);
  label->SetCaption(Text);
  label->SetBounds(16, 16, 10, 13);
  label->SetAutoSize(true);
  const int textW = std::max(label->Width(), 160);
  const bool cancel = (Flags & 0x0F) == MB_OKCANCEL;
  const int buttons = cancel ? 2 : 1;
  const int clientW = std::max(textW + 32, buttons * 83 + 16);
  const int clientH = 16 + label->Height() + 16 + 25 + 12;
  box->SetClientWidth(clientW);
  box->SetClientHeight(clientH);
  int x = (clientW - (buttons * 75 + (buttons - 1) * 8)) / 2;
  TButton* ok = new TButton(box);
  ok->SetParent(box);
  ok->SetCaption("OK");
  ok->SetBounds(x, clientH - 37, 75, 25);
  ok->SetModalResult(mrOk);
  ok->SetDefault(true);
  if (!cancel) ok->SetCancel(true);
  if (cancel) {
    TButton* c = new TButton(box);
    c->SetParent(box);
    c->SetCaption("Cancel");
    c->SetBounds(x + 83, clientH - 37, 75, 25);
    c->SetModalResult(mrCancel);
    c->SetCancel(true);
  }
  TModalResult r = mrCancel;
  try {
    r = box->ShowModal();
  } catch (...) {
    delete box;
    throw;
  }
  delete box;
  return r == mrOk ? IDOK : IDCANCEL;
}
