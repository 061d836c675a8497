// Row building: every rebuild throws all rows away and makes them again from the dataset's
// fields, in field order; the list box asks each new row's height from inside the add.
#include "inspector/RowKinds.h"
#include "inspector/Rowscope.h"

namespace {

// A field whose name begins with two underscores is hidden unless asked for; the test is on
// the name, never on the label.
bool IsHiddenName(const String& FieldName) {
  return FieldName.size() >= 2 && FieldName[0] == '_' && FieldName[1] == '_';
}

}  // namespace

void TXelRowscope::CheckFields() {
  // An inactive link or a missing dataset only empties the list; what the last full rebuild
  // made stays until the next one or the inspector's end.
  if (!FDataLink->Active()) {
    Items()->Clear();
    return;
  }
  TDataSet* DataSet = FDataLink->DataSet();
  if (!DataSet) {
    Items()->Clear();
    return;
  }

  Items()->Clear();
  FActiveEditor = nullptr;
  ClearEditlist();
  for (int i = 0; i < FViewerList->Count(); ++i) {
    auto* Viewer = static_cast<TDBViewerobj*>(FViewerList->Items(i));
    delete Viewer->FInspectorControl;
    delete Viewer;
    FViewerList->SetItems(i, nullptr);
  }
  FViewerList->Clear();
  FEditorList->Clear();
  FViewerList->SetCapacity(DataSet->FieldCount());

  FSepPos = 0;
  if (!FAutoCalcSep) FSepPos = Width() / 2;

  const int Count = DataSet->FieldCount();
  for (int i = 0; i < Count; ++i) {
    TField* Field = DataSet->Fields()->Fields(i);
    if (!Field->Visible()) continue;
    if (IsHiddenName(Field->FieldName()) && !FShowhiddenfields) continue;

    Integer H = ItemHeight();
    TBaseInspectorControlClass C;
    if (FOnGetShowClass) C = FOnGetShowClass(this, Field, H);

    TBaseInspectorControl* Presenter;
    if (C) {
      Presenter = C.Create(this);
    } else {
      switch (Field->DataType()) {
        case ftBoolean: Presenter = new TBoolInspectorControl(this); break;
        case ftMemo:
          Presenter = new TMemoInspectorControl(this);
          H = 60;
          break;
        case ftGraphic:
          Presenter = new TPictureInspectorControl(this);
          H = 60;
          break;
        default: Presenter = new TBaseInspectorControl(this); break;
      }
    }
    Presenter->FField = Field;

    // The descriptor goes in before the item: the list box asks for the new item's height
    // from inside the add, and the answer comes from the descriptor at that index.
    auto* Viewer = new TDBViewerobj();
    Viewer->FRowHeight = H;
    Viewer->FInspectorControl = Presenter;
    FViewerList->Add(Viewer);

    if (FAutoCalcSep) {
      const Integer W = Canvas()->TextWidth(Field->DisplayLabel()) + 10;
      if (W > FSepPos) FSepPos = W;
    }

    Items()->AddObject("", Field);
  }
}

void TXelRowscope::CNMeasureItem(TWMMeasureItem& Message) {
  MEASUREITEMSTRUCT& MIS = *Message.MeasureItemStruct;
  MIS.itemHeight = static_cast<UINT>(ItemHeight());
  if (OnMeasureItem()) {
    Integer Height = static_cast<Integer>(MIS.itemHeight);
    OnMeasureItem()(this, static_cast<Integer>(MIS.itemID), Height);
    MIS.itemHeight = static_cast<UINT>(Height);
    return;
  }
  if (MIS.itemID < static_cast<UINT>(FViewerList->Count()))
    MIS.itemHeight = static_cast<UINT>(
        static_cast<TDBViewerobj*>(FViewerList->Items(static_cast<int>(MIS.itemID)))->FRowHeight);
}
