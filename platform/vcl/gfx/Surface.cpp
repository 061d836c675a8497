#include "vcl/gfx/Surface.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace vcl {

namespace {
void CheckSize(int width, int height) {
  if (width < 0 || height < 0 || width > Surface::kMaxSide || height > Surface::kMaxSide ||
      static_cast<std::int64_t>(width) * height > Surface::kMaxPixels)
    throw std::length_error("surface size out of range");
}
}  // namespace

Surface::Surface(int width, int height, Pixel fill) {
  CheckSize(width, height);
  width_ = width;
  height_ = height;
  pixels_.assign(static_cast<std::size_t>(width) * height, fill & 0xFFFFFFu);
}

void Surface::Resize(int width, int height, Pixel fill) {
  if (width == width_ && height == height_) return;
  Surface next(width, height, fill);
  const int w = std::min(width, width_), h = std::min(height, height_);
  for (int y = 0; y < h; ++y) std::copy_n(Row(y), w, next.Row(y));
  *this = std::move(next);
}

void Surface::Fill(const RECT& r, Pixel p) {
  const int l = std::max<LONG>(r.left, 0), t = std::max<LONG>(r.top, 0);
  const int rr = std::min<LONG>(r.right, width_), b = std::min<LONG>(r.bottom, height_);
  if (l >= rr || t >= b) return;
  p &= 0xFFFFFFu;
  // One row by value, the others copied from it: copying runs at memory speed, a 32-bit fill
  // loop often does not.
  Pixel* first = Row(t) + l;
  const std::size_t n = static_cast<std::size_t>(rr - l);
  std::fill(first, first + n, p);
  if (l == 0 && rr == width_) {
    // Whole rows are contiguous: double the filled part until it covers them all.
    const std::size_t total = n * static_cast<std::size_t>(b - t);
    for (std::size_t done = n; done < total;) {
      const std::size_t chunk = std::min(done, total - done);
      std::memcpy(first + done, first, chunk * sizeof(Pixel));
      done += chunk;
    }
    return;
  }
  for (int y = t + 1; y < b; ++y) std::memcpy(Row(y) + l, first, n * sizeof(Pixel));
}

}  // namespace vcl
