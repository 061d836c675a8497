// Controls: the base of everything visible on a form.
//
// TControl has a position in its parent's client area, a font, a colour, a cursor and the
// mouse methods; TGraphicControl draws on its parent's window; TWinControl owns a window of
// the window system (made on first need through CreateParams), holds child controls, takes
// the keyboard focus and runs the key path; TCustomControl is a windowed control with a
// canvas and a Paint method.
//
// One path for events: the window procedure hands every message to WndProc, which dispatches
// by message number (Dispatch) to the handler; handlers call the dynamic methods (MouseDown,
// KeyDown ...), which call the published events. Messages nobody handles go to
// DefaultHandler, which is where a standard control keeps the behaviour of its window class
// (a list box selecting a row, an edit inserting a character).
//
// Sections: types and events - TControl - TWinControl - TCustomControl/TGraphicControl -
// helpers (FindControl, GetParentForm, the key path). Built in Controls.cpp (TControl),
// WinControl.cpp (TWinControl) and ControlPaint.cpp (painting windowed controls).
#pragma once
#include <memory>
#include <vector>

#include "vcl/Classes.h"
#include "vcl/Graphics.h"
#include "vcl/Messages.h"
#include "win/Windows.h"

class TWinControl;
class TCustomForm;
class TPopupMenu;

// ---- types and events -------------------------------------------------------------------
DECLARE_ENUM(TAlign, alNone, alTop, alBottom, alLeft, alRight, alClient)
DECLARE_ENUM(TMouseButton, mbLeft, mbRight, mbMiddle)
DECLARE_ENUM(TShiftStateFlag, ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble)
using TShiftState = TSetOf<TShiftStateFlag>;
// The border of edits, list boxes, memos, pictures and (with more values) forms.
DECLARE_ENUM(TFormBorderStyle, bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin)
using TBorderStyle = TFormBorderStyle;
DECLARE_ENUM(TControlStateFlag, csLButtonDown, csClicked, csPalette, csReadingState, csAlignmentNeeded, csFocusing,
             csCreating, csPaintCopy, csCustomPaint, csDestroyingHandle, csDocking)
using TControlState = TSetOf<TControlStateFlag>;
DECLARE_ENUM(TControlStyleFlag, csAcceptsControls, csCaptureMouse, csDesignInteractive, csClickEvents, csFramed,
             csSetCaption, csOpaque, csDoubleClicks, csFixedWidth, csFixedHeight, csNoDesignVisible,
             csReplicatable, csNoStdEvents, csDisplayDragImage, csReflector, csActionClient, csMenuEvents)
using TControlStyle = TSetOf<TControlStyleFlag>;

// Cursors: negative numbers are the standard shapes.
using TCursor = std::int16_t;
constexpr TCursor crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4, crSizeNESW = -6,
                  crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9, crUpArrow = -10, crHourGlass = -11, crDrag = -12,
                  crNoDrop = -13, crHSplit = -14, crVSplit = -15, crMultiDrag = -16, crSQLWait = -17, crNo = -18,
                  crAppStart = -19, crHelp = -20, crHandPoint = -21, crSizeAll = -22;
PTypeInfo TypeInfo_TCursor();

// The answer of a modal form (a button's ModalResult ends it).
using TModalResult = Integer;
constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2;

// Dragging: how a control starts it and the events it reports. The framework stores these
// with a control and fires nothing itself: no drag-and-drop is built here.
DECLARE_ENUM(TDragMode, dmManual, dmAutomatic)
DECLARE_ENUM(TDragState, dsDragEnter, dsDragLeave, dsDragMove)
class TDragObject;
using THelpContext = Integer;

using TMouseEvent =
    TMethodPtr<void(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y)>;
using TMouseMoveEvent = TMethodPtr<void(TObject* Sender, TShiftState Shift, Integer X, Integer Y)>;
using TKeyEvent = TMethodPtr<void(TObject* Sender, Word& Key, TShiftState Shift)>;
using TKeyPressEvent = TMethodPtr<void(TObject* Sender, char& Key)>;
using TDragDropEvent = TMethodPtr<void(TObject* Sender, TObject* Source, Integer X, Integer Y)>;
using TDragOverEvent =
    TMethodPtr<void(TObject* Sender, TObject* Source, Integer X, Integer Y, TDragState State, bool& Accept)>;
