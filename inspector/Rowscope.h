// TXelRowscope: the record inspector. An owner-drawn list box that shows the current record
// of a dataset as one row per shown field, the field's label left of a separator and its
// value right of it. Item i of the list (empty text, the field as its object), descriptor i
// of FViewerList and that descriptor's presenter belong to one field.
//
// The control reaches its dataset only through its own data link, TRGSDataLink; every
// opening, closing, record move, layout change and general change of the dataset rebuilds
// all rows (CheckFields), a change of one field's value rebuilds nothing.
//
// Built in Rowscope.cpp (the spine), RowBuilding.cpp, Painting.cpp, Feedback.cpp,
// Activation.cpp and Input.cpp.
#pragma once
#include "db/DB.h"
#include "vcl/Classes.h"
#include "vcl/Controls.h"
#include "vcl/Graphics.h"
#include "vcl/StdCtrls.h"

class TXelRowscope;
class TBaseInspectorControl;
class TDBReadonlyAttr;
class TDBHighLightAttr;
using TBaseInspectorControlClass = TClassOf<TBaseInspectorControl>;

DECLARE_ENUM(TRowscopeItemEvent, RSCDblClick, rscrightmouse, rscleftmouse)

// Judges a text: painting asks about every row's display text, an open single-line or memo
// editor about its text at every change. Error shows the cell or editor in ErrorColor;
// clearing AllowEdit silently ends the operation at hand.
using TOnChangeEdit =
    TMethodPtr<void(TObject* Sender, TField* Field, String CurrentText, bool& AllowEdit, bool& Error)>;
// Chooses a row's kind and height; none lets the field's data type decide.
using TOnGetShowClass = TMethodPtr<TBaseInspectorControlClass(TObject* Sender, TField* AField, Integer& AHeight)>;
// Presses and double clicks on an open picture editor, in screen coordinates (0, 0 for the
// double-click notification).
using TOnItemNotify =
    TMethodPtr<void(TObject* Sender, TField* AField, TRowscopeItemEvent Event, Integer X, Integer Y)>;

// The row descriptor: one per shown row, at the row's index in FViewerList.
class TDBViewerobj : public TObject {
public:
  Integer FRowHeight = 0;
  TBaseInspectorControl* FInspectorControl = nullptr;
};

// The inspector's data link: passes the framework's notices on while the inspector lives.
class TRGSDataLink : public TDataLink {
  DECLARE_CLASS(TRGSDataLink, TDataLink)
public:
  TRGSDataLink() = default;
  TXelRowscope* FInspector = nullptr;

protected:
  void ActiveChanged() override;
  void DataSetChanged() override;
};

class TXelRowscope : public TCustomListBox {
  DECLARE_CLASS(TXelRowscope, TCustomListBox)
public:
  explicit TXelRowscope(TComponent* AOwner);
  ~TXelRowscope() override;

  // Published interface (form resources store it).
  bool AutoCalcSep() const { return FAutoCalcSep; }
  void SetAutoCalcSep(bool Value);
  TDataSource* DataSource() const { return GetDataSource(); }
  void SetDataSource(TDataSource* Value);
  TColor EditColor() const { return FEditColor; }
  void SetEditColor(TColor Value) { FEditColor = Value; }
  TColor ErrorColor() const { return FErrorColor; }
  void SetErrorColor(TColor Value) { FErrorColor = Value; }
  bool Showhiddenfields() const { return FShowhiddenfields; }
  void setshowhiddenfields(const bool Value);
  TAlignment LabelAlignment() const { return FLabelAlignment; }
  void setlabelalignment(const TAlignment Value);
  TOnChangeEdit OnEditChange() const { return FOnEditChange; }
  void SetOnEditChange(TOnChangeEdit Value) { FOnEditChange = Value; }
  TOnItemNotify OnItemNotify() const { return FOnItemNotify; }
  void SetOnItemNotify(TOnItemNotify Value) { FOnItemNotify = Value; }
  TOnGetShowClass OnGetShowClass() const { return FOnGetShowClass; }
  void SetOnGetShowClass(TOnGetShowClass Value) { FOnGetShowClass = Value; }
  bool ReadOnly() const { return GetReadOnly(); }
  void SetReadOnly(bool Value);
  TDBReadonlyAttr* ReadonlyAttr() const { return FReadonlyAttr; }
  TDBHighLightAttr* HighLightAttr() const { return FHighLightAttr; }
  // The control keeps its own attribute objects for life; writing another one copies its
  // colour and font (nil changes nothing).
  void SetReadonlyAttr(TDBReadonlyAttr* Value);
  void SetHighLightAttr(TDBHighLightAttr* Value);

  // Fires OnEditChange; without a handler both flags keep what they came with.
  void EditChanged(TField* Field, String CurrentText, bool& AllowEdit, bool& Error);
  // Paints a row's value through its presenter, or as plain text when it has none.
  void DrawValue(const Integer Index, const TRect& Rect, TField* Field, bool Selected);
  // Frees every in-place editor and leaves a nil entry in its place.
  void ClearEditlist();
  // Position in FEditorList of the first editor of AClass or a class derived from it; -1.
  Integer findcontrolClass(TClass AClass) const;
  // Opens the in-place editor of row Index (the current row) over FValueRect and replays
  // the press at P into it; P = (0, 0) replays nothing. FActiveEditor tells afterwards
  // whether an editor opened.
  void ActivateEditor(Integer Index, const TPoint& P);

protected:
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void CreateParams(TCreateParams& Params) override;
  void Dispatch(TMessage& Message) override;
  void DblClick() override;
  // Separator drag, editor opening by press and by key, Tab between rows.
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void cnkeydown(TWMKey& Message);

  TDataSource* GetDataSource() const;
  bool GetReadOnly() const;
  void ActiveChanged();
  void DataSetChanged();
  // Throws all rows away and builds them again from the dataset's fields.
  void CheckFields();
  void CNMeasureItem(TWMMeasureItem& Message);
  // Paints one row; OnDrawItem, when assigned, replaces all of it.
  void DrawItem(Integer Index, const TRect& Rect, TOwnerDrawState State) override;

private:
  friend class TRGSDataLink;
  friend class TBaseInspectorControl;
  friend class TMemoInspectorControl;
  friend class TBoolInspectorControl;
  friend class TPictureInspectorControl;
  friend class TDBReadonlyAttr;
  friend class TDBHighLightAttr;
  // Read access for the control's own tests.
  friend struct TXelRowscopeTestAccess;

  Integer FSepPos = 0;
  bool FSizingSep = false;
  TRect FValueRect;
  bool FAutoCalcSep = false;
  bool FShowhiddenfields = false;
  TAlignment FLabelAlignment = taLeftJustify;
  TOnChangeEdit FOnEditChange;
  TOnGetShowClass FOnGetShowClass;
  TOnItemNotify FOnItemNotify;
  TList* FViewerList = nullptr;
  TList* FEditorList = nullptr;
  TWinControl* FActiveEditor = nullptr;
  TDBReadonlyAttr* FReadonlyAttr = nullptr;
  TDBHighLightAttr* FHighLightAttr = nullptr;
  TFont* FLabelFont = nullptr;
  TRGSDataLink* FDataLink = nullptr;
  TColor FReadonlyColor = 0;
  TFont* FReadonlyFont = nullptr;
  TColor FHighlightColor = 0;
  TFont* FHighlightFont = nullptr;
  TColor FEditColor = 0;
  TColor FErrorColor = 0;
  TColor FLabelColor = 0;
};
