// Full repaints of a 775 x 472 form client area filled by an owner-draw-variable list box of
// 40 rows (label, etched separator, value text, as the record inspector paints them), through
// the real window, paint and owner-draw paths; printed per second and as a ratio against
// filling the same surface once, measured in the same run.
#include <cstdio>
#include <string>

#include "support/Measure.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace {

constexpr int kWidth = 775, kHeight = 472, kRows = 40;

class TBenchRows : public TCustomListBox {
  DECLARE_CLASS(TBenchRows, TCustomListBox)
public:
  explicit TBenchRows(TComponent* AOwner) : TCustomListBox(AOwner) {
    SetStyle(lbOwnerDrawVariable);
    SetColor(clBtnFace);
  }

protected:
  void MeasureItem(Integer Index, Integer& Height) override { Height = Index % 7 == 3 ? 60 : 22; }
  void DrawItem(Integer Index, const TRect& R, TOwnerDrawState State) override {
    TCanvas* c = Canvas();
    const int sep = 120;
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(State.Contains(odSelected) ? TRect(R.Left, R.Top, sep, R.Bottom) : R);
    c->Pen()->SetColor(clBtnShadow);
    c->MoveTo(R.Left, R.Bottom - 1);
    c->LineTo(R.Right, R.Bottom - 1);
    c->MoveTo(sep, R.Top);
    c->LineTo(sep, R.Bottom);
    c->Pen()->SetColor(clBtnHighlight);
    c->MoveTo(sep + 1, R.Top);
    c->LineTo(sep + 1, R.Bottom);
    SetBkMode(c->Handle(), TRANSPARENT);
    RECT lr{R.Left, R.Top + 1, sep, R.Bottom - 1};
    const String label = "  FIELD_" + std::to_string(Index);
    DrawTextA(c->Handle(), label.c_str(), -1, &lr, DT_LEFT);
    c->Font()->SetColor(clNavy);
    c->TextOut(sep + 4, R.Top + 2, "value of row " + std::to_string(Index));
  }
};
DEFINE_CLASS(TBenchRows) {}

}  // namespace

int main() {
  TForm* form = new TForm(nullptr);
  form->SetClientWidth(kWidth);
  form->SetClientHeight(kHeight);
  TBenchRows* rows = new TBenchRows(form);
  rows->SetParent(form);
  rows->SetBorderStyle(bsNone);
  rows->SetAlign(alClient);
  for (int i = 0; i < kRows; ++i) rows->Items()->AddObject("", form);
  rows->SetItemIndex(2);
  form->HandleNeeded();
  form->PaintNow();

  vcl::Surface& surface = *form->TopLevelSurface();
  const double repaint = Measure([&] { form->PaintNow(); });
  const double fill = Measure([&] { surface.Fill(RECT{0, 0, kWidth, kHeight}, 0xC0C0C0); });
  std::printf("controls_bench: full repaint of a %dx%d form with an owner-draw-variable list box of %d rows\n",
              kWidth, kHeight, kRows);
  std::printf("  repaint: %.1f us (%.0f repaints/s)\n", repaint / 1000.0, 1e9 / repaint);
  std::printf("  fill of the same surface: %.1f us\n", fill / 1000.0);
  std::printf("  ratio repaint/fill: %.1f\n", repaint / fill);
  delete form;
  return 0;
}
