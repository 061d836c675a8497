// Filling and drawing text on a surface the size of the demonstration's inspector (775 x 472),
// each printed as a ratio against memset of the same bytes measured in the same run.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/Measure.h"
#include "vcl/Graphics.h"

namespace {

constexpr int kWidth = 775, kHeight = 472, kRowHeight = 22;

}  // namespace

int main() {
  vcl::Surface surface(kWidth, kHeight);
  HDC dc = CreateSurfaceDC(&surface);
  TCanvas canvas;
  canvas.SetHandle(dc);
  std::vector<std::uint32_t> raw(static_cast<std::size_t>(kWidth) * kHeight);
  int fillByte = 0;

  const double memsetNs = Measure([&] {
    std::memset(raw.data(), ++fillByte & 0xFF, raw.size() * sizeof(raw[0]));
    asm volatile("" : : "r"(raw.data()) : "memory");
  });

  int colour = 0;
  const double fillNs = Measure([&] {
    canvas.Brush()->SetColor((++colour & 1) ? clBtnFace : clWhite);
    canvas.FillRect(Rect(0, 0, kWidth, kHeight));
  });

  // One screenful of inspector rows: background, label with DrawText, value with TextOut.
  const std::vector<std::string> labels = {"  Species No",  "  Category",  "  Common_Name", "  Species Name",
                                           "  Length (cm)", "  Length_In", "  Notes",       "  Graphic"};
  const double textNs = Measure([&] {
    for (int row = 0; row * kRowHeight < kHeight; ++row) {
      const TRect r(0, row * kRowHeight, kWidth, (row + 1) * kRowHeight);
      canvas.Brush()->SetColor(clBtnFace);
      canvas.FillRect(r);
      SetBkMode(canvas.Handle(), TRANSPARENT);
      RECT label{r.Left, r.Top + 1, 120, r.Bottom - 1};
      const std::string& text = labels[row % labels.size()];
      DrawText(canvas.Handle(), text.c_str(), -1, &label, DT_LEFT);
      canvas.Font()->SetColor(clNavy);
      canvas.TextOut(124, r.Top + 2, "Value of row " + std::to_string(row));
      canvas.Font()->SetColor(clWindowText);
    }
  });

  std::printf("surface %d x %d (%zu bytes); memset %.1f us\n", kWidth, kHeight, raw.size() * sizeof(raw[0]),
              memsetNs / 1000);
  std::printf("fill whole surface:        %8.1f us  ratio %.2f x memset\n", fillNs / 1000, fillNs / memsetNs);
  std::printf("paint %d rows of text:     %8.1f us  ratio %.2f x memset\n",
              (kHeight + kRowHeight - 1) / kRowHeight, textNs / 1000, textNs / memsetNs);
  canvas.SetHandle(nullptr);
  DeleteDC(dc);
  return 0;
}
