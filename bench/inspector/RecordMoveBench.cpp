// Record moves per second with an inspector bound to the table: every move rebuilds all
// rows, and with the inspector on a shown form of 775 x 472 also repaints them. Tables of 20
// and 200 fields show whether the cost per shown field stays flat. References measured in the
// same run: the same moves without an inspector, a plain fill of the inspector's surface,
// and a refill of a plain list box with as many rows.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bde/DBTables.h"
#include "bde/DbfTable.h"
#include "inspector/XelRowsc.h"
#include "support/Measure.h"
#include "vcl/Forms.h"

namespace fs = std::filesystem;

namespace {

constexpr int Records = 40;

void WriteWideTable(const fs::path& File, int Fields) {
  std::vector<dbf::NewField> Specs;
  for (int f = 0; f < Fields; ++f) {
    char Name[11];
    std::snprintf(Name, sizeof Name, "F%03d", f);
    if (f % 4 == 3)
      Specs.push_back({Name, 'N', 9, 0});
    else if (f % 10 == 7)
      Specs.push_back({Name, 'L'});
    else
      Specs.push_back({Name, 'C', 16});
  }
  dbf::Table::Create(File, Specs);
  auto T = dbf::Table::Open(File, true);
  std::vector<dbf::Table::Record> Rows;
  for (int r = 0; r < Records; ++r) {
    dbf::Table::Record Rec = T->NewRecord();
    for (int f = 0; f < Fields; ++f) {
      if (Specs[static_cast<size_t>(f)].Type == 'N')
        T->SetValue(Rec, static_cast<size_t>(f), int64_t{r * 1000 + f});
      else if (Specs[static_cast<size_t>(f)].Type == 'L')
        T->SetValue(Rec, static_cast<size_t>(f), (r + f) % 2 == 0);
      else
        T->SetValue(Rec, static_cast<size_t>(f), "value " + std::to_string(r) + "/" + std::to_string(f));
    }
    Rows.push_back(std::move(Rec));
  }
  T->AppendMany(Rows);
}

// Seconds per move over Moves moves through the table (wrapping at its end).
double TimeMoves(TTable* Table, int Moves) {
  const auto Start = std::chrono::steady_clock::now();
  for (int i = 0; i < Moves; ++i) {
    if (Table->Eof())
      Table->First();
    else
      Table->Next();
  }
  const std::chrono::duration<double> D = std::chrono::steady_clock::now() - Start;
  return D.count() / Moves;
}

struct Result {
  int Fields;
  double WithInspector;  // seconds per move with rebuild
  double WithRepaint;    // seconds per move with rebuild and repaint
  double Repaint;        // seconds per repaint alone
  double Dispatch;       // seconds per repaint whose rows an empty OnDrawItem paints
  double Reference;      // seconds per move of the table alone
  double Fill;           // seconds per plain fill of the inspector's client area
  double Framework;      // seconds per refill of a plain list box with as many owned objects
};

// The inspector's size in the demonstration program.
constexpr int InspectorWidth = 775, InspectorHeight = 472;

// What any rebuild of N rows costs in the framework itself: empty an owner-draw-variable
// list box, free N components it owns, make N new ones and add N rows with objects.
double TimeFrameworkRefill(TForm& Form, int Rows, int Rounds) {
  auto* List = new TListBox(&Form);
  List->SetParent(&Form);
  List->SetStyle(lbOwnerDrawVariable);
  List->SetBounds(0, 0, 480, 680);
  std::vector<TComponent*> Owned;
  auto Refill = [&] {
    List->Items()->Clear();
    for (TComponent* C : Owned) delete C;
    Owned.clear();
    for (int i = 0; i < Rows; ++i) {
      Owned.push_back(new TComponent(List));
      List->Items()->AddObject("", Owned.back());
    }
  };
  Refill();
  const auto Start = std::chrono::steady_clock::now();
  for (int i = 0; i < Rounds; ++i) Refill();
  const std::chrono::duration<double> D = std::chrono::steady_clock::now() - Start;
  delete List;
  return D.count() / Rounds;
}

Result MeasureTable(const fs::path& Dir, int Fields, int Moves) {
  const std::string Name = "wide" + std::to_string(Fields) + ".dbf";
  WriteWideTable(Dir / Name, Fields);
  TForm Form(nullptr);
  Form.SetBounds(0, 0, InspectorWidth + 25, InspectorHeight + 28);
  auto* Table = new TTable(&Form);
  Table->SetDatabaseName(Dir.string());
  Table->SetTableName(Name);
  auto* Source = new TDataSource(&Form);
  Source->SetDataSet(Table);
  Table->Open();
  TimeMoves(Table, Moves / 10);
  const double Reference = TimeMoves(Table, Moves);

  auto* Insp = new TXelRowscope(&Form);
  Insp->SetParent(&Form);
  Insp->SetBounds(0, 0, InspectorWidth, InspectorHeight);
  Insp->SetDataSource(Source);
  TimeMoves(Table, Moves / 10);
  const double With = TimeMoves(Table, Moves);
  if (Insp->Items()->Count() != Fields) std::fprintf(stderr, "unexpected row count\n");

  // Painted from here on: the form is on the (offscreen) display.
  Form.Show();
  Application->ProcessMessages();
  Insp->SetItemIndex(1);
  const double Repaint = Measure([&] { Insp->Repaint(); }) * 1e-9;
  const double WithRepaint = Measure([&] {
                               if (Table->Eof())
                                 Table->First();
                               else
                                 Table->Next();
                               Insp->Repaint();
                             }) *
                             1e-9;
  // The list box's own part of a repaint: erasing, the frame, the dispatch of every row.
  Insp->SetOnDrawItem(TDrawItemEvent::FromFunction([](TWinControl*, Integer, const TRect&, TOwnerDrawState) {}));
  const double Dispatch = Measure([&] { Insp->Repaint(); }) * 1e-9;
  Insp->SetOnDrawItem(TDrawItemEvent());
  TCanvas* C = Insp->Canvas();
  const TRect Client = Insp->ClientRect();
  const double Fill = Measure([&] {
                        C->Brush()->SetColor(clBtnFace);
                        C->FillRect(Client);
                      }) *
                      1e-9;
  Form.Hide();
  delete Insp;
  const double Framework = TimeFrameworkRefill(Form, Fields, Moves);
  return {Fields, With, WithRepaint, Repaint, Dispatch, Reference, Fill, Framework};
}

}  // namespace