using TEndDragEvent = TMethodPtr<void(TObject* Sender, TObject* Target, Integer X, Integer Y)>;
using TStartDragEvent = TMethodPtr<void(TObject* Sender, TDragObject*& DragObject)>;

// What a windowed control asks of the window system when its window is made.
struct TCreateParams {
  String Caption;
  DWORD Style = 0;
  DWORD ExStyle = 0;
  int X = 0, Y = 0, Width = 0, Height = 0;
  HWND WndParent = 0;
  void* Param = nullptr;
  UINT ClassStyle = 0;
  String WinClassName;
};

// Shift state from the MK_ flags of a mouse message and the keyboard state.
TShiftState KeysToShiftState(WPARAM Keys);
// Shift state of the keyboard now (Shift, Ctrl, Alt).
TShiftState KeyboardShiftState();

// ---- TControl ---------------------------------------------------------------------------
class TControl : public TComponent {
  DECLARE_CLASS(TControl, TComponent)
public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  TWinControl* Parent() const { return FParent; }
  virtual void SetParent(TWinControl* AParent);

  Integer Left() const { return FLeft; }
  Integer Top() const { return FTop; }
  Integer Width() const { return FWidth; }
  Integer Height() const { return FHeight; }
  void SetLeft(Integer V) { SetBounds(V, FTop, FWidth, FHeight); }
  void SetTop(Integer V) { SetBounds(FLeft, V, FWidth, FHeight); }
  void SetWidth(Integer V) { SetBounds(FLeft, FTop, V, FHeight); }
  void SetHeight(Integer V) { SetBounds(FLeft, FTop, FWidth, V); }
  virtual void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight);
  TRect BoundsRect() const { return TRect(FLeft, FTop, FLeft + FWidth, FTop + FHeight); }

  // The client area: (0, 0) to the size inside borders and scroll bars.
  virtual TRect ClientRect() const;
  Integer ClientWidth() const { return ClientRect().Right; }
  Integer ClientHeight() const { return ClientRect().Bottom; }
  void SetClientWidth(Integer V);
  void SetClientHeight(Integer V);
  // Client coordinates of this control <-> screen coordinates.
  TPoint ClientToScreen(const TPoint& P) const;
  TPoint ScreenToClient(const TPoint& P) const;
  // Offset of this control's client origin from its parent's client origin.
  virtual TPoint ClientOrigin() const;

  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign Value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  void Show();
  void Hide();
  // Visible here and in every parent up to a shown form.
  virtual bool Showing() const;
  bool Enabled() const { return FEnabled; }
  virtual void SetEnabled(bool Value);

  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  bool ParentColor() const { return FParentColor; }
  void SetParentColor(bool Value);
  TFont* Font() const { return FFont; }
  void SetFont(TFont* Value);
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool Value);
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor Value);
  TPopupMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TPopupMenu* Value);
  const String& Hint() const { return FHint; }
  void SetHint(const String& Value) { FHint = Value; }
  // ShowHint follows the parent's while ParentShowHint is set; writing it clears that.
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool Value);
  bool ParentShowHint() const { return FParentShowHint; }
  void SetParentShowHint(bool Value);
  THelpContext HelpContext() const { return FHelpContext; }
  void SetHelpContext(THelpContext Value) { FHelpContext = Value; }
  TCursor DragCursor() const { return FDragCursor; }
  void SetDragCursor(TCursor Value) { FDragCursor = Value; }
  TDragMode DragMode() const { return FDragMode; }
  void SetDragMode(TDragMode Value) { FDragMode = Value; }
  // The caption of labels, buttons and forms, the text of edits.
  String Caption() const { return GetText(); }
  void SetCaption(const String& Value) { SetText(Value); }
  String Text() const { return GetText(); }
  void SetTextProp(const String& Value) { SetText(Value); }

  TControlState ControlState() const { return FControlState; }
  TControlStyle ControlStyle() const { return FControlStyle; }
  bool MouseCapture() const;
  void SetMouseCapture(bool Value);

  // Message handling: Perform sends a message straight to WndProc.
  LRESULT Perform(UINT Msg, WPARAM WParam, LPARAM LParam);
  virtual void WndProc(TMessage& Message);
  virtual void Dispatch(TMessage& Message);
  virtual void DefaultHandler(TMessage& Message);

  virtual void Invalidate();
  // Paints what is invalid now, without waiting for the message loop.
  virtual void Update();
  void Repaint() {
    Invalidate();
    Update();
  }
  void BringToFront();

  TNotifyEvent OnClick() const { return FOnClick; }
  void SetOnClick(TNotifyEvent V) { FOnClick = V; }
  TNotifyEvent OnDblClick() const { return FOnDblClick; }
  void SetOnDblClick(TNotifyEvent V) { FOnDblClick = V; }
  TMouseEvent OnMouseDown() const { return FOnMouseDown; }
  void SetOnMouseDown(TMouseEvent V) { FOnMouseDown = V; }
  TMouseMoveEvent OnMouseMove() const { return FOnMouseMove; }
  void SetOnMouseMove(TMouseMoveEvent V) { FOnMouseMove = V; }
  TMouseEvent OnMouseUp() const { return FOnMouseUp; }
  void SetOnMouseUp(TMouseEvent V) { FOnMouseUp = V; }
  TDragDropEvent OnDragDrop() const { return FOnDragDrop; }
  void SetOnDragDrop(TDragDropEvent V) { FOnDragDrop = V; }
  TDragOverEvent OnDragOver() const { return FOnDragOver; }
  void SetOnDragOver(TDragOverEvent V) { FOnDragOver = V; }
  TEndDragEvent OnEndDrag() const { return FOnEndDrag; }
  void SetOnEndDrag(TEndDragEvent V) { FOnEndDrag = V; }
  TStartDragEvent OnStartDrag() const { return FOnStartDrag; }
  void SetOnStartDrag(TStartDragEvent V) { FOnStartDrag = V; }

  bool HasParent() const override { return true; }
  TComponent* GetParentComponent() const override;
  void SetParentComponent(TComponent* Value) override;

