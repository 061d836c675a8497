// A 32-bit software surface: the pixels every device context of the framework draws on and
// the display presents. Plain value type; a device context refers to it, never owns it.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "win/WinTypes.h"

namespace vcl {

// One pixel is 0x00RRGGBB in a native 32-bit word (what SDL calls ARGB8888, and the byte
// order B, G, R, X of a 32-bit BMP row); the top byte is always 0.
using Pixel = std::uint32_t;

constexpr Pixel PixelFromColorRef(COLORREF c) { return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu); }
constexpr COLORREF ColorRefFromPixel(Pixel p) { return ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu); }

class Surface {
public:
  // Surfaces larger than this per side are refused, so a hostile size cannot make one.
  static constexpr int kMaxSide = 32768;
  static constexpr std::int64_t kMaxPixels = std::int64_t{1} << 26;

  Surface() = default;
  // Throws std::length_error for a negative or too large size.
  Surface(int width, int height, Pixel fill = 0);

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }

  Pixel* Row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
  const Pixel* Row(int y) const { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
  std::span<Pixel> Pixels() { return pixels_; }
  std::span<const Pixel> Pixels() const { return pixels_; }

  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  // Out-of-range reads give 0 and writes are ignored.
  Pixel At(int x, int y) const { return Contains(x, y) ? Row(y)[x] : 0; }
  void Set(int x, int y, Pixel p) {
    if (Contains(x, y)) Row(y)[x] = p & 0xFFFFFFu;
  }

  // New size; what fits of the old content stays at the top left, the rest is `fill`.
  void Resize(int width, int height, Pixel fill = 0);
  // Fills the rectangle without its right column and bottom row, clipped to the surface.
  void Fill(const RECT& r, Pixel p);

  bool operator==(const Surface&) const = default;

private:
  int width_ = 0;
  int height_ = 0;
  std::vector<Pixel> pixels_;
};

}  // namespace vcl
