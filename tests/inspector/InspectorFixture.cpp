/*
 * Builds what the inspector tests run on: a dBASE file written from a spec, a form wired from
 * table through data source to inspector, and text searches over form resources. The file must
 * exist before the form's table is opened, which the constructor leaves to the caller.
 */
#include "InspectorFixture.h"

#include <sstream>

#include "bde/DBTables.h"

namespace fs = std::filesystem;

void WriteTable(const fs::path& Dir, const TTableSpec& Spec) {
  const fs::path File = Dir / (Spec.Name + ".dbf");
  dbf::Table::Create(File, Spec.Fields);
  auto Table = dbf::Table::Open(File, true);
  // Values go in by position, so a row shorter than the field list leaves its last fields as
  // NewRecord made them.
  for (const auto& Row : Spec.Rows) {
    dbf::Table::Record R = Table->NewRecord();
    for (size_t f = 0; f < Row.size(); ++f) Table->SetValue(R, f, Row[f]);
    Table->Append(R);
  }
}

std::string SolidBitmap(int W, int H, vcl::Pixel Colour) {
  TBitmap B;
  B.SetSize(W, H);
  B.Image().Fill(RECT{0, 0, W, H}, Colour);
  const auto Bytes = B.SaveToBytes();
  // The bytes may include zeros, so the string is built by range, not as a C string.
  return std::string(Bytes.begin(), Bytes.end());
}

TInspectorForm::TInspectorForm(const fs::path& Dir, const std::string& TableName) {
  Form = new TForm(nullptr);
  Form->SetBounds(0, 0, 400, 300);
  Table = new TTable(Form);
  Table->SetDatabaseName(Dir.string());
  Table->SetTableName(TableName);
  Source = new TDataSource(Form);
  Source->SetDataSet(Table);
  Inspector = new TXelRowscope(Form);
  Inspector->SetParent(Form);
  Inspector->SetBounds(0, 0, 300, 400);
  Inspector->SetDataSource(Source);
}

// The form owns the table, source and inspector, so deleting it frees them too.
TInspectorForm::~TInspectorForm() { delete Form; }

namespace {

// The lines of a form resource, each without its indentation.
std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> Out;
  std::istringstream In(Text);
  std::string Line;
  while (std::getline(In, Line)) {
    const auto First = Line.find_first_not_of(' ');
    Out.push_back(First == std::string::npos ? "" : Line.substr(First));
  }
  return Out;
}

}  // namespace

bool HoldsProperty(const std::string& Text, const std::string& Name) {
  for (const auto& L : Lines(Text))
    if (L.rfind(Name + " = ", 0) == 0) return true;
  return false;
}

std::string PropertyValue(const std::string& Text, const std::string& Name) {
  // The first match at any nesting depth wins; for "Width = 300" the value starts at 5 + 3 = 8.
  for (const auto& L : Lines(Text))
    if (L.rfind(Name + " = ", 0) == 0) return L.substr(Name.size() + 3);
  return "";
}