protected:
  virtual void Click();
  virtual void DblClick();
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
  virtual void MouseMove(TShiftState Shift, Integer X, Integer Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y);

  virtual String GetText() const { return FText; }
  virtual void SetText(const String& Value);
  // The control's own rectangle was moved or resized (the window follows here).
  virtual void BoundsChanged() {}
  virtual void VisibleChanging() {}
  virtual void FontChanged();
  virtual void ColorChanged();
  // Paint hooks of graphic controls and custom controls.
  virtual void PaintTo(HDC DC);

  // Mouse messages in client coordinates of this control.
  void WMMouse(TMessage& Message);
  void DoContextPopup(Integer X, Integer Y);
  // Helpers for descendants' constructors.
  void SetVisibleField(bool Value) { FVisible = Value; }
  void SetControlStyle(TControlStyle Value) { FControlStyle = Value; }
  void IncludeControlState(TControlStateFlag F) { FControlState.Include(F); }
  void ExcludeControlState(TControlStateFlag F) { FControlState.Exclude(F); }
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // Stored predicates of the published members: what follows the parent is not stored;
  // Enabled, Visible and OnClick are stored when they differ from their defaults (no
  // action supplies them here).
  bool IsColorStored() const { return !FParentColor; }
  bool IsFontStored() const { return !FParentFont; }
  bool IsShowHintStored() const { return !FParentShowHint; }
  bool IsEnabledStored() const { return !FEnabled; }
  bool IsVisibleStored() const { return !FVisible; }
  bool IsOnClickStored() const { return static_cast<bool>(FOnClick); }
  // The control moved or changed in its parent: repaint the parent there.
  void InvalidateInParent(const TRect& R);

  Integer FLeft = 0;
  Integer FTop = 0;
  Integer FWidth = 0;
  Integer FHeight = 0;

