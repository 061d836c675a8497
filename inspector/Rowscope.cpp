// TXelRowscope's spine: the published part, construction, loading and destruction, the
// setters, the data link and the freeing of the shared in-place editors. Row building is in
// RowBuilding.cpp, row painting in Painting.cpp, editing feedback in Feedback.cpp, editor
// activation in Activation.cpp, mouse and keyboard in Input.cpp.
#include "inspector/Rowscope.h"

#include "inspector/Attributes.h"
#include "inspector/RowKinds.h"
#include "vcl/Menus.h"

// ---- published part ---------------------------------------------------------------------

// The inspector's own properties first, then the list box's members published again, each
// group in the order the type information lists it. A property without a default is always
// stored.
DEFINE_CLASS(TXelRowscope) {
  using T = TXelRowscope;
  Def.Property("AutoCalcSep", &T::FAutoCalcSep, &T::SetAutoCalcSep);
  Def.Property("DataSource", &T::GetDataSource, &T::SetDataSource);
  Def.Property("EditColor", &T::FEditColor, &T::FEditColor).Type(TypeInfo_TColor());
  Def.Property("ErrorColor", &T::FErrorColor, &T::FErrorColor).Type(TypeInfo_TColor());
  Def.Property("Showhiddenfields", &T::FShowhiddenfields, &T::setshowhiddenfields).Default(false);
  Def.Property("LabelAlignment", &T::FLabelAlignment, &T::setlabelalignment).Default(taLeftJustify);
  Def.Property("OnEditChange", &T::FOnEditChange, &T::FOnEditChange);
  Def.Property("OnItemNotify", &T::FOnItemNotify, &T::FOnItemNotify);
  Def.Property("OnGetShowClass", &T::FOnGetShowClass, &T::FOnGetShowClass);
  Def.Property("ReadOnly", &T::GetReadOnly, &T::SetReadOnly);
  Def.Property("ReadonlyAttr", &T::FReadonlyAttr, &T::SetReadonlyAttr);
  Def.Property("HighLightAttr", &T::FHighLightAttr, &T::SetHighLightAttr);

  // The list box's members published again. Name, Tag, the bounds, Cursor, Hint,
  // HelpContext and TabStop come published from the framework's bases.
  Def.Property("Align", &T::Align, &T::SetAlign).Default(alNone);
  Def.Property("BorderStyle", &T::BorderStyle, &T::SetBorderStyle).Default(bsSingle);
  // Declared clWindow while the constructor sets clBtnFace: clWindow is not written and
  // comes back as clBtnFace.
  Def.Property("Color", &T::Color, &T::SetColor)
      .Type(TypeInfo_TColor())
      .Default(clWindow)
      .Stored(&T::IsColorStored);
  Def.Property("Ctl3D", &T::Ctl3D, &T::SetCtl3D).Stored(&T::IsCtl3DStored);
  Def.Property("DragCursor", &T::DragCursor, &T::SetDragCursor).Type(TypeInfo_TCursor()).Default(crDrag);
  Def.Property("DragMode", &T::DragMode, &T::SetDragMode).Default(dmManual);
  Def.Property("Enabled", &T::Enabled, &T::SetEnabled).Default(true).Stored(&T::IsEnabledStored);
  Def.Property("Font", &T::Font, &T::SetFont).Stored(&T::IsFontStored);
  Def.Property("ItemHeight", &T::ItemHeight, &T::SetItemHeight);
  Def.Property("Items", &T::Items, &T::SetItems);
  Def.Property("ParentColor", &T::ParentColor, &T::SetParentColor).Default(false);
  Def.Property("ParentCtl3D", &T::ParentCtl3D, &T::SetParentCtl3D).Default(true);
  Def.Property("ParentFont", &T::ParentFont, &T::SetParentFont).Default(true);
  Def.Property("ParentShowHint", &T::ParentShowHint, &T::SetParentShowHint).Default(true);
  Def.Property("PopupMenu", &T::PopupMenu, &T::SetPopupMenu);
  Def.Property("ShowHint", &T::ShowHint, &T::SetShowHint).Stored(&T::IsShowHintStored);
  Def.Property("Sorted", &T::Sorted, &T::SetSorted).Default(false);
  Def.Property("TabOrder", &T::TabOrder, &T::SetTabOrder).Default(-1);
  Def.Property("Visible", &T::Visible, &T::SetVisible).Default(true).Stored(&T::IsVisibleStored);
  Def.Property("Width", &T::Width, &T::SetWidth);
  Def.Property("OnClick", &T::OnClick, &T::SetOnClick).Stored(&T::IsOnClickStored);
  Def.Property("OnDblClick", &T::OnDblClick, &T::SetOnDblClick);
  Def.Property("OnDragDrop", &T::OnDragDrop, &T::SetOnDragDrop);
  Def.Property("OnDragOver", &T::OnDragOver, &T::SetOnDragOver);
  Def.Property("OnDrawItem", &T::OnDrawItem, &T::SetOnDrawItem);
  Def.Property("OnEndDrag", &T::OnEndDrag, &T::SetOnEndDrag);
  Def.Property("OnEnter", &T::OnEnter, &T::SetOnEnter);
  Def.Property("OnExit", &T::OnExit, &T::SetOnExit);
  Def.Property("OnKeyDown", &T::OnKeyDown, &T::SetOnKeyDown);
  Def.Property("OnKeyPress", &T::OnKeyPress, &T::SetOnKeyPress);
  Def.Property("OnKeyUp", &T::OnKeyUp, &T::SetOnKeyUp);
  Def.Property("OnMeasureItem", &T::OnMeasureItem, &T::SetOnMeasureItem);
  Def.Property("OnMouseDown", &T::OnMouseDown, &T::SetOnMouseDown);
  Def.Property("OnMouseMove", &T::OnMouseMove, &T::SetOnMouseMove);
  Def.Property("OnMouseUp", &T::OnMouseUp, &T::SetOnMouseUp);
  Def.Property("OnStartDrag", &T::OnStartDrag, &T::SetOnStartDrag);
}

