// Draws the package's pictures, a small record inspector (labels left of the separator,
// values right, the selected row's value highlighted, a check box in the last row), and
// writes them as the package's resources: the 24 x 24 palette glyph as a 16-colour BMP and
// the 32 x 32 main icon as a 16-colour ICO.
//
//   drawresources <glyph.bmp> <icon.ico>
#include <cstdio>
#include <fstream>
#include <vector>

#include "vcl/gfx/BmpCodec.h"

namespace {

using vcl::Pixel;

const std::vector<Pixel> Palette16 = vcl::FixedPalette(4);  // the classic 16 colours
constexpr Pixel Black = 0x000000, Navy = 0x000080, Gray = 0x808080, Silver = 0xC0C0C0, White = 0xFFFFFF;

void Box(vcl::Surface& s, int x0, int y0, int x1, int y1, Pixel p) {  // inclusive corners
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) s.Set(x, y, p);
}

// The picture at Size pixels square. The bottom-left pixel is background: a palette takes
// that colour as transparent.
vcl::Surface DrawInspector(int Size) {
  vcl::Surface s(Size, Size, Silver);
  const int lo = 2, hi = Size - 3;  // the control's inside
  Box(s, 1, 1, Size - 2, 1, Gray);  // sunken border
  Box(s, 1, 1, 1, Size - 2, Gray);
  Box(s, 1, Size - 2, Size - 2, Size - 2, White);
  Box(s, Size - 2, 1, Size - 2, Size - 2, White);
  const int rows = 4, rowHeight = (hi - lo + 1) / rows;
  const int sep = lo + (hi - lo + 1) * 2 / 5;
  const int textTop = (rowHeight - 1) / 2 - 1;  // two-pixel lines of "text"
  // Label and value lengths in sixths and eighths of their room.
  const int labelLength[rows] = {6, 4, 5, 3}, valueLength[rows] = {7, 5, 8, 0};
  const int labelRoom = sep - lo - 2, valueRoom = hi - sep - 3;
  for (int r = 0; r < rows; ++r) {
    const int top = lo + r * rowHeight;
    const int bottom = r == rows - 1 ? hi : top + rowHeight - 2;
    const bool selected = r == 1;
    Box(s, sep + 1, top, hi, bottom, selected ? Navy : White);
    Box(s, lo + 1, top + textTop, lo + labelRoom * labelLength[r] / 6, top + textTop + 1, Black);
    if (valueLength[r] > 0) {
      Box(s, sep + 2, top + textTop, sep + 1 + valueRoom * valueLength[r] / 8, top + textTop + 1,
          selected ? White : Navy);
    } else {  // a check box, checked where there is room for the mark
      const int b = rowHeight - 1;
      Box(s, sep + 2, top, sep + 1 + b, top + b - 1, Black);
      Box(s, sep + 3, top + 1, sep + b, top + b - 2, White);
      Box(s, sep + 4, top + 2, sep + b - 1, top + b - 3, Black);
    }
    if (r < rows - 1) Box(s, lo, bottom + 1, hi, bottom + 1, Gray);  // row line
  }
  Box(s, sep, lo, sep, hi, Gray);  // the separator
  return s;
}

void Put16(std::vector<std::uint8_t>& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& b, unsigned v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// An icon file of one 16-colour image: the bitmap without its file header, its height doubled
// for the mask that follows, a mask of 0 (opaque) bits.
std::vector<std::uint8_t> EncodeIcon(const vcl::Surface& image) {
  const std::vector<std::uint8_t> bmp = vcl::EncodeBmp(image, 4, Palette16);
  std::vector<std::uint8_t> dib(bmp.begin() + 14, bmp.end());
  const int h = image.Height() * 2;
  for (int i = 0; i < 4; ++i) dib[8 + i] = static_cast<std::uint8_t>(h >> (8 * i));
  const std::size_t maskRow = static_cast<std::size_t>((image.Width() + 31) / 32 * 4);
  dib.insert(dib.end(), maskRow * image.Height(), 0);
  std::vector<std::uint8_t> ico;
  Put16(ico, 0);  // reserved
  Put16(ico, 1);  // an icon
  Put16(ico, 1);  // one image
  ico.push_back(static_cast<std::uint8_t>(image.Width()));
  ico.push_back(static_cast<std::uint8_t>(image.Height()));
  ico.push_back(16);  // colours
  ico.push_back(0);
  Put16(ico, 1);  // planes
  Put16(ico, 4);  // bits per pixel
  Put32(ico, static_cast<unsigned>(dib.size()));
  Put32(ico, 6 + 16);  // offset of the image
  ico.insert(ico.end(), dib.begin(), dib.end());
  return ico;
}

bool Write(const char* Path, const std::vector<std::uint8_t>& Bytes) {
  std::ofstream out(Path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: drawresources <glyph.bmp> <icon.ico>\n");
    return 2;
  }
  if (!Write(argv[1], vcl::EncodeBmp(DrawInspector(24), 4, Palette16)) ||
      !Write(argv[2], EncodeIcon(DrawInspector(32)))) {
    std::fprintf(stderr, "drawresources: cannot write %s or %s\n", argv[1], argv[2]);
    return 1;
  }
  return 0;
}
