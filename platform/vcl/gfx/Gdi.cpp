// Device contexts, objects, state and the raster primitives (fills, lines, focus rectangles,
// block transfers). Text is in GdiText.cpp, frame controls in GdiFrame.cpp.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "vcl/gfx/GdiInternal.h"

using namespace vcl;
using namespace vcl::gdi;

namespace {

// Live object handles, so a stale or foreign handle is refused instead of followed.
struct ObjectTable {
  // Guards both sets. It is not recursive, so nothing that registers or looks up an object may be
  // called while it is held.
  std::mutex mutex;
  std::unordered_set<const HGDIOBJ__*> live;
  // A subset of live: stock objects pass the liveness test like others, but DeleteObject leaves
  // them alone.
  std::unordered_set<const HGDIOBJ__*> stock;
};
// Created on first use and never freed, so handles can still be checked and deleted by code that
// runs during program exit.
ObjectTable& Objects() {
  static ObjectTable* t = new ObjectTable;
  return *t;
}

// Makes an object's handle valid, so it is called last, once the object is filled in. The typed
// pointer is returned so that creators can hand it straight on.
template <class T>
T* Register(T* obj, bool stock = false) {
  ObjectTable& t = Objects();
  std::lock_guard lock(t.mutex);
  t.live.insert(obj);
  if (stock) t.stock.insert(obj);
  return obj;
}

struct StockObjects {
  // Indexed by the stock object constants. Slots not filled below stay null, and GetStockObject
  // returns that null as it is; its range check must match this size.
  HGDIOBJ objects[18] = {};
  StockObjects() {
    auto brush = [](COLORREF c, UINT style) {
      auto* b = new BrushObject;
      b->data.color = c;
      b->data.style = style;
      return Register(b, true);
    };
    auto pen = [](COLORREF c, int style) {
      auto* p = new PenObject;
      p->data.color = c;
      p->data.style = style;
      return Register(p, true);
    };
    objects[WHITE_BRUSH] = brush(0xFFFFFF, BS_SOLID);
    objects[LTGRAY_BRUSH] = brush(0xC0C0C0, BS_SOLID);
    objects[GRAY_BRUSH] = brush(0x808080, BS_SOLID);
    objects[DKGRAY_BRUSH] = brush(0x404040, BS_SOLID);
    objects[BLACK_BRUSH] = brush(0x000000, BS_SOLID);
    objects[NULL_BRUSH] = brush(0, BS_NULL);
    objects[WHITE_PEN] = pen(0xFFFFFF, PS_SOLID);
    objects[BLACK_PEN] = pen(0x000000, PS_SOLID);
    objects[NULL_PEN] = pen(0, PS_NULL);
    LOGFONTA lf;
    // A negative height asks for a character height instead of a cell height.
    lf.lfHeight = -11;
    std::strcpy(lf.lfFaceName, "MS Sans Serif");
    auto* f = new FontObject;
    f->data.instance = AcquireFont(FontRequest{lf.lfFaceName, lf.lfHeight, FW_NORMAL, false});
    // Two slots share one font object, so both constants give the same handle.
    objects[SYSTEM_FONT] = objects[DEFAULT_GUI_FONT] = Register(f, true);
  }
};
// Building the set registers every stock object, which takes the table's mutex. Callers that need
// both must therefore call this before they lock.
StockObjects& Stock() {
  static StockObjects* s = new StockObjects;
  return *s;
}

// Combines pen and destination bit by bit, all three channels at once. An unknown mode acts as a
// plain copy.
Pixel Rop2(int mode, Pixel pen, Pixel dst) {
  Pixel r;
  switch (mode) {
    case R2_BLACK: r = 0; break;
    case R2_NOTMERGEPEN: r = ~(pen | dst); break;
    case R2_MASKNOTPEN: r = ~pen & dst; break;
    case R2_NOTCOPYPEN: r = ~pen; break;
    case R2_MASKPENNOT: r = pen & ~dst; break;
    case R2_NOT: r = ~dst; break;
    case R2_XORPEN: r = pen ^ dst; break;
    case R2_NOTMASKPEN: r = ~(pen & dst); break;
    case R2_MASKPEN: r = pen & dst; break;
    case R2_NOTXORPEN: r = ~(pen ^ dst); break;
    case R2_NOP: r = dst; break;
    case R2_MERGENOTPEN: r = ~pen | dst; break;
    case R2_MERGEPENNOT: r = pen | ~dst; break;
    case R2_MERGEPEN: r = pen | dst; break;
    case R2_WHITE: r = 0xFFFFFF; break;
    default: r = pen; break;  // R2_COPYPEN
  }
  // The inverting modes also set the top byte, which a pixel keeps at zero: R2_NOT on black gives
  // 0xFFFFFFFF, cut here to 0xFFFFFF.
  return r & 0xFFFFFFu;
}

// On/off runs of the styled cosmetic pens, in pixels.
bool PenPatternOn(int style, long long i) {
  // Run lengths alternate between on and off, starting with on, so each table needs an even number
  // of entries to repeat properly.
  static constexpr int dash[] = {18, 6};
  static constexpr int dot[] = {3, 3};
  static constexpr int dashdot[] = {9, 6, 3, 6};
  static constexpr int dashdotdot[] = {9, 3, 3, 3, 3, 3};
  const int* runs;
  int n;
  switch (style) {
    case PS_DASH:
      runs = dash;
      n = 2;
      break;
    case PS_DOT:
      runs = dot;
      n = 2;
      break;
    case PS_DASHDOT:
      runs = dashdot;
      n = 4;
      break;
    case PS_DASHDOTDOT:
      runs = dashdotdot;
      n = 6;
      break;
    default: return true;
  }
  int period = 0;
  for (int k = 0; k < n; ++k) period += runs[k];
  // For PS_DASHDOT the period is 24, so step 40 is position 16; taking off 9 and 6 leaves 1,
  // inside the third run, which is on. The step must not be negative, which DrawLine ensures by
  // starting at 0 or later.
  int pos = static_cast<int>(i % period);
  for (int k = 0; k < n; ++k) {
    if (pos < runs[k]) return (k % 2) == 0;
    pos -= runs[k];
  }
  return true;
}

// Stamps a square of width by width pixels around the point. Odd widths are centred; a width of 4
// covers y - 2 to y + 1. Every pixel is tested against the clip, so the centre itself may lie
// outside it.
void PlotPen(HDC dc, const RECT& clip, int x, int y, Pixel color, int width) {
  Surface& s = *dc->surface;
  const int rop = dc->state.rop2;
  const int half = width > 1 ? width / 2 : 0;
  const int w = width > 1 ? width : 1;
  for (int py = y - half; py < y - half + w; ++py) {
    if (py < clip.top || py >= clip.bottom) continue;
    Pixel* row = s.Row(py);
    for (int px = x - half; px < x - half + w; ++px) {
      if (px < clip.left || px >= clip.right) continue;
      row[px] = Rop2(rop, color, row[px]);
    }
  }
}

// The pixels of a line from (x0, y0) up to but without (x1, y1), in device coordinates; only
// the steps that can reach the clip are walked, so far-off end points cost nothing.
void DrawLine(HDC dc, long long x0, long long y0, long long x1, long long y1) {
  const PenData& pen = dc->state.pen;
  if (pen.style == PS_NULL) return;
  const RECT clip = DeviceClip(dc);
  if (IsEmpty(clip)) return;
  const long long dx = x1 - x0, dy = y1 - y0;
  const long long adx = std::llabs(dx), ady = std::llabs(dy);
  // One pixel is drawn per step along the longer axis. Steps run from 0 to n - 1, which leaves out
  // the end point, and a line of no length draws nothing.
  const long long n = std::max(adx, ady);
  if (n == 0) return;
  const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  const bool xMajor = adx >= ady;
  const int width = pen.width > 1 ? pen.width : 1;
  // How far a stamp can reach from its centre, plus one, so that a line whose centre is just
  // outside the clip still shows its edge.
  const int margin = width / 2 + 1;
  // Step range whose major coordinate falls inside the clip (widened for thick pens).
  long long lo = 0, hi = n - 1;
  {
    const long long start = xMajor ? x0 : y0;
    const int s = xMajor ? sx : sy;
    const long long cmin = (xMajor ? clip.left : clip.top) - margin;
    const long long cmax = (xMajor ? clip.right : clip.bottom) - 1 + margin;
    // Turns the clip limits into step numbers, mirrored when the line runs backwards. A thin line
    // going right from x = -1000 with a clip of 0 to 100 has limits -1 and 100, so only steps 999
    // to 1100 are walked. If the line misses the clip on this axis, lo ends up above hi and
    // nothing is drawn.
    long long a = s > 0 ? cmin - start : start - cmax;
    long long b = s > 0 ? cmax - start : start - cmin;
    lo = std::max(lo, a);
    hi = std::min(hi, b);
  }
  const Pixel color = PixelFromColorRef(pen.color & 0xFFFFFF);
  // Patterns apply only to pens one pixel wide.
  const bool styled = width == 1 && pen.style >= PS_DASH && pen.style <= PS_DASHDOTDOT;
  const Pixel bk = PixelFromColorRef(dc->state.bkColor & 0xFFFFFF);
  // Lengths along the major and minor axis; amaj equals n and is not zero here, so it can serve as
  // a divisor.
  const long long amaj = xMajor ? adx : ady, amin = xMajor ? ady : adx;
  // A solid thin line along an axis is one clipped run of pixels: owner-drawn rows are
  // mostly such lines, and stepping them pixel by pixel cost more than the row's text.
  if (amin == 0 && width == 1 && !styled) {
    Surface& s = *dc->surface;
    const int rop = dc->state.rop2;
    const long long start = xMajor ? x0 : y0, s1 = xMajor ? sx : sy;
    // Changes the step range back to coordinates in ascending order, whichever way the line runs,
    // and cuts off the margin, since this path writes pixels without PlotPen's clip test.
    const long long first = std::max<long long>(s1 > 0 ? start + lo : start - hi, xMajor ? clip.left : clip.top);
    const long long last =
        std::min<long long>(s1 > 0 ? start + hi : start - lo, (xMajor ? clip.right : clip.bottom) - 1);
    if (xMajor) {
      // The step range limited the major axis only, so the fixed coordinate needs its own test
      // before it is used as a row.
      if (y0 < clip.top || y0 >= clip.bottom) return;
      Pixel* row = s.Row(static_cast<int>(y0));
      // In copy mode the result does not depend on the destination, so one value fills the run. An
      // empty range goes to the loop instead, which then does nothing.
      if (rop == R2_COPYPEN && first <= last)
        std::fill(row + first, row + last + 1, Rop2(rop, color, 0));
      else
        for (long long x = first; x <= last; ++x) row[x] = Rop2(rop, color, row[x]);
    } else {
      if (x0 < clip.left || x0 >= clip.right) return;
      for (long long y = first; y <= last; ++y) {
        Pixel* row = s.Row(static_cast<int>(y));
        row[x0] = Rop2(rop, color, row[x0]);
      }
    }
    return;
  }
  for (long long i = lo; i <= hi; ++i) {
    // Minor offset rounded to nearest, halves toward the start.
    const long long m = static_cast<long long>((__int128{2} * i * amin + amaj - 1) / (__int128{2} * amaj));
    const long long px = xMajor ? x0 + sx * i : x0 + sx * m;
    const long long py = xMajor ? y0 + sy * m : y0 + sy * i;
    // Skips points whose stamp cannot touch the clip. It also keeps the casts to int below within
    // range, as only coordinates near the clip get past.
    if (px < clip.left - margin || px >= clip.right + margin || py < clip.top - margin ||
        py >= clip.bottom + margin)
      continue;
    // The pattern follows the step number counted from the line's true start, so clipping does not
    // shift the dashes. Gaps take the background colour in opaque mode and are left alone
    // otherwise.
    if (styled && !PenPatternOn(pen.style, i)) {
      if (dc->state.bkMode == OPAQUE) PlotPen(dc, clip, static_cast<int>(px), static_cast<int>(py), bk, 1);
      continue;
    }
    PlotPen(dc, clip, static_cast<int>(px), static_cast<int>(py), color, width);
  }
}

}  // namespace

