// The main form's handlers: opening the sample database at start-up, the table chooser and
// the inspector's three events.
#include "demo/Unit1.h"

TForm1* Form1 = nullptr;

DEFINE_CLASS(TForm1) {
  Def.Field("DataSource1", &TForm1::DataSource1);
  Def.Field("Table1", &TForm1::Table1);
  Def.Field("PopupMenu1", &TForm1::PopupMenu1);
  Def.Field("Edit1", &TForm1::Edit1);
  Def.Field("Panel1", &TForm1::Panel1);
  Def.Field("XelRowscope1", &TForm1::XelRowscope1);
  Def.Field("Label1", &TForm1::Label1);
  Def.Field("ComboBox1", &TForm1::ComboBox1);
  Def.Field("Database1", &TForm1::Database1);
  Def.Field("DBNavigator1", &TForm1::DBNavigator1);
  Def.Method("FormCreate", &TForm1::FormCreate);
  Def.Method("xelRowscope1EditChange", &TForm1::xelRowscope1EditChange);
  Def.Method("XelRowscope1ItemNotify", &TForm1::XelRowscope1ItemNotify);
  Def.Method("XelRowscope1GetShowClass", &TForm1::XelRowscope1GetShowClass);
  Def.Method("ComboBox1Change", &TForm1::ComboBox1Change);
}

void TForm1::FormCreate(TObject*) {
  // The stored bounds are the designer's; at run time the inspector fills the form.
  XelRowscope1->SetAlign(alClient);
  Database1->SetConnected(true);
  Database1->Session()->GetTableNames(Database1->AliasName(), "", true, false, ComboBox1->Items());
  ComboBox1->SetItemIndex(ComboBox1->Items()->IndexOf(Table1->TableName()));
  Table1->SetActive(true);
}

void TForm1::xelRowscope1EditChange(TObject*, TField* Field, String CurrentText, bool&, bool& Error) {
  if (!Field || Field->DataType() != ftInteger) return;
  try {
    StrToInt(CurrentText);
  } catch (const Exception&) {
    // No message: the error colour is all the user is meant to see.
    Error = true;
  }
}

void TForm1::XelRowscope1ItemNotify(TObject*, TField*, TRowscopeItemEvent Event, Integer X, Integer Y) {
  if (Event == rscrightmouse) PopupMenu1->Popup(X, Y);
}

TBaseInspectorControlClass TForm1::XelRowscope1GetShowClass(TObject*, TField* AField, Integer& AHeight) {
  TBaseInspectorControlClass Result = nullptr;
  const TFieldType Type = AField->DataType();
  if (Type == ftBlob || Type == ftGraphic || AField->FieldName() == "BMP") {
    AHeight = 100;
    Result = TPictureInspectorControl::StaticClass();
  }
  if (Type == ftBlob || Type == ftMemo || Type == ftFmtMemo || Type == ftTypedBinary) AHeight = 60;
  return Result;
}

void TForm1::ComboBox1Change(TObject*) {
  if (ComboBox1->ItemIndex() < 0) return;
  String Name;
  try {
    Name = ComboBox1->Items()->Strings(ComboBox1->ItemIndex());
  } catch (const Exception&) {
    // An entry that cannot be fetched is no choice: the open table stays as it is.
    return;
  }
  Table1->SetActive(false);
  Table1->SetTableName(Name);
  Table1->SetActive(true);
}
