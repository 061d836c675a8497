// Forms, the screen and the application.
//
// TCustomForm is a top-level window with a frame (caption and borders drawn around its client
// area by the display), an active control, dialog keys (Tab, Return, Escape) and the close
// sequence. TScreen knows the forms and the mouse cursor. TApplication creates forms from
// their form resources, runs the message loop with the framework's key path, and reports
// exceptions (silently for EAbort). Forms are built in Forms.cpp, TApplication and TScreen in
// Application.cpp.
//
//   Application->Initialize();
//   Application->CreateForm(TForm1::StaticClass(), &Form1);   // reads the TFORM1 resource
//   Application->Run();                                        // until the main form closes
#pragma once
#include <vector>

#include "vcl/Controls.h"
#include "vcl/gfx/Surface.h"

class TButton;

DECLARE_ENUM(TCloseAction, caNone, caHide, caFree, caMinimize)
DECLARE_ENUM(TPosition, poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter,
             poDesktopCenter, poMainFormCenter, poOwnerFormCenter)
DECLARE_ENUM(TWindowState, wsNormal, wsMinimized, wsMaximized)
using TCloseEvent = TMethodPtr<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = TMethodPtr<void(TObject* Sender, bool& CanClose)>;

// ---- TCustomForm -------------------------------------------------------------------------
class TCustomForm : public TWinControl {
  DECLARE_CLASS(TCustomForm, TWinControl)
public:
  explicit TCustomForm(TComponent* AOwner);
  ~TCustomForm() override;
  void BeforeDestruction() override;

  // Reads the form resource named after the class (rtRCData, "TFORM1") of the module that
  // defines it into this form; then OnCreate runs unless OldCreateOrder. Application's
  // CreateForm calls it; a form made by hand may call it after construction.
  void InitFromResource();

  void Show();
  void Hide();
  // Asks OnCloseQuery, then OnClose; the main form's close ends the application.
  void Close();
  // Frees the form once the messages in the queue are handled.
  void Release();
  // Runs a loop of its own until ModalResult is set or the form closes.
  TModalResult ShowModal();
  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult Value) { FModalResult = Value; }

  TWinControl* ActiveControl() const { return FActiveControl; }
  void SetActiveControl(TWinControl* Control);
  // Gives the focus to a control of this form (made visible ones only).
  void FocusControl(TWinControl* Control);
  bool KeyPreview() const { return FKeyPreview; }
  void SetKeyPreview(bool Value) { FKeyPreview = Value; }
  bool OldCreateOrder() const { return FOldCreateOrder; }
  void SetOldCreateOrder(bool Value) { FOldCreateOrder = Value; }
  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle Value);
  TPosition Position() const { return FPosition; }
  void SetPosition(TPosition Value) { FPosition = Value; }
  Integer PixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(Integer Value) { FPixelsPerInch = Value; }
  Integer TextHeight() const { return FTextHeight; }
  void SetTextHeight(Integer Value) { FTextHeight = Value; }
  TCanvas* Canvas() const { return FCanvas.get(); }

  TNotifyEvent OnCreate() const { return FOnCreate; }
  void SetOnCreate(TNotifyEvent V) { FOnCreate = V; }
  TNotifyEvent OnDestroy() const { return FOnDestroy; }
  void SetOnDestroy(TNotifyEvent V) { FOnDestroy = V; }
  TNotifyEvent OnShow() const { return FOnShow; }
  void SetOnShow(TNotifyEvent V) { FOnShow = V; }
  TNotifyEvent OnPaint() const { return FOnPaint; }
  void SetOnPaint(TNotifyEvent V) { FOnPaint = V; }
  TCloseEvent OnClose() const { return FOnClose; }
  void SetOnClose(TCloseEvent V) { FOnClose = V; }
  TCloseQueryEvent OnCloseQuery() const { return FOnCloseQuery; }
  void SetOnCloseQuery(TCloseQueryEvent V) { FOnCloseQuery = V; }

  // The surface the form and its controls draw on, at the size of the client area.
  vcl::Surface* TopLevelSurface() override { return &FSurface; }
  const vcl::Surface& Surface() const { return FSurface; }
  void SurfaceChanged() override;
  // Paints the whole form now and returns its pixels; SaveToPng writes them to a file.
  const vcl::Surface& Snapshot();
  void SaveToPng(const String& FileName);

  TRect ClientRect() const override;
  TPoint ClientOrigin() const override;
  TPoint WindowExtent() const override;
  // Width and height the frame adds around the client area.
  TSize FrameSize() const;
  bool Showing() const override { return Visible(); }
  void Dispatch(TMessage& Message) override;
  // Its controls, then (as the root) the components it owns that have no parent.

  // Bookkeeping of the focus (called by the controls).
  void FocusArrived(TWinControl* Control);
  void ControlRemoving(TWinControl* Control);
  // The default and cancel buttons for Return and Escape.
  void SetDefaultButton(TButton* B, bool Default);
  void SetCancelButton(TButton* B, bool Cancel);

protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateHandleDone() override;
  void BoundsChanged() override;
  void Loaded() override;
  void PaintWindow(HDC DC) override;
  virtual void DoCreate();
  virtual void DoClose(TCloseAction& Action);
  virtual bool CloseQuery();
  void SetText(const String& Value) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // Tab, Return and Escape; true when taken.
  bool DialogKey(Word Key);