namespace vcl::gdi {

// Rectangles that do not meet give all zeros, never inverted edges, so results can be intersected
// again or looped over directly.
RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  if (IsEmpty(r)) r = RECT{0, 0, 0, 0};
  return r;
}

// The one limit drawing code here relies on before it indexes rows. The DC's bounds always apply,
// and they were cut to the surface at creation, so a selected clip can only narrow the area.
RECT DeviceClip(HDC dc) {
  RECT r = dc->bounds;
  if (dc->state.hasClip) r = Intersect(r, dc->state.clip);
  return r;
}

bool IsLiveObject(HGDIOBJ obj) {
  if (!obj) return false;
  // Forces the stock objects into existence before the lock is taken. Their constructor registers
  // them under the same mutex, so doing it later would deadlock; skipping it could refuse a stock
  // handle.
  Stock();
  ObjectTable& t = Objects();
  std::lock_guard lock(t.mutex);
  return t.live.count(obj) != 0;
}

// Decides one pixel of a fill: true with the colour in out, or false when the destination is to be
// left as it is, in which case out is not set.
bool BrushPixel(const BrushData& b, int bkMode, COLORREF bkColor, int x, int y, Pixel& out) {
  if (b.style == BS_NULL) return false;
  if (b.style != BS_HATCHED) {
    out = PixelFromColorRef(b.color & 0xFFFFFF);
    return true;
  }
  // The 8 by 8 pattern is anchored to the coordinates passed in, not to the filled rectangle, so
  // neighbouring fills join without a seam.
  const int mx = x & 7, my = y & 7;
  bool on = false;
  switch (b.hatch) {
    case HS_HORIZONTAL: on = my == 0; break;
    case HS_VERTICAL: on = mx == 0; break;
    case HS_FDIAGONAL: on = ((mx - my) & 7) == 0; break;
    // The sum lies between 0 and 14, so this holds only for exactly 7: at x = 10, y = 5 the
    // remainders are 2 and 5, and the pixel is on.
    case HS_BDIAGONAL: on = ((mx + my) & 7) == 7; break;
    case HS_CROSS: on = mx == 0 || my == 0; break;
    default: on = ((mx - my) & 7) == 0 || ((mx + my) & 7) == 7; break;
  }
  if (on) {
    out = PixelFromColorRef(b.color & 0xFFFFFF);
    return true;
  }
  // Between the hatch lines only opaque mode paints, using the background colour.
  if (bkMode != OPAQUE) return false;
  out = PixelFromColorRef(bkColor & 0xFFFFFF);
  return true;
}

