#include "inspector/PictureFit.h"

#include <cfenv>
#include <cmath>

namespace {

// Round to the nearest integer, an exact half to the even neighbour (the FPU's own rounding).
Integer RoundEven(long double Value) {
  const int Saved = std::fegetround();
  if (Saved != FE_TONEAREST) std::fesetround(FE_TONEAREST);
  const long double R = std::nearbyintl(Value);
  if (Saved != FE_TONEAREST) std::fesetround(Saved);
  return static_cast<Integer>(R);
}

// ((Extent * 100) / PictureExtent) / 100 with a 64-bit significand, then held as a double.
double Factor(Integer Extent, Integer PictureExtent) {
  const long double Product = static_cast<long double>(static_cast<long long>(Extent) * 100);
  return static_cast<double>(Product / static_cast<long double>(PictureExtent) / 100.0L);
}

Integer Scaled(Integer PictureExtent, double F) {
  return RoundEven(static_cast<long double>(PictureExtent) * static_cast<long double>(F));
}

}  // namespace

TRect FitPictureRect(const TRect& Rect, Integer PW, Integer PH) {
  TRect r = Rect;
  r.Top = Rect.Top + 1;
  r.Bottom = Rect.Bottom - 1;
  const Integer W = r.Right - r.Left;
  const Integer H = r.Bottom - r.Top;
  if (PW < 1 || PH < 1) return r;

  double f = Factor(W, PW);
  Integer w = Scaled(PW, f);
  Integer h = Scaled(PH, f);
  if (h > H) {
    f = Factor(H, PH);
    w = Scaled(PW, f);
    h = Scaled(PH, f);
  }
  const Integer dx = (W - w) / 2;
  const Integer dy = (H - h) / 2;
  return TRect(r.Left + dx, r.Top + dy, r.Left + w + dx, r.Top + h + dy);
}