int main() {
  const fs::path Dir = fs::temp_directory_path() / ("inspector-bench-" + std::to_string(getpid()));
  fs::create_directories(Dir);
  const Result Narrow = MeasureTable(Dir, 20, 2000);
  const Result Wide = MeasureTable(Dir, 200, 300);
  fs::remove_all(Dir);

  std::printf("%-7s %10s %10s %16s %14s %18s\n", "fields", "moves/s", "us/move", "us/field (rows)",
              "table us/move", "framework us/field");
  for (const Result& R : {Narrow, Wide}) {
    const double Rows = (R.WithInspector - R.Reference) * 1e6;
    std::printf("%-7d %10.0f %10.1f %16.3f %14.1f %18.3f\n", R.Fields, 1.0 / R.WithInspector,
                R.WithInspector * 1e6, Rows / R.Fields, R.Reference * 1e6, R.Framework * 1e6 / R.Fields);
  }
  const double PerFieldNarrow = (Narrow.WithInspector - Narrow.Reference) / Narrow.Fields;
  const double PerFieldWide = (Wide.WithInspector - Wide.Reference) / Wide.Fields;
  std::printf("cost per shown field, 200 fields against 20 fields: %.2f (1.00 is flat)\n",
              PerFieldWide / PerFieldNarrow);
  const double OwnNarrow = PerFieldNarrow - Narrow.Framework / Narrow.Fields;
  const double OwnWide = PerFieldWide - Wide.Framework / Wide.Fields;
  std::printf(
      "framework refill per row, 200 against 20: %.2f; the inspector's own share per "
      "field (rebuild less refill), 200 against 20: %.2f\n",
      (Wide.Framework / Wide.Fields) / (Narrow.Framework / Narrow.Fields), OwnWide / OwnNarrow);
  std::printf("move with rebuild against the table's move alone: %.1fx (20 fields), %.1fx (200 fields)\n",
              Narrow.WithInspector / Narrow.Reference, Wide.WithInspector / Wide.Reference);

  // With the repaint of the 775 x 472 inspector.
  std::printf("\nwith repaint of the %d x %d inspector\n", InspectorWidth, InspectorHeight);
  std::printf("%-7s %10s %10s %11s %13s %9s %13s %10s %12s\n", "fields", "moves/s", "us/move", "repaint us",
              "list box's us", "fill us", "repaint/fill", "us/field", "us/row shown");
  for (const Result& R : {Narrow, Wide}) {
    const int Shown = std::min(R.Fields, (InspectorHeight + 21) / 22);
    std::printf("%-7d %10.0f %10.1f %11.1f %13.1f %9.1f %13.1f %10.3f %12.3f\n", R.Fields, 1.0 / R.WithRepaint,
                R.WithRepaint * 1e6, R.Repaint * 1e6, R.Dispatch * 1e6, R.Fill * 1e6, R.Repaint / R.Fill,
                (R.WithRepaint - R.Reference) * 1e6 / R.Fields, (R.WithRepaint - R.Reference) * 1e6 / Shown);
  }
  std::printf("cost per shown field with repaint, 200 fields against 20 fields: %.2f (aim: at most 1.20)\n",
              ((Wide.WithRepaint - Wide.Reference) / Wide.Fields) /
                  ((Narrow.WithRepaint - Narrow.Reference) / Narrow.Fields));
  std::printf("move with repaint at 20 fields: %.3f ms (aim: well under 0.5 ms)\n", Narrow.WithRepaint * 1e3);
  return 0;
}