std::shared_ptr<FontInstance> StockFontInstance() {
  return static_cast<FontObject*>(Stock().objects[SYSTEM_FONT])->data.instance;
}

}  // namespace vcl::gdi

// ---- device contexts --------------------------------------------------------------------

HDC CreateSurfaceDC(Surface* surface) {
  if (!surface) return nullptr;
  return CreateSurfaceDC(surface, RECT{0, 0, surface->Width(), surface->Height()});
}

// Makes a DC for part of a surface. The DC keeps the pointer and does not copy the surface, which
// must therefore live as long as the DC is used.
HDC CreateSurfaceDC(Surface* surface, const RECT& bounds) {
  if (!surface) return nullptr;
  StockObjects& stock = Stock();
  auto* dc = new HDC__;
  dc->surface = surface;
  dc->bounds = Intersect(bounds, RECT{0, 0, surface->Width(), surface->Height()});
  // The origin comes from the bounds as passed, not as clipped. With a left edge of -10, logical x
  // = 10 is device x = 0, so content that hangs off the surface keeps its place.
  dc->state.origin = POINT{bounds.left, bounds.top};
  dc->state.penHandle = stock.objects[BLACK_PEN];
  dc->state.brushHandle = stock.objects[WHITE_BRUSH];
  dc->state.fontHandle = stock.objects[SYSTEM_FONT];
  // The font's data is copied beside its handle, because the state holds its own copy of what it
  // draws with; pen and brush start from the state's defaults.
  dc->state.font = static_cast<FontObject*>(stock.objects[SYSTEM_FONT])->data;
  return dc;
}