DEFINE_CLASS(TRGSDataLink) {}

// ---- TRGSDataLink -----------------------------------------------------------------------

// Notices that arrive while the inspector is being destroyed, or after it has let go of
// the link, go nowhere.
void TRGSDataLink::ActiveChanged() {
  if (FInspector && !FInspector->ComponentState().Contains(csDestroying)) FInspector->ActiveChanged();
}

void TRGSDataLink::DataSetChanged() {
  if (FInspector && !FInspector->ComponentState().Contains(csDestroying)) FInspector->DataSetChanged();
}

// ---- construction and destruction -------------------------------------------------------

TXelRowscope::TXelRowscope(TComponent* AOwner) : TCustomListBox(AOwner) {
  FDataLink = new TRGSDataLink();
  FDataLink->FInspector = this;
  FAutoCalcSep = true;
  FViewerList = new TList();
  FEditorList = new TList();
  SetItemHeight(22);
  SetColor(clBtnFace);
  SetStyle(lbOwnerDrawVariable);
  SetWidth(160);
  FShowhiddenfields = false;
  FReadonlyFont = new TFont();
  FHighlightFont = new TFont();
  FLabelFont = new TFont();
  FReadonlyColor = clBtnFace;
  FLabelColor = Color();
  FHighlightColor = clWhite;
  FLabelAlignment = taLeftJustify;
  FEditColor = FHighlightColor;
  FErrorColor = clRed;
  FReadonlyAttr = new TDBReadonlyAttr(this);
  FHighLightAttr = new TDBHighLightAttr(this);
  FActiveEditor = nullptr;
}

