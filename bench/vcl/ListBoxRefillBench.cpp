// Refilling an owner-draw-variable list box: empty it and add N measured rows, for a short
// and a long list. The cost per row of the long list against the short one, measured in the
// same run, is 1.00 when a refill grows linearly with its rows.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace {

class TRefillRows : public TCustomListBox {
  DECLARE_CLASS(TRefillRows, TCustomListBox)
public:
  explicit TRefillRows(TComponent* AOwner) : TCustomListBox(AOwner) { SetStyle(lbOwnerDrawVariable); }

protected:
  void MeasureItem(Integer Index, Integer& Height) override { Height = Index % 7 == 3 ? 60 : 22; }
};
DEFINE_CLASS(TRefillRows) {}

// Best microseconds per row of a refill of Rows rows.
double PerRow(TRefillRows* List, int Rows) {
  double best = 1e300;
  for (int rep = 0; rep < 5; ++rep) {
    const auto t0 = std::chrono::steady_clock::now();
    List->Items()->Clear();
    for (int i = 0; i < Rows; ++i) List->Items()->AddObject("", List);
    // Selecting the last row scrolls it into view, as End does.
    List->SetItemIndex(Rows - 1);
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    best = std::min(best, us / Rows);
  }
  return best;
}

}  // namespace

int main() {
  TForm* form = new TForm(nullptr);
  form->SetClientWidth(480);
  form->SetClientHeight(680);
  auto* list = new TRefillRows(form);
  list->SetParent(form);
  list->SetAlign(alClient);
  form->HandleNeeded();
  const int shortRows = 1000, longRows = 10000;
  const double s = PerRow(list, shortRows);
  const double l = PerRow(list, longRows);
  std::printf("listbox_refill_bench: refill of an owner-draw-variable list box, then select its last row\n");
  std::printf("  %5d rows: %.3f us/row\n", shortRows, s);
  std::printf("  %5d rows: %.3f us/row\n", longRows, l);
  std::printf("  cost per row, %d against %d rows: %.2f (1.00 is linear)\n", longRows, shortRows, l / s);
  delete form;
  return 0;
}