Surface* GetDCSurface(HDC dc) { return dc ? dc->surface : nullptr; }

// Frees only the DC; its surface and the objects selected into it stay with their owners. DCs are
// not entered in the object table, so each handle may be passed here only once.
BOOL DeleteDC(HDC dc) {
  if (!dc) return FALSE;
  delete dc;
  return TRUE;
}

// Pushes a copy of the whole state and returns its level, counted from 1. Surface and bounds are
// outside the state and are not saved.
int SaveDC(HDC dc) {
  if (!dc) return 0;
  dc->saved.push_back(dc->state);
  return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC dc, int saved) {
  if (!dc) return FALSE;
  const int n = static_cast<int>(dc->saved.size());
  // A negative number counts back from the newest: with three saved states, -1 is level 3 and -3
  // is level 1. Zero and anything beyond the stack is refused.
  const int level = saved < 0 ? n + saved + 1 : saved;
  if (level < 1 || level > n) return FALSE;
  // Must come before the resize, which discards this level and all above it. The state brings back
  // copies of pen, brush and font data, so drawing looks as it did even if an object has since
  // been deleted; only the handles need the checks below.
  dc->state = dc->saved[level - 1];
  dc->saved.resize(level - 1);
  // Objects deleted while the state was saved are no longer reported as selected.
  if (!IsLiveObject(dc->state.penHandle)) dc->state.penHandle = Stock().objects[BLACK_PEN];
  if (!IsLiveObject(dc->state.brushHandle)) dc->state.brushHandle = Stock().objects[WHITE_BRUSH];
  if (!IsLiveObject(dc->state.fontHandle)) dc->state.fontHandle = Stock().objects[SYSTEM_FONT];
  return TRUE;
}

