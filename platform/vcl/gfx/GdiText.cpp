// Text calls of a device context: TextOut, ExtTextOut, extents and metrics, and DrawText
// with its layout (alignment, line breaks, word wrap, mnemonic prefixes, clipping).
#include <algorithm>
#include <cstring>

#include "vcl/gfx/GdiInternal.h"

using namespace vcl;
using namespace vcl::gdi;

namespace {

// A context with no font gets the stock one on first use. The whole FontData is replaced, so
// weight, underline and the other attributes fall back to their defaults. The reference stays good
// while the context's state holds that instance.
FontInstance& FontOf(HDC dc) {
  if (!dc->state.font.instance) dc->state.font = FontData{StockFontInstance()};
  return *dc->state.font.instance;
}

std::u32string Decode(LPCSTR text, std::size_t count) {
  if (!text) return {};
  return DecodeText(std::string_view(text, count));
}

// A negative count means the text ends at its NUL. Only DrawTextA takes that form; TextOutA and
// GetTextExtentPoint32A reject negative counts before decoding.
std::size_t CountOf(LPCSTR text, int count) {
  if (!text) return 0;
  return count < 0 ? std::strlen(text) : static_cast<std::size_t>(count);
}

void FillDevice(HDC dc, RECT r, const RECT& clip, COLORREF color) {
  r = Intersect(r, clip);
  if (!IsEmpty(r)) dc->surface->Fill(r, PixelFromColorRef(color & 0xFFFFFF));
}

// One run of text with its cell's top left at device (x, y): background when opaque, glyphs,
// the font's own underline and strike-out, and the mnemonic underlines of `marks` (indexes
// into text). Returns the run's width.
int DrawRun(HDC dc, int x, int y, std::u32string_view text, const RECT& clip,
            const std::vector<std::size_t>& marks) {
  FontInstance& f = FontOf(dc);
  const int width = f.TextWidth(text);
  // The width is still returned when nothing can be seen, since it does not depend on the clip.
  if (IsEmpty(clip)) return width;
  // The background covers the full cell height and has to come before the glyphs, which it would
  // otherwise paint over.
  if (dc->state.bkMode == OPAQUE && width > 0)
    FillDevice(dc, RECT{x, y, x + width, y + f.Height()}, clip, dc->state.bkColor);
  const Pixel color = PixelFromColorRef(dc->state.textColor & 0xFFFFFF);
  const int baseline = y + f.Ascent();
  DrawGlyphRun(*dc->surface, clip, f, text, x, baseline, color);
  const COLORREF tc = dc->state.textColor;
  if (dc->state.font.underline && width > 0) {
    const int uy = baseline + f.UnderlineOffset();
    FillDevice(dc, RECT{x, uy, x + width, uy + f.UnderlineThickness()}, clip, tc);
  }
  if (dc->state.font.strikeout && width > 0) {
    const int sy = baseline - f.StrikeoutOffset();
    FillDevice(dc, RECT{x, sy, x + width, sy + f.UnderlineThickness()}, clip, tc);
  }
  for (std::size_t m : marks) {
    if (m >= text.size()) continue;
    // The underline starts where the text before the marked character ends: for mark 2 in "abX"
    // that is the width of "ab".
    const int mx = x + f.TextWidth(text.substr(0, m));
    const int uy = baseline + f.UnderlineOffset();
    FillDevice(dc, RECT{mx, uy, mx + f.Advance(text[m]), uy + f.UnderlineThickness()}, clip, tc);
  }
  return width;
}

RECT ToDevice(HDC dc, const RECT& r) { return vcl::gdi::ToDevice(dc->state, r); }

struct Line {
  std::u32string text;
  std::vector<std::size_t> marks;
};

}  // namespace

BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count) {
  if (!dc || count < 0) return FALSE;
  const std::u32string s = Decode(text, static_cast<std::size_t>(count));
  const POINT d = vcl::gdi::ToDevice(dc->state, x, y);
  DrawRun(dc, d.x, d.y, s, DeviceClip(dc), {});
  return TRUE;
}

BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                 const int* /*dx*/) {
  if (!dc) return FALSE;
  RECT clip = DeviceClip(dc);
  if (rect) {
    const RECT r = ToDevice(dc, *rect);
    // This fill follows the option alone, whatever the background mode, and happens even when
    // there is no text.
    if (options & ETO_OPAQUE) FillDevice(dc, r, clip, dc->state.bkColor);
    if (options & ETO_CLIPPED) clip = Intersect(clip, r);
  }
  const std::u32string s = Decode(text, count);
  const POINT d = vcl::gdi::ToDevice(dc->state, x, y);
  DrawRun(dc, d.x, d.y, s, clip, {});
  return TRUE;
}

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, SIZE* size) {
  if (!dc || !size || count < 0) return FALSE;
  FontInstance& f = FontOf(dc);
  size->cx = f.TextWidth(Decode(text, static_cast<std::size_t>(count)));
  size->cy = f.Height();
  return TRUE;
}

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* tm) {
  if (!dc || !tm) return FALSE;
  // FontOf must run before the attributes below are read from the state, because it may replace
  // them with the stock font's.
  FontInstance& f = FontOf(dc);
  *tm = TEXTMETRICA{};
  tm->tmHeight = f.Height();
  tm->tmAscent = f.Ascent();
  tm->tmDescent = f.Descent();
  tm->tmInternalLeading = f.InternalLeading();
  tm->tmAveCharWidth = f.AveCharWidth();
  tm->tmMaxCharWidth = f.MaxCharWidth();
  tm->tmWeight = dc->state.font.weight;
  tm->tmItalic = dc->state.font.italic ? 1 : 0;
  tm->tmUnderlined = dc->state.font.underline ? 1 : 0;
  tm->tmStruckOut = dc->state.font.strikeout ? 1 : 0;
  tm->tmCharSet = dc->state.font.charset;
  // Low bit set means variable pitch, as the system reports it.
  tm->tmPitchAndFamily = (dc->state.font.pitch & 3) == FIXED_PITCH ? 0 : 1;
  return TRUE;
}