private:
  friend class TWinControl;
  void FontChangedThunk(TObject* Sender);
  void ApplyParentFont();
  void ApplyParentColor();
  void ApplyParentShowHint();
  void RequestAlign();

  TWinControl* FParent = nullptr;
  TAlign FAlign = alNone;
  bool FVisible = true;
  bool FEnabled = true;
  TColor FColor = clWindow;
  bool FParentColor = false;
  TFont* FFont = nullptr;
  bool FParentFont = true;
  bool FSettingParentFont = false;
  TCursor FCursor = crDefault;
  TPopupMenu* FPopupMenu = nullptr;
  String FHint;
  bool FShowHint = false;
  bool FParentShowHint = true;
  THelpContext FHelpContext = 0;
  TCursor FDragCursor = crDrag;
  TDragMode FDragMode = dmManual;
  String FText;
  TControlState FControlState;
  TControlStyle FControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  TNotifyEvent FOnClick;
  TNotifyEvent FOnDblClick;
  TMouseEvent FOnMouseDown;
  TMouseMoveEvent FOnMouseMove;
  TMouseEvent FOnMouseUp;
  TDragDropEvent FOnDragDrop;
  TDragOverEvent FOnDragOver;
  TEndDragEvent FOnEndDrag;
  TStartDragEvent FOnStartDrag;
};
using TControlClass = TClassOf<TControl>;

// ---- TWinControl ------------------------------------------------------------------------
class TWinControl : public TControl {
  DECLARE_CLASS(TWinControl, TControl)
public:
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;

  // The window, made on first need (with the windows of all parents).
  HWND Handle();
  bool HandleAllocated() const { return FHandle != 0; }
  void HandleNeeded();
  // Made again with new creation parameters (a changed style).
  void RecreateWnd();

  int ControlCount() const { return static_cast<int>(FControls.size()); }
  TControl* Controls(int Index) const { return FControls.at(static_cast<std::size_t>(Index)); }
  void InsertControl(TControl* AControl);
  void RemoveControl(TControl* AControl);
  // The child control under a point of the client area (visible ones; windowed too when
  // AllowWinControls), or nullptr.
  TControl* ControlAtPos(const TPoint& Pos, bool AllowDisabled, bool AllowWinControls = false) const;
  bool ContainsControl(const TControl* Control) const;