// Changes how later logical coordinates are mapped. The clip is kept in device coordinates and so
// stays where it is.
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* old) {
  if (!dc) return FALSE;
  if (old) *old = dc->state.origin;
  dc->state.origin = POINT{x, y};
  return TRUE;
}

BOOL GetViewportOrgEx(HDC dc, POINT* org) {
  if (!dc || !org) return FALSE;
  *org = dc->state.origin;
  return TRUE;
}

BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* old) {
  if (!dc) return FALSE;
  if (old) *old = dc->state.origin;
  dc->state.origin.x += dx;
  dc->state.origin.y += dy;
  return TRUE;
}

namespace {
// Classifies the clip after the bounds are applied, so a clip wholly outside the DC also counts as
// empty. Clips are single rectangles, which is why no complex kind is reported.
int RegionKind(HDC dc) { return IsEmpty(DeviceClip(dc)) ? NULLREGION : SIMPLEREGION; }
}  // namespace

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
  if (!dc) return 0;
  const RECT r = ToDevice(dc->state, RECT{left, top, right, bottom});
  // Without an earlier clip the rectangle is taken as it is, even beyond the bounds; DeviceClip
  // cuts it when it is used.
  dc->state.clip = dc->state.hasClip ? Intersect(dc->state.clip, r) : r;
  dc->state.hasClip = true;
  return RegionKind(dc);
}

// Reports the effective clip in logical coordinates, the reverse of the shift done when drawing.
// The subtraction is done in 64 bits because a far-off origin could take it out of int range.
int GetClipBox(HDC dc, RECT* rect) {
  if (!dc || !rect) return 0;
  RECT c = DeviceClip(dc);
  const POINT o = dc->state.origin;
  *rect = RECT{Saturate(static_cast<long long>(c.left) - o.x), Saturate(static_cast<long long>(c.top) - o.y),
               Saturate(static_cast<long long>(c.right) - o.x), Saturate(static_cast<long long>(c.bottom) - o.y)};
  return RegionKind(dc);
}

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  auto* r = new RegionObject;
  // Corners may be given in any order; they are sorted so that later tests can rely on left <=
  // right and top <= bottom.
  r->rect = RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
  return Register(r);
}

// Replaces the clip, where IntersectClipRect narrows it; a null region removes it. The rectangle
// is taken as device coordinates, without the origin added, and is copied, so the region may be
// deleted afterwards.
int SelectClipRgn(HDC dc, HRGN rgn) {
  if (!dc) return 0;
  if (!rgn) {
    dc->state.hasClip = false;
    return RegionKind(dc);
  }
  if (!IsLiveObject(rgn)) return 0;
  dc->state.clip = static_cast<RegionObject*>(rgn)->rect;
  dc->state.hasClip = true;
  return RegionKind(dc);
}

// ---- objects ----------------------------------------------------------------------------

HPEN CreatePen(int style, int width, COLORREF color) {
  auto* p = new PenObject;
  // An unknown style becomes solid, and a width below 1 becomes 1.
  p->data.style = (style >= PS_SOLID && style <= PS_INSIDEFRAME) ? style : PS_SOLID;
  p->data.width = width < 1 ? 1 : width;
  // Styled lines exist only for cosmetic pens; wider ones draw solid, as the system does.
  if (p->data.width > 1 && p->data.style >= PS_DASH && p->data.style <= PS_DASHDOTDOT) p->data.style = PS_SOLID;
  p->data.color = color;
  return Register(p);
}

HBRUSH CreateSolidBrush(COLORREF color) {
  auto* b = new BrushObject;
  b->data.color = color;
  return Register(b);
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  auto* b = new BrushObject;
  b->data.style = BS_HATCHED;
  // An out-of-range hatch is moved to the nearest valid one, so BrushPixel's default case stands
  // for the diagonal cross alone.
  b->data.hatch = std::clamp(hatch, HS_HORIZONTAL, HS_DIAGCROSS);
  b->data.color = color;
  return Register(b);
}

