#include "inspector/PictureFit.h"

#include <algorithm>
#include <cfenv>
#include <cmath>

namespace {

// Cell and picture extents multiply to more than 32 bits (a very wide cell, an extreme aspect
// ratio), so the fit is worked out in 64 bits and only its result, inside the cell, is narrowed.
using Wide = long long;

// Round to the nearest integer, an exact half to the even neighbour (the FPU's own rounding).
Wide RoundEven(long double Value) {
  const int Saved = std::fegetround();
  if (Saved != FE_TONEAREST) std::fesetround(FE_TONEAREST);
  const long double R = std::nearbyintl(Value);
  if (Saved != FE_TONEAREST) std::fesetround(Saved);
  // Beyond any extent a rectangle can hold; kept in range of the conversion.
  return static_cast<Wide>(std::clamp(R, -0x1p62L, 0x1p62L));
}

// ((Extent * 100) / PictureExtent) / 100 with a 64-bit significand, then held as a double.
double Factor(Wide Extent, Integer PictureExtent) {
  const long double Product = static_cast<long double>(Extent * 100);
  return static_cast<double>(Product / static_cast<long double>(PictureExtent) / 100.0L);
}

Wide Scaled(Integer PictureExtent, double F) {
  return RoundEven(static_cast<long double>(PictureExtent) * static_cast<long double>(F));
}

}  // namespace

TRect FitPictureRect(const TRect& Rect, Integer PW, Integer PH) {
  TRect r = Rect;
  r.Top = Rect.Top + 1;
  r.Bottom = Rect.Bottom - 1;
  const Wide W = Wide{r.Right} - r.Left;
  const Wide H = Wide{r.Bottom} - r.Top;
  if (PW < 1 || PH < 1) return r;

  double f = Factor(W, PW);
  Wide w = Scaled(PW, f);
  Wide h = Scaled(PH, f);
  if (h > H) {
    f = Factor(H, PH);
    w = Scaled(PW, f);
    h = Scaled(PH, f);
  }
  const Wide dx = (W - w) / 2;
  const Wide dy = (H - h) / 2;
  // A rounding that overshoots by a pixel stays inside the cell too.
  auto Inside = [](Wide V, Integer Lo, Integer Hi) {
    return static_cast<Integer>(std::clamp<Wide>(V, std::min(Lo, Hi), std::max(Lo, Hi)));
  };
  return TRect(Inside(r.Left + dx, r.Left, r.Right), Inside(r.Top + dy, r.Top, r.Bottom),
               Inside(r.Left + w + dx, r.Left, r.Right), Inside(r.Top + h + dy, r.Top, r.Bottom));
}
