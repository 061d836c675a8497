// The main form of the demonstration program: a bar with the table chooser and the
// navigator, and below it the record inspector showing the current record of the chosen
// table of the sample database. Its components come from the form resource Unit1.dfm.
#pragma once
#include "bde/DBTables.h"
#include "db/DBCtrls.h"
#include "inspector/XelRowsc.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"

class TForm1 : public TForm {
  DECLARE_CLASS(TForm1, TForm)
public:
  explicit TForm1(TComponent* AOwner) : TForm(AOwner) {}

  // Published: made by the form resource, owned by the form.
  TDataSource* DataSource1 = nullptr;
  TTable* Table1 = nullptr;
  TPopupMenu* PopupMenu1 = nullptr;
  TMenuItem* Edit1 = nullptr;
  TPanel* Panel1 = nullptr;
  TXelRowscope* XelRowscope1 = nullptr;
  TLabel* Label1 = nullptr;
  TComboBox* ComboBox1 = nullptr;
  TDatabase* Database1 = nullptr;
  TDBNavigator* DBNavigator1 = nullptr;

  // Published handlers, bound by name from the form resource.
  void FormCreate(TObject* Sender);
  // Marks text in integer fields that is no 32-bit integer.
  void xelRowscope1EditChange(TObject* Sender, TField* Field, String CurrentText, bool& AllowEdit, bool& Error);
  // A right click on an open picture opens the pop-up menu where the button went down.
  void XelRowscope1ItemNotify(TObject* Sender, TField* AField, TRowscopeItemEvent Event, Integer X, Integer Y);
  // Picture rows for blob, graphic and "BMP" fields; taller rows for blobs and memos.
  TBaseInspectorControlClass XelRowscope1GetShowClass(TObject* Sender, TField* AField, Integer& AHeight);
  void ComboBox1Change(TObject* Sender);
};

extern TForm1* Form1;