HFONT CreateFontIndirectA(const LOGFONTA* lf) {
  if (!lf) return nullptr;
  auto* f = new FontObject;
  // One byte longer than the field and zeroed, so a face name that fills the field without a
  // terminator still ends.
  char name[LF_FACESIZE + 1] = {};
  std::memcpy(name, lf->lfFaceName, LF_FACESIZE);
  // The font request knows two weights only: 500 asks for normal and 600 for bold. The exact
  // weight is kept in the font's data below, as is the whole pitch and family byte, of which just
  // the low two bits are requested.
  FontRequest req{name, static_cast<int>(lf->lfHeight), lf->lfWeight >= 600 ? FW_BOLD : FW_NORMAL,
                  lf->lfItalic != 0, lf->lfPitchAndFamily & 3};
  f->data.instance = AcquireFont(req);
  f->data.underline = lf->lfUnderline != 0;
  f->data.strikeout = lf->lfStrikeOut != 0;
  f->data.weight = lf->lfWeight;
  f->data.italic = lf->lfItalic != 0;
  f->data.charset = lf->lfCharSet;
  f->data.pitch = lf->lfPitchAndFamily;
  return Register(f);
}

HGDIOBJ GetStockObject(int which) {
  if (which < 0 || which >= 18) return nullptr;
  return Stock().objects[which];
}

// Copies the object's data into the DC and remembers the handle, so drawing never follows the
// handle and the object may be deleted while selected. Returns the handle replaced, for the caller
// to select again later; null means that nothing changed.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj) {
  if (!dc || !IsLiveObject(obj)) return nullptr;
  DCState& st = dc->state;
  HGDIOBJ old = nullptr;
  switch (obj->kind) {
    case HGDIOBJ__::Kind::Pen:
      old = st.penHandle;
      st.pen = static_cast<PenObject*>(obj)->data;
      st.penHandle = obj;
      break;
    case HGDIOBJ__::Kind::Brush:
      old = st.brushHandle;
      st.brush = static_cast<BrushObject*>(obj)->data;
      st.brushHandle = obj;
      break;
    case HGDIOBJ__::Kind::Font:
      old = st.fontHandle;
      st.font = static_cast<FontObject*>(obj)->data;
      st.fontHandle = obj;
      break;
    case HGDIOBJ__::Kind::Region:
      SelectClipRgn(dc, static_cast<HRGN>(obj));
      // Regions have no previous handle to give back: the result is a region kind in the shape of
      // a handle, and must not be selected or deleted.
      return reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(SIMPLEREGION));
  }
  return old;
}

BOOL DeleteObject(HGDIOBJ obj) {
  if (!obj) return FALSE;
  Stock();
  ObjectTable& t = Objects();
  {
    std::lock_guard lock(t.mutex);
    if (!t.live.count(obj)) return FALSE;
    // Deleting a stock object counts as success but does nothing, so callers need not tell stock
    // handles from their own.
    if (t.stock.count(obj)) return TRUE;
    // Taken out of the table under the lock and freed after it. Of two threads deleting the same
    // handle only one gets this far, and the other is told FALSE.
    t.live.erase(obj);
  }
  delete obj;
  return TRUE;
}

// ---- state ------------------------------------------------------------------------------

int SetBkMode(HDC dc, int mode) {
  // Zero reports failure, which works because callers otherwise get back the mode that was set
  // before.
  if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  const int old = dc->state.bkMode;
  dc->state.bkMode = mode;
  return old;
}
int GetBkMode(HDC dc) { return dc ? dc->state.bkMode : 0; }

COLORREF SetBkColor(HDC dc, COLORREF color) {
  if (!dc) return 0xFFFFFFFF;
  const COLORREF old = dc->state.bkColor;
  // Stored as given; the drawing code masks it to 24 bits when it converts it to a pixel.
  dc->state.bkColor = color;
  return old;
}
COLORREF GetBkColor(HDC dc) { return dc ? dc->state.bkColor : 0xFFFFFFFF; }

COLORREF SetTextColor(HDC dc, COLORREF color) {
  if (!dc) return 0xFFFFFFFF;
  const COLORREF old = dc->state.textColor;
  dc->state.textColor = color;
  return old;
}
COLORREF GetTextColor(HDC dc) { return dc ? dc->state.textColor : 0xFFFFFFFF; }