// The framework has marked the control csDestroying before this body runs, so the data
// link forwards nothing while it goes. Editors are freed before the presenters that own
// them, which go last with the owned components.
TXelRowscope::~TXelRowscope() {
  for (int i = 0; i < FViewerList->Count(); ++i) {
    delete static_cast<TDBViewerobj*>(FViewerList->Items(i));
    FViewerList->SetItems(i, nullptr);
  }
  FreeAndNil(FViewerList);
  ClearEditlist();
  FreeAndNil(FEditorList);
  FreeAndNil(FReadonlyAttr);
  FreeAndNil(FHighLightAttr);
  FreeAndNil(FReadonlyFont);
  FreeAndNil(FLabelFont);
  FreeAndNil(FHighlightFont);
  FDataLink->FInspector = nullptr;
  FreeAndNil(FDataLink);
}

void TXelRowscope::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  Params.ExStyle |= WS_EX_TOOLWINDOW;
}

// Only a control read from a form resource passes here: its labels take the font it was
// given there.
void TXelRowscope::Loaded() {
  inherited::Loaded();
  SetStyle(lbOwnerDrawVariable);
  FLabelFont->Assign(Font());
}

void TXelRowscope::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && FDataLink && AComponent == DataSource()) SetDataSource(nullptr);
}

// ---- setters ----------------------------------------------------------------------------

// Recorded only; the next rebuild applies it.
void TXelRowscope::SetAutoCalcSep(bool Value) {
  if (Value != FAutoCalcSep) FAutoCalcSep = Value;
}

TDataSource* TXelRowscope::GetDataSource() const { return FDataLink->DataSource(); }

void TXelRowscope::SetDataSource(TDataSource* Value) {
  FDataLink->SetDataSource(Value);
  if (Value) Value->FreeNotification(this);
}

bool TXelRowscope::GetReadOnly() const { return FDataLink->ReadOnly(); }

// Neither rebuilds nor repaints: the next painting and the next editor opening show it.
void TXelRowscope::SetReadOnly(bool Value) { FDataLink->SetReadOnly(Value); }

void TXelRowscope::setshowhiddenfields(const bool Value) {
  if (Value == FShowhiddenfields) return;
  FShowhiddenfields = Value;
  CheckFields();
}

void TXelRowscope::setlabelalignment(const TAlignment Value) {
  if (Value == FLabelAlignment) return;
  FLabelAlignment = Value;
  Invalidate();
}

// Replacing the object would leave the own one behind and free the other's twice; its
// values are what a writer means.
void TXelRowscope::SetReadonlyAttr(TDBReadonlyAttr* Value) {
  if (!Value || Value == FReadonlyAttr) return;
  FReadonlyAttr->setcolor(Value->getcolor());
  FReadonlyAttr->setfont(Value->getfont());
}

void TXelRowscope::SetHighLightAttr(TDBHighLightAttr* Value) {
  if (!Value || Value == FHighLightAttr) return;
  FHighLightAttr->setcolor(Value->getcolor());
  FHighLightAttr->setfont(Value->getfont());
}

// ---- data link notices ------------------------------------------------------------------

void TXelRowscope::ActiveChanged() { CheckFields(); }

void TXelRowscope::DataSetChanged() { CheckFields(); }

// ---- editors ----------------------------------------------------------------------------

void TXelRowscope::ClearEditlist() {
  for (int i = 0; i < FEditorList->Count(); ++i) {
    delete static_cast<TWinControl*>(FEditorList->Items(i));
    FEditorList->SetItems(i, nullptr);
  }
}

Integer TXelRowscope::findcontrolClass(TClass AClass) const {
  for (int i = 0; i < FEditorList->Count(); ++i) {
    auto* Editor = static_cast<TWinControl*>(FEditorList->Items(i));
    if (Editor && Editor->InheritsFrom(AClass)) return i;
  }
  return -1;
}

// ---- messages and input -----------------------------------------------------------------

void TXelRowscope::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CN_MEASUREITEM: Crack<TWMMeasureItem>(Message, [this](TWMMeasureItem& M) { CNMeasureItem(M); }); return;
    case CN_KEYDOWN: Crack<TWMKey>(Message, [this](TWMKey& M) { cnkeydown(M); }); return;
    default: inherited::Dispatch(Message);
  }
}

// A double click does nothing here; OnDblClick is left to the framework's other paths.
void TXelRowscope::DblClick() {}