  Integer TabOrder() const;
  void SetTabOrder(Integer Value);
  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool Value) { FTabStop = Value; }
  // The three-dimensional look of borders; follows the parent's while ParentCtl3D is set,
  // and writing it clears that.
  bool Ctl3D() const { return FCtl3D; }
  void SetCtl3D(bool Value);
  bool ParentCtl3D() const { return FParentCtl3D; }
  void SetParentCtl3D(bool Value);
  // Windowed children in tab order.
  std::vector<TWinControl*> TabList() const;
  // The next control after CurControl in the tab order of this container and its
  // children, going forward or back; nullptr when there is none.
  TWinControl* FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop, bool CheckParent) const;
  void SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop);

  virtual bool CanFocus() const;
  bool Focused() const;
  virtual void SetFocus();

  TBrush* Brush() const { return FBrush; }
  TRect ClientRect() const override;
  TPoint ClientOrigin() const override;
  // Space that borders and scroll bars take at each side of the control. A child control's
  // window covers its client area only (so window coordinates are client coordinates, as
  // MapWindowPoints and mouse messages expect); its frame is drawn around it on the
  // parent's surface. A top-level window covers its whole extent.
  virtual TRect NonClientInset() const;
  // Where the client area's origin lies in this control's window.
  TPoint ClientInWindow() const;
  // Borders or scroll bars appeared or went: the window follows the new client area.
  void InsetChanged();
  void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;
  void Invalidate() override;
  void Update() override;
  // Lays out the aligned children again.
  void Realign();

  // The device context of this window's client area (or of its whole window), on the
  // surface of its top-level window, clipped to what is visible; release with DeleteDC.
  HDC GetClientDC();
  HDC GetWindowDC();
  // Top-level windows own the surface their window and all children draw on.
  virtual vcl::Surface* TopLevelSurface() { return nullptr; }
  // Something was drawn on the top-level surface (the display presents it later).
  virtual void SurfaceChanged() {}
  // This window's rectangle in the coordinates of its top-level window, and the part of it
  // that its parents leave visible.
  RECT WindowRectInTop() const;
  RECT VisibleRectInTop() const;
  // Paints now what is invalid in this window and its children.
  void PaintNow();
  // The size of the window the window system holds for this control (a form's window is
  // its client area; its frame lies outside).
  virtual TPoint WindowExtent() const { return TPoint(Width(), Height()); }
  // Visible itself and in every parent below its top-level window.
  bool VisibleInTop() const;
  void DefaultHandler(TMessage& Message) override;
  void Dispatch(TMessage& Message) override;

  TKeyEvent OnKeyDown() const { return FOnKeyDown; }
  void SetOnKeyDown(TKeyEvent V) { FOnKeyDown = V; }
  TKeyPressEvent OnKeyPress() const { return FOnKeyPress; }
  void SetOnKeyPress(TKeyPressEvent V) { FOnKeyPress = V; }
  TKeyEvent OnKeyUp() const { return FOnKeyUp; }
  void SetOnKeyUp(TKeyEvent V) { FOnKeyUp = V; }
  TNotifyEvent OnEnter() const { return FOnEnter; }
  void SetOnEnter(TNotifyEvent V) { FOnEnter = V; }
  TNotifyEvent OnExit() const { return FOnExit; }
  void SetOnExit(TNotifyEvent V) { FOnExit = V; }

  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
  bool Showing() const override;

protected:
  virtual void CreateParams(TCreateParams& Params);
  virtual void CreateWnd();
  virtual void DestroyWnd();
  virtual void CreateWindowHandle(const TCreateParams& Params);
  // After the window exists: children get theirs.
  virtual void CreateHandleDone() {}

  virtual void KeyDown(Word& Key, TShiftState Shift);
  virtual void KeyUp(Word& Key, TShiftState Shift);
  virtual void KeyPress(char& Key);
  virtual void DoEnter();
  virtual void DoExit();
  // Handlers of the key path; CNKeyDown runs the form's dialog keys.
  void CNKeyDown(TWMKey& Message);
  void CNChar(TWMKey& Message);
  // Which keys the control keeps for itself (DLGC_ flags), so dialog keys leave them.
  virtual LRESULT DialogCode() const { return 0; }
  bool DoKeyDown(TWMKey& Message);
  bool DoKeyPress(TWMKey& Message);
  bool DoKeyUp(TWMKey& Message);

  // Painting: the background, then PaintWindow, then graphic children; the non-client
  // area (borders, scroll bars) through PaintNonClient.
  virtual void PaintWindow(HDC DC);
  virtual void PaintNonClient(HDC WindowDC);
  void PaintHandler(const RECT& Update);
  void PaintControls(HDC DC, const RECT& Update);
  virtual void EraseBackground(HDC DC, const RECT& R);
  // Non-client mouse: a press on a scroll bar. Return true when handled.
  virtual bool NonClientMouse(UINT Msg, const TPoint& WindowPoint) {
    (void)Msg;
    (void)WindowPoint;
    return false;
  }

  virtual void AlignControls(TControl* AControl, TRect& Rect);
  void BoundsChanged() override;
  void FontChanged() override;
  void ColorChanged() override;
  void SetText(const String& Value) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // Tab orders read from a form resource are applied once all siblings exist.
  void Loaded() override;
  // Ctl3D changed: bordered controls draw their frame anew.
  virtual void Ctl3DChanged() { Invalidate(); }
  bool IsCtl3DStored() const { return !FParentCtl3D; }
  // Window position of a child, taking this control's borders into account.
  void UpdateChildWindowPos(TWinControl* Child);
  void ShowChildWindow(TWinControl* Child);

  bool FTabStop = false;