// Works in stages: prefixes are stripped into `chars` with a parallel `marked` flag, `chars` is
// cut into lines, then the lines are measured for DT_CALCRECT or drawn. Returns the text height,
// or 0 for a missing context or rectangle.
int DrawTextA(HDC dc, LPCSTR text, int count, RECT* rect, UINT format) {
  if (!dc || !rect) return 0;
  FontInstance& f = FontOf(dc);
  const std::u32string all = Decode(text, CountOf(text, count));
  const bool single = format & DT_SINGLELINE;
  const bool prefix = !(format & DT_NOPREFIX);
  const bool wrap = (format & DT_WORDBREAK) && !single;

  // Mnemonic prefixes first: "&x" marks x, "&&" is one ampersand, a last lone "&" vanishes.
  std::u32string chars;
  // Same length as `chars` at every step. "S&ave && go" becomes "Save & go" with only index 1
  // marked.
  std::vector<bool> marked;
  chars.reserve(all.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (prefix && all[i] == U'&') {
      if (i + 1 >= all.size()) break;
      ++i;
      chars.push_back(all[i]);
      marked.push_back(all[i] != U'&');
      continue;
    }
    chars.push_back(all[i]);
    marked.push_back(false);
  }

  // Paragraphs at CR, LF or CR LF; then greedy word wrap at spaces. A word wider than the
  // rectangle keeps a line of its own and is clipped, not broken.
  std::vector<Line> lines;
  // Taken in 64 bits so that extreme rectangle edges cannot overflow the difference.
  const long long maxWidth = static_cast<long long>(rect->right) - rect->left;
  // Copies [from, to) as one line and rebases its marks: a mark at 7 in a line starting at 5 is
  // stored as 2, the index DrawRun expects.
  auto emit = [&](std::size_t from, std::size_t to) {
    Line l;
    l.text = chars.substr(from, to - from);
    for (std::size_t k = from; k < to; ++k)
      if (marked[k]) l.marks.push_back(k - from);
    lines.push_back(std::move(l));
  };
  const std::size_t n = chars.size();
  // Each pass takes one paragraph. Empty text gives no lines, an empty paragraph between two
  // breaks gives an empty line, and a break at the very end adds none.
  for (std::size_t pos = 0; pos < n;) {
    std::size_t end = pos;
    if (single) {
      // Line breaks are not looked for here, so CR and LF stay in the text as characters.
      end = n;
    } else {
      while (end < n && chars[end] != U'\r' && chars[end] != U'\n') ++end;
    }
    if (!wrap) {
      emit(pos, end);
    } else {
      std::size_t start = pos;
      // With every character 10 wide and a limit of 50, "ab cde" reaches 60 at the e, goes back to
      // the space at index 2 and gives "ab" and "cde".
      for (;;) {
        int w = 0;
        std::size_t i = start, lastBreak = std::string::npos;
        while (i < end) {
          // A space at the very start is no break, so `lastBreak` lies beyond `start` and each
          // wrapped line moves forward.
          if (chars[i] == U' ' && i > start) lastBreak = i;
          w += f.Advance(chars[i]);
          // Spaces may hang over the edge without forcing a wrap. An over-wide word has no break
          // yet, so the scan runs on to the space after it and wraps at the next word.
          if (w > maxWidth && chars[i] != U' ' && lastBreak != std::string::npos) break;
          ++i;
        }
        if (i >= end) {
          emit(start, end);
          break;
        }
        // `lastBreak` is the last space of a run; the spaces before it are trimmed from this line
        // and those after it from the next.
        std::size_t lineEnd = lastBreak;
        while (lineEnd > start && chars[lineEnd - 1] == U' ') --lineEnd;
        emit(start, lineEnd);
        start = lastBreak;
        while (start < end && chars[start] == U' ') ++start;
        if (start >= end) break;
      }
    }
    if (end >= n) break;
    // CR LF is skipped as one break, so it does not produce an extra empty line.
    pos = end + ((chars[end] == U'\r' && end + 1 < n && chars[end + 1] == U'\n') ? 2 : 1);
  }

  const int lineHeight = f.Height();
  const int total = lineHeight * static_cast<int>(lines.size());
  const long long top = rect->top, bottom = rect->bottom, left = rect->left, right = rect->right;
  long long y = top;
  if (single && (format & DT_VCENTER))
    y = top + (bottom - top - lineHeight) / 2;
  else if (single && (format & DT_BOTTOM))
    y = bottom - lineHeight;
  // When aligned vertically, the result is the distance from the rectangle's top to the text's
  // bottom. A 13-pixel line centred in 20 starts at 3 and returns 16.
  const int result = (single && (format & (DT_VCENTER | DT_BOTTOM)))
                         ? static_cast<int>(vcl::gdi::Saturate(y - top + total))
                         : total;

  // Measuring moves only the right and bottom edges and draws nothing. The width can exceed the
  // one given, as an over-wide word is not broken.
  if (format & DT_CALCRECT) {
    int widest = 0;
    for (const Line& l : lines) widest = std::max(widest, f.TextWidth(l.text));
    rect->right = vcl::gdi::Saturate(left + widest);
    rect->bottom = vcl::gdi::Saturate(top + total);
    return total;
  }

  RECT clip = DeviceClip(dc);
  // DT_NOCLIP lifts only the limit of the rectangle; the context's own clip still holds.
  if (!(format & DT_NOCLIP)) clip = Intersect(clip, ToDevice(dc, *rect));
  for (const Line& l : lines) {
    const int w = f.TextWidth(l.text);
    long long x = left;
    // Each line is aligned by itself. A line wider than the rectangle overhangs both sides when
    // centred: 30 in a width of 20 starts at -5.
    if (format & DT_CENTER)
      x = left + (right - left - w) / 2;
    else if (format & DT_RIGHT)
      x = right - w;
    const POINT d = vcl::gdi::ToDevice(dc->state, x, y);
    DrawRun(dc, d.x, d.y, l.text, clip, l.marks);
    y += lineHeight;
  }
  return result;
}
