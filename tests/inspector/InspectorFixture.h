// What the inspector's tests share: read access to the control's fields, small dBASE tables
// made in a temporary directory, and a form holding an inspector bound to a table.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bde/DbfTable.h"
#include "inspector/XelRowsc.h"
#include "support/TempDir.h"
#include "vcl/Forms.h"

class TTable;

struct TXelRowscopeTestAccess {
  static Integer SepPos(const TXelRowscope* R) { return R->FSepPos; }
  static void SetSepPos(TXelRowscope* R, Integer V) { R->FSepPos = V; }
  static TList* ViewerList(const TXelRowscope* R) { return R->FViewerList; }
  static TList* EditorList(const TXelRowscope* R) { return R->FEditorList; }
  static TWinControl*& ActiveEditor(TXelRowscope* R) { return R->FActiveEditor; }
  static TRect& ValueRect(TXelRowscope* R) { return R->FValueRect; }
  static TFont* LabelFont(const TXelRowscope* R) { return R->FLabelFont; }
  static TFont* ReadonlyFont(const TXelRowscope* R) { return R->FReadonlyFont; }
  static TFont* HighlightFont(const TXelRowscope* R) { return R->FHighlightFont; }
  static TColor LabelColor(const TXelRowscope* R) { return R->FLabelColor; }
  static TRGSDataLink* DataLink(const TXelRowscope* R) { return R->FDataLink; }
  static bool SizingSep(const TXelRowscope* R) { return R->FSizingSep; }
  static void CheckFields(TXelRowscope* R) { R->CheckFields(); }
  static void ClearEditlist(TXelRowscope* R) { R->ClearEditlist(); }
  static TDBViewerobj* Viewer(const TXelRowscope* R, int I) {
    return static_cast<TDBViewerobj*>(R->FViewerList->Items(I));
  }
  static TBaseInspectorControl* Presenter(const TXelRowscope* R, int I) { return Viewer(R, I)->FInspectorControl; }
  static TField* Field(const TBaseInspectorControl* P) { return P->FField; }
  static TWinControl*& Control(TBaseInspectorControl* P) { return P->FControl; }
  static TXelRowscope* Inspector(const TBaseInspectorControl* P) { return P->FInspector; }
  static TPicture* Picture(const TPictureInspectorControl* P) { return P->FPicture; }
  // Presenters among the inspector's owned components.
  static int PresenterCount(const TXelRowscope* R) {
    int n = 0;
    for (int i = 0; i < R->ComponentCount(); ++i)
      if (Is<TBaseInspectorControl>(R->Components(i))) ++n;
    return n;
  }
};
using Access = TXelRowscopeTestAccess;

// One table file: its columns and its records, one value per column.
struct TTableSpec {
  std::string Name;  // file name without extension
  std::vector<dbf::NewField> Fields;
  std::vector<std::vector<dbf::Value>> Rows;
};
void WriteTable(const std::filesystem::path& Dir, const TTableSpec& Spec);
// A BMP of W x H pixels in one colour, as a graphic field holds it.
std::string SolidBitmap(int W, int H, vcl::Pixel Colour);

// A form with an inspector bound through a data source to a table of the directory.
class TInspectorForm {
public:
  explicit TInspectorForm(const std::filesystem::path& Dir, const std::string& TableName);
  ~TInspectorForm();
  TForm* Form = nullptr;
  TXelRowscope* Inspector = nullptr;
  TDataSource* Source = nullptr;
  TTable* Table = nullptr;
};

// A form resource's text holds a line "Name = ..." (at any depth of indentation).
bool HoldsProperty(const std::string& Text, const std::string& Name);
// The value text of the line "Name = value", or "" when there is none.
std::string PropertyValue(const std::string& Text, const std::string& Name);