// Affects lines only: fills, SetPixel and block transfers in this code do not consult the mode.
int SetROP2(HDC dc, int mode) {
  if (!dc || mode < R2_BLACK || mode > R2_WHITE) return 0;
  const int old = dc->state.rop2;
  dc->state.rop2 = mode;
  return old;
}
int GetROP2(HDC dc) { return dc ? dc->state.rop2 : 0; }

DWORD GetSysColor(int index) {
  // The classic "Windows Standard" scheme, as COLORREF (0x00BBGGRR).
  static constexpr DWORD kColors[31] = {
      0xC0C0C0, 0x808000, 0x800000, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x000000, 0x000000, 0x000000, 0xFFFFFF, 0xC0C0C0,
      0xC0C0C0, 0x808080, 0x800000, 0xFFFFFF, 0xC0C0C0, 0x808080, 0x808080, 0x000000, 0xC0C0C0, 0xFFFFFF, 0x000000,
      0xC0C0C0, 0x000000, 0xE1FFFF, 0x000000, 0xFF0000, 0xD08410, 0xB5B5B5, 0x800000, 0xC0C0C0};
  // An unknown index gives 0, which cannot be told apart from black.
  if (index < 0 || index > 30) return 0;
  return kColors[index];
}

// ---- drawing ----------------------------------------------------------------------------

BOOL MoveToEx(HDC dc, int x, int y, POINT* old) {
  if (!dc) return FALSE;
  if (old) *old = dc->state.pos;
  dc->state.pos = POINT{x, y};
  return TRUE;
}

BOOL GetCurrentPositionEx(HDC dc, POINT* pos) {
  if (!dc || !pos) return FALSE;
  *pos = dc->state.pos;
  return TRUE;
}

// Adds the origin in 64 bits, so extreme coordinates cannot overflow before DrawLine clips them.
// Because the end point is not drawn, joined segments paint each shared corner once, which matters
// for the inverting modes.
BOOL LineTo(HDC dc, int x, int y) {
  if (!dc) return FALSE;
  const POINT o = dc->state.origin, p = dc->state.pos;
  DrawLine(dc, static_cast<long long>(p.x) + o.x, static_cast<long long>(p.y) + o.y,
           static_cast<long long>(x) + o.x, static_cast<long long>(y) + o.y);
  // Moves on even when nothing was visible or the pen is null, so a chain of calls keeps its
  // shape.
  dc->state.pos = POINT{x, y};
  return TRUE;
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
  if (!dc) return 0xFFFFFFFF;
  const RECT c = DeviceClip(dc);
  const POINT d = ToDevice(dc->state, x, y);
  const int px = d.x, py = d.y;
  // A point outside the clip is not written and gives the same result as a missing DC.
  if (px < c.left || px >= c.right || py < c.top || py >= c.bottom) return 0xFFFFFFFF;
  dc->surface->Set(px, py, PixelFromColorRef(color & 0xFFFFFF));
  return color & 0xFFFFFF;
}

COLORREF GetPixel(HDC dc, int x, int y) {
  if (!dc) return 0xFFFFFFFF;
  const RECT c = DeviceClip(dc);
  const POINT d = ToDevice(dc->state, x, y);
  const int px = d.x, py = d.y;
  if (px < c.left || px >= c.right || py < c.top || py >= c.bottom) return 0xFFFFFFFF;
  return ColorRefFromPixel(dc->surface->At(px, py));
}

// Uses the brush passed in, not the one selected into the DC; background mode and colour do come
// from the DC. A fill that is clipped away completely still reports success.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  if (!dc || !rect || !IsLiveObject(brush)) return 0;
  const RECT r = Intersect(ToDevice(dc->state, *rect), DeviceClip(dc));
  if (IsEmpty(r)) return 1;
  const BrushData& b = static_cast<BrushObject*>(brush)->data;
  // Solid brushes fill the area in one call; others are asked pixel by pixel, and a null brush
  // comes through that loop without writing anything.
  if (b.style == BS_SOLID) {
    dc->surface->Fill(r, PixelFromColorRef(b.color & 0xFFFFFF));
    return 1;
  }
  for (int y = r.top; y < r.bottom; ++y) {
    Pixel* row = dc->surface->Row(y);
    for (int x = r.left; x < r.right; ++x) {
      Pixel p;
      if (BrushPixel(b, dc->state.bkMode, dc->state.bkColor, x, y, p)) row[x] = p;
    }
  }
  return 1;
}

