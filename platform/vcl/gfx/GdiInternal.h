// What a device context and its objects hold; shared by the Gdi*.cpp sources only.
#pragma once
#include <memory>
#include <vector>

#include "vcl/gfx/Gdi.h"
#include "vcl/gfx/TextRender.h"

namespace vcl::gdi {

struct PenData {
  int style = PS_SOLID;
  int width = 1;
  COLORREF color = 0;
};
struct BrushData {
  UINT style = BS_SOLID;
  int hatch = 0;
  COLORREF color = 0xFFFFFF;
};
struct FontData {
  std::shared_ptr<FontInstance> instance;
  bool underline = false;
  bool strikeout = false;
  LONG weight = FW_NORMAL;
  bool italic = false;
  BYTE charset = DEFAULT_CHARSET;
  BYTE pitch = DEFAULT_PITCH;
};

struct PenObject : HPEN__ {
  PenData data;
};
struct BrushObject : HBRUSH__ {
  BrushData data;
};
struct FontObject : HFONT__ {
  FontData data;
};
struct RegionObject : HRGN__ {
  RECT rect{};
};

struct DCState {
  POINT origin{};  // device = logical + origin
  bool hasClip = false;
  RECT clip{};  // device coordinates
  int bkMode = OPAQUE;
  COLORREF bkColor = 0xFFFFFF;
  COLORREF textColor = 0;
  int rop2 = R2_COPYPEN;
  POINT pos{};  // logical
  PenData pen;
  BrushData brush;
  FontData font;
  HGDIOBJ penHandle = nullptr;
  HGDIOBJ brushHandle = nullptr;
  HGDIOBJ fontHandle = nullptr;
};

// The effective clip of a context in device coordinates (right and bottom excluded).
RECT DeviceClip(HDC dc);
// True when `obj` is a live object handle.
bool IsLiveObject(HGDIOBJ obj);
// Brush colour at a device pixel; false where a hatched brush leaves the pixel alone.
bool BrushPixel(const BrushData& b, int bkMode, COLORREF bkColor, int x, int y, Pixel& out);
RECT Intersect(const RECT& a, const RECT& b);
inline bool IsEmpty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }
std::shared_ptr<FontInstance> StockFontInstance();

// Logical to device coordinates, saturated at +-2^29: far outside stays far outside, and
// the sums and differences taken afterwards cannot overflow.
inline LONG Saturate(long long v) {
  constexpr long long kLimit = 1LL << 29;
  return static_cast<LONG>(v < -kLimit ? -kLimit : v > kLimit ? kLimit : v);
}
inline RECT ToDevice(const DCState& st, const RECT& r) {
  const long long ox = st.origin.x, oy = st.origin.y;
  return RECT{Saturate(r.left + ox), Saturate(r.top + oy), Saturate(r.right + ox), Saturate(r.bottom + oy)};
}
inline POINT ToDevice(const DCState& st, long long x, long long y) {
  return POINT{Saturate(x + st.origin.x), Saturate(y + st.origin.y)};
}

}  // namespace vcl::gdi

struct HDC__ {
  vcl::Surface* surface = nullptr;
  RECT bounds{};  // device rectangle the context may draw in
  vcl::gdi::DCState state;
  std::vector<vcl::gdi::DCState> saved;
};