private:
  friend class TControl;
  friend LRESULT ControlWindowProc(HWND, UINT, WPARAM, LPARAM);
  void MainWndProc(TMessage& Message);
  void CreateHandleTree();
  void DestroyHandleTree();
  void ReflectOwnerDraw(TMessage& Message);
  void ApplyParentCtl3D();
  void FixupTabList();

  HWND FHandle = 0;
  std::vector<TControl*> FControls;  // all children, in z order (first is at the bottom)
  std::vector<TWinControl*> FTabList;
  TBrush* FBrush = nullptr;
  bool FAligning = false;
  bool FCtl3D = true;
  bool FParentCtl3D = true;
  Integer FReadTabOrder = -1;  // as read from a form resource, until the parent's Loaded
  TKeyEvent FOnKeyDown;
  TKeyPressEvent FOnKeyPress;
  TKeyEvent FOnKeyUp;
  TNotifyEvent FOnEnter;
  TNotifyEvent FOnExit;
};

// ---- TControlCanvas -----------------------------------------------------------------------
// The canvas of a control. Painting binds it to the painting context; used outside painting
// it makes a context of its own on the control's window (or, for a control that cannot
// draw yet, on a scratch surface, which still measures text right).
class TControlCanvas : public TCanvas {
  DECLARE_CLASS(TControlCanvas, TCanvas)
public:
  explicit TControlCanvas(TControl* Control = nullptr) : FControl(Control) {}
  ~TControlCanvas() override;
  // Drops the context this canvas made itself, if it holds one.
  void FreeOwnHandle();
  // Binds a painting context, after dropping an own one.
  void Bind(HDC DC);

protected:
  void CreateHandle() override;

private:
  TControl* FControl;
  HDC FOwnDC = nullptr;
  vcl::Surface FScratch;
};

// Binds a canvas to a painting context for one scope and unbinds it on the way out, also
// when painting throws. A control canvas drops a context it made itself first.
class TCanvasBinding {
public:
  TCanvasBinding(TCanvas& Canvas, HDC DC) : FCanvas(Canvas) { Canvas.SetHandle(DC); }
  TCanvasBinding(TControlCanvas& Canvas, HDC DC) : FCanvas(Canvas) { Canvas.Bind(DC); }
  ~TCanvasBinding() { FCanvas.SetHandle(nullptr); }
  TCanvasBinding(const TCanvasBinding&) = delete;
  TCanvasBinding& operator=(const TCanvasBinding&) = delete;

private:
  TCanvas& FCanvas;
};

// ---- TCustomControl / TGraphicControl --------------------------------------------------
// A windowed control that paints itself on its Canvas.
class TCustomControl : public TWinControl {
  DECLARE_CLASS(TCustomControl, TWinControl)
public:
  explicit TCustomControl(TComponent* AOwner);
  TControlCanvas* Canvas() const { return FCanvas.get(); }

protected:
  virtual void Paint() {}
  void PaintWindow(HDC DC) override;

private:
  std::unique_ptr<TControlCanvas> FCanvas;
};

// A control without a window of its own: it paints on its parent's window.
class TGraphicControl : public TControl {
  DECLARE_CLASS(TGraphicControl, TControl)
public:
  explicit TGraphicControl(TComponent* AOwner);
  TControlCanvas* Canvas() const { return FCanvas.get(); }

protected:
  virtual void Paint() {}
  void PaintTo(HDC DC) override;

private:
  std::unique_ptr<TControlCanvas> FCanvas;
};

// ---- helpers ----------------------------------------------------------------------------
// The control that owns a window of this process, or nullptr.
TWinControl* FindControl(HWND Handle);
// The form a control lies on, or nullptr.
TCustomForm* GetParentForm(const TControl* Control);
// The key path of the message loop for one retrieved message: a key message is first sent
// to its control as CN_KEYDOWN (CN_CHAR ...); true when the control consumed it.
bool IsKeyMsg(MSG& Msg);