BOOL DrawFocusRect(HDC dc, const RECT* rect) {
  if (!dc || !rect) return FALSE;
  const RECT d = ToDevice(dc->state, *rect);
  const int l = d.left, t = d.top, r = d.right, b = d.bottom;
  if (l >= r || t >= b) return TRUE;
  const RECT c = DeviceClip(dc);
  Surface& s = *dc->surface;
  // Every other pixel of the frame, each exactly once, so a second call undoes the first.
  auto invert = [&](int x, int y) {
    // The choice depends on device coordinates and not on the frame's corner or the clip, so
    // drawing again under another clip hits the same pixels.
    if (((x + y) & 1) != 0) return;
    Pixel* p = s.Row(y) + x;
    *p = ~*p & 0xFFFFFFu;
  };
  const int x0 = std::max(l, static_cast<int>(c.left)), x1 = std::min(r, static_cast<int>(c.right));
  // The columns leave out the top and bottom rows, which row() already handles; a corner inverted
  // twice would be back to its old colour.
  const int y0 = std::max(t + 1, static_cast<int>(c.top)), y1 = std::min(b - 1, static_cast<int>(c.bottom));
  auto row = [&](int y) {
    if (y < c.top || y >= c.bottom) return;
    for (int x = x0; x < x1; ++x) invert(x, y);
  };
  auto column = [&](int x) {
    if (x < c.left || x >= c.right) return;
    for (int y = y0; y < y1; ++y) invert(x, y);
  };
  row(t);
  // A frame one pixel high has the same top and bottom row, and one a single pixel wide has the
  // same two columns, so the second of each is skipped.
  if (b - 1 > t) row(b - 1);
  column(l);
  if (r - 1 > l) column(r - 1);
  return TRUE;
}

BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop) {
  // With equal sizes the sampling formula gives (2i + 1) * w / (2w) = i, so every pixel is copied
  // one to one.
  return StretchBlt(dst, x, y, w, h, src, sx, sy, w, h, rop);
}

BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop) {
  // Only plain copying is supported, and negative sizes are refused instead of mirroring the
  // picture.
  if (!dst || !src || rop != SRCCOPY || w < 0 || h < 0 || sw <= 0 || sh <= 0) return FALSE;
  if (w == 0 || h == 0) return TRUE;
  const POINT od = dst->state.origin, os = src->state.origin;
  const long long dx0 = static_cast<long long>(x) + od.x, dy0 = static_cast<long long>(y) + od.y;
  const long long sx0 = static_cast<long long>(sx) + os.x, sy0 = static_cast<long long>(sy) + os.y;
  const RECT dclip = DeviceClip(dst);
  // Only the visible part of the destination is walked, but source positions are still worked out
  // from the unclipped corner, so clipping does not change which pixels are picked.
  const long long xa = std::max<long long>(dx0, dclip.left), xb = std::min<long long>(dx0 + w, dclip.right);
  const long long ya = std::max<long long>(dy0, dclip.top), yb = std::min<long long>(dy0 + h, dclip.bottom);
  if (xa >= xb || ya >= yb) return TRUE;
  const Surface* from = src->surface;
  Surface copy;
  // The loop writes while it reads, so moving pixels down or right within one surface would pick
  // up pixels it had just written. The copy takes the whole surface, whether or not the areas
  // overlap.
  if (from == dst->surface) {  // overlapping copy within one surface
    copy = *from;
    from = &copy;
  }
  // Source pixels are limited by the source DC's bounds, not by its clip. Where they fall outside,
  // the destination keeps its old pixels.
  const RECT sb = src->bounds;
  for (long long py = ya; py < yb; ++py) {
    const long long j = py - dy0;
    const long long syy = sy0 + static_cast<long long>((__int128{2} * j + 1) * sh / (__int128{2} * h));
    if (syy < sb.top || syy >= sb.bottom) continue;
    const Pixel* srow = from->Row(static_cast<int>(syy));
    Pixel* drow = dst->surface->Row(static_cast<int>(py));
    for (long long px = xa; px < xb; ++px) {
      const long long i = px - dx0;
      // Picks the source pixel under the centre of the destination pixel. Stretching 2 to 4 gives
      // 0, 0, 1, 1; shrinking 4 to 2 gives 1 and 3, without blending.
      const long long sxx = sx0 + static_cast<long long>((__int128{2} * i + 1) * sw / (__int128{2} * w));
      if (sxx < sb.left || sxx >= sb.right) continue;
      drow[px] = srow[sxx];
    }
  }
  return TRUE;
}
