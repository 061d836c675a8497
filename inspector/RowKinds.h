// Row kinds: the presenter of a row knows how its value is painted and which in-place
// editor serves it. The rebuild makes one presenter per shown row, with the inspector as
// owner, through the virtual constructor of the class the field's type or OnGetShowClass
// chooses. An application derives its own kinds from any of these and overrides what
// differs.
#pragma once
#include "inspector/PictureFit.h"
#include "inspector/Rowscope.h"
#include "vcl/Graphics.h"

// Plain text: the field's display text; the single-line editor.
class TBaseInspectorControl : public TComponent {
  DECLARE_CLASS(TBaseInspectorControl, TComponent)
public:
  // The virtual constructor. AOwner must be the inspector (EInvalidCast otherwise).
  explicit TBaseInspectorControl(TComponent* AOwner);

  // Paints the row's value into Rect on the inspector's canvas as painting prepared it.
  // Selected is not used: a selected row differs only through that canvas.
  void DrawValue(TCanvas* Canvas, const TRect& Rect, bool Selected);
  // Opens (Show) or forgets the editor of this row's kind over Rect.
  void Active(const TRect& Rect, const TPoint& P, bool Show);
  // Hooks attached to an open editor.
  void DBEditOnchange(TObject* Sender);
  void DBEditOnExit(TObject* Sender);

  virtual void DoDrawValue(TCanvas* Canvas, const TRect& Rect);
  virtual void Firemessage(bool& AllowEdit, bool& Error);
  virtual void DBMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
  virtual void dbdblclick(TObject* Sender);
  virtual void DoSendmessage(Integer LParam);
  virtual void CreateControlClass();
  virtual void AssignPropertys(const TRect& Rect);

protected:
  friend class TXelRowscope;
  friend struct TXelRowscopeTestAccess;

  // The row's read-only state now: its field's or the inspector's.
  bool RowReadOnly() const;
  // CreateControlClass for editor class E: FControl := the E editor the inspector already
  // has, or else a new one owned by this row, given its fixed properties by SetFixed and
  // added to the inspector's editor list.
  template <class E, class F>
  void CreateSharedEditor(F SetFixed);
  // AssignPropertys's common steps: field, place, read-only state and colour.
  template <class E>
  void Bind(E* Editor, const TRect& Place);

  TWinControl* FControl = nullptr;
  TField* FField = nullptr;
  TXelRowscope* FInspector = nullptr;
};

// Word-wrapped text of the field's value; the memo editor.
class TMemoInspectorControl : public TBaseInspectorControl {
  DECLARE_CLASS(TMemoInspectorControl, TBaseInspectorControl)
public:
  using TBaseInspectorControl::TBaseInspectorControl;
  void DoDrawValue(TCanvas* Canvas, const TRect& Rect) override;
  void Firemessage(bool& AllowEdit, bool& Error) override;
  void CreateControlClass() override;
  void AssignPropertys(const TRect& Rect) override;
};

// A drawn check box; the check-box editor.
class TBoolInspectorControl : public TBaseInspectorControl {
  DECLARE_CLASS(TBoolInspectorControl, TBaseInspectorControl)
public:
  using TBaseInspectorControl::TBaseInspectorControl;
  void DoDrawValue(TCanvas* Canvas, const TRect& Rect) override;
  void Firemessage(bool& AllowEdit, bool& Error) override;
  void CreateControlClass() override;
  void AssignPropertys(const TRect& Rect) override;
};

// The row's picture fitted into the cell at its left edge; the image editor.
class TPictureInspectorControl : public TBaseInspectorControl {
  DECLARE_CLASS(TPictureInspectorControl, TBaseInspectorControl)
public:
  explicit TPictureInspectorControl(TComponent* AOwner);
  ~TPictureInspectorControl() override;

  void DoDrawValue(TCanvas* Canvas, const TRect& Rect) override;
  void Firemessage(bool& AllowEdit, bool& Error) override;
  void DoSendmessage(Integer LParam) override;
  void CreateControlClass() override;
  void AssignPropertys(const TRect& Rect) override;
  // Where the picture held in FPicture is drawn for the cell Rect (see FitPictureRect).
  TRect GetDrawRect(const TRect& Rect) const;

protected:
  friend struct TXelRowscopeTestAccess;
  TPicture* FPicture = nullptr;  // owned; loaded anew at every paint of the row
};