private:
  void ShowingChanged();

  vcl::Surface FSurface;
  std::unique_ptr<TCanvas> FCanvas;
  TWinControl* FActiveControl = nullptr;
  std::vector<TButton*> FDefaultButtons;
  std::vector<TButton*> FCancelButtons;
  bool FKeyPreview = false;
  bool FOldCreateOrder = false;
  TFormBorderStyle FBorderStyle = bsSizeable;
  TPosition FPosition = poDesigned;
  Integer FPixelsPerInch = 96;
  Integer FTextHeight = 13;
  TModalResult FModalResult = mrNone;
  bool FInModal = false;
  TNotifyEvent FOnCreate;
  TNotifyEvent FOnDestroy;
  TNotifyEvent FOnShow;
  TNotifyEvent FOnPaint;
  TCloseEvent FOnClose;
  TCloseQueryEvent FOnCloseQuery;
};
using TCustomFormClass = TClassOf<TCustomForm>;

class TForm : public TCustomForm {
  DECLARE_CLASS(TForm, TCustomForm)
public:
  explicit TForm(TComponent* AOwner) : TCustomForm(AOwner) {}
};

// ---- TScreen ----------------------------------------------------------------------------
class TScreen : public TComponent {
  DECLARE_CLASS(TScreen, TComponent)
public:
  explicit TScreen(TComponent* AOwner);
  ~TScreen() override;

  // A cursor for the whole application (crDefault: each control's own).
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor Value);
  // The shapes the display knows, by cursor number (crHSplit ...); 0 for an unknown one.
  Integer Cursors(TCursor Index) const;
  // The shape the pointer shows now.
  TCursor CurrentCursor() const;

  int FormCount() const { return static_cast<int>(FForms.size()); }
  TCustomForm* Forms(int Index) const { return FForms.at(static_cast<std::size_t>(Index)); }
  TCustomForm* ActiveForm() const { return FActiveForm; }
  TWinControl* ActiveControl() const { return FActiveForm ? FActiveForm->ActiveControl() : nullptr; }
  Integer Width() const;
  Integer Height() const;

  // Bookkeeping by the framework.
  void AddForm(TCustomForm* Form);
  void RemoveForm(TCustomForm* Form);
  void SetActiveForm(TCustomForm* Form) { FActiveForm = Form; }
  void SetCursorControl(TControl* Control);
  void CursorChanged(TControl* Control);
  void ControlDestroyed(TControl* Control);

private:
  void UpdateCursor();
  TCursor FCursor = crDefault;
  TControl* FCursorControl = nullptr;
  std::vector<TCustomForm*> FForms;
  TCustomForm* FActiveForm = nullptr;
};

// ---- TApplication ------------------------------------------------------------------------
using TExceptionEvent = TMethodPtr<void(TObject* Sender, Exception* E)>;
using TIdleEvent = TMethodPtr<void(TObject* Sender, bool& Done)>;

constexpr UINT MB_OK = 0x0000, MB_OKCANCEL = 0x0001, MB_ICONERROR = 0x0010, MB_ICONWARNING = 0x0030,
               MB_ICONINFORMATION = 0x0040;
constexpr int IDOK = 1, IDCANCEL = 2;

class TApplication : public TComponent {
  DECLARE_CLASS(TApplication, TComponent)
public:
  explicit TApplication(TComponent* AOwner);
  ~TApplication() override;

  void Initialize();
  // Creates a form of the class from its form resource into *Reference (set before the
  // resource is read, as handlers may use it); the first form made is the main form.
  void CreateForm(TComponentClass InstanceClass, void* Reference);
  template <class T>
  void CreateForm(T*& Reference) {
    CreateForm(T::StaticClass(), &Reference);
  }
  // Shows the main form and handles messages until Terminate.
  void Run();
  // Handles every message waiting now.
  void ProcessMessages();
  // Handles one message, or waits for one when there is none.
  void HandleMessage();
  void Terminate();
  bool Terminated() const { return FTerminated; }

  // Reports the exception being handled: OnException if assigned, else a message box with
  // its text. EAbort is swallowed silently.
  void HandleException(TObject* Sender);
  void ShowException(const Exception& E);
  // A modal box with the text and an OK button (OK and Cancel with MB_OKCANCEL).
  int MessageBox(const String& Text, const String& Caption, UINT Flags = MB_OK);

  TCustomForm* MainForm() const { return FMainForm; }
  const String& Title() const { return FTitle; }
  void SetTitle(const String& Value) { FTitle = Value; }
  bool ShowMainForm() const { return FShowMainForm; }
  void SetShowMainForm(bool Value) { FShowMainForm = Value; }
  TExceptionEvent OnException() const { return FOnException; }
  void SetOnException(TExceptionEvent V) { FOnException = V; }
  TIdleEvent OnIdle() const { return FOnIdle; }
  void SetOnIdle(TIdleEvent V) { FOnIdle = V; }
  // The text of the last exception reported (for scripted runs and tests).
  const String& LastExceptionText() const { return FLastExceptionText; }

  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  bool ProcessMessage(MSG& Msg);
  void Idle();

  TCustomForm* FMainForm = nullptr;
  bool FTerminated = false;
  bool FShowMainForm = true;
  bool FRunning = false;
  String FTitle;
  String FLastExceptionText;
  TExceptionEvent FOnException;
  TIdleEvent FOnIdle;
};

extern TApplication* Application;
extern TScreen* Screen;

// The guard of every dispatched message: reports the exception being handled.
void HandleControlException(TObject* Sender);
// Called by the framework once the program's thread has a window: the application (and the
// forms it owns) then ends as that thread ends, while its message queue and the display are
// still there. Only the program's main thread counts.
void EndApplicationWithThisThread();
