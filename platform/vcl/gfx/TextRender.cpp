/*
 * Turns font requests into cached FreeType faces and draws text with them. AcquireFont resolves a
 * request to a font file through fontconfig, then finds or builds the FontInstance for that file,
 * height and synthetic style. An instance computes its metrics once and renders each character on
 * first use, while DrawGlyphRun blends the cached coverage onto a surface. The registry mutex
 * guards the shared tables and each instance's own mutex guards its glyph cache; where both are
 * held, the registry's is taken first. DecodeText produces the code points that the measuring and
 * drawing calls take.
 */
#include "vcl/gfx/TextRender.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cctype>
#include <map>
#include <tuple>

namespace vcl {

namespace {

constexpr const char* kFallbackFamily = "DejaVu Sans";
constexpr const char* kFallbackFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct Resolved {
  std::string file;
  int index = 0;
  bool embolden = false;
  bool oblique = false;
  std::string family;
};

// Process-wide font state, like the system's font table: created on first use and kept for
// the life of the process (never destroyed, so no instance outlives its library).
struct FontRegistry {
  // Held by AcquireFont through lookup and construction, so two threads cannot build the same
  // instance, and faces are opened on the shared library one at a time.
  std::mutex mutex;
  FT_Library library = nullptr;
  bool fcReady = false;
  // Keyed by lower-case family, weight class plus pitch, and italic: a bold fixed-pitch request
  // has 701 in the middle, a normal variable one 402.
  std::map<std::tuple<std::string, int, bool>, Resolved> resolved;
  // Keyed by what was resolved rather than by the name asked for, so two names that lead to the
  // same file share one instance. The map's pointer keeps it alive after callers drop theirs.
  std::map<std::tuple<std::string, int, int, bool, bool>, std::shared_ptr<FontInstance>> instances;

  FontRegistry() {
    if (FT_Init_FreeType(&library) != 0) library = nullptr;
    fcReady = FcInit() == FcTrue;
  }
};

FontRegistry& Registry() {
  static FontRegistry* r = new FontRegistry;
  return *r;
}

// The cast to unsigned char matters: tolower is undefined for negative values, which bytes from
// 0x80 up would be where char is signed.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Asks fontconfig for the closest font, which may be a different family from the one named. The
// pitch hint is added as a second family, so it ranks behind the name. Styles the match lacks are
// flagged in `out` for FreeType to synthesize.
bool Matches(const std::string& family, int weight, bool italic, int pitch, Resolved& out) {
  FcPattern* pat = FcPatternCreate();
  if (!pat) return false;
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  if (pitch == 1 || pitch == 2)
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(pitch == 1 ? "monospace" : "sans-serif"));
  FcPatternAddInteger(pat, FC_WEIGHT, FcWeightFromOpenType(weight));
  FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
  // Both substitutions must run before FcFontMatch: they apply the configuration's aliases and
  // fill in the properties left unset.
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pat, &result);
  FcPatternDestroy(pat);
  if (!match) return false;
  FcChar8* file = nullptr;
  bool ok = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file;
  if (ok) {
    // The string belongs to `match`, so it is copied before the pattern is destroyed.
    out.file = reinterpret_cast<const char*>(file);
    int index = 0;
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) out.index = index;
    FcBool b = FcFalse;
    if (FcPatternGetBool(match, FC_EMBOLDEN, 0, &b) == FcResultMatch) out.embolden = b == FcTrue;
    FcMatrix* m = nullptr;
    // A nonzero xy term shifts x in proportion to y, which means the configuration already asks
    // for a slant.
    if (FcPatternGetMatrix(match, FC_MATRIX, 0, &m) == FcResultMatch && m) out.oblique = m->xy != 0;
    int slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(match, FC_SLANT, 0, &slant);
    if (italic && slant == FC_SLANT_ROMAN) out.oblique = true;
    int w = FC_WEIGHT_REGULAR;
    FcPatternGetInteger(match, FC_WEIGHT, 0, &w);
    // Weight 700 answered by a regular face sets embolden; a demibold or heavier match is used as
    // it is.
    if (weight >= 600 && w < FC_WEIGHT_DEMIBOLD) out.embolden = true;
    FcChar8* fam = nullptr;
    if (FcPatternGetString(match, FC_FAMILY, 0, &fam) == FcResultMatch && fam)
      out.family = reinterpret_cast<const char*>(fam);
  }
  FcPatternDestroy(match);
  return ok;
}

// The caller must hold reg.mutex. Weights collapse to two classes, so 500 is looked up as 400 and
// 600 as 700. Fallback results are cached too, so a failed name is not searched again.
Resolved Resolve(FontRegistry& reg, const FontRequest& req) {
  const bool bold = req.weight >= 600;
  auto key = std::make_tuple(Lower(req.family), (bold ? 700 : 400) + req.pitch, req.italic);
  if (auto it = reg.resolved.find(key); it != reg.resolved.end()) return it->second;
  Resolved r;
  bool ok = reg.fcReady &&
            Matches(req.family.empty() ? kFallbackFamily : req.family, bold ? 700 : 400, req.italic, req.pitch, r);
  if (!ok && reg.fcReady) ok = Matches(kFallbackFamily, bold ? 700 : 400, req.italic, 0, r);
  // Without a fontconfig answer the fixed path is used, and both styles have to be synthesized
  // because the file is the upright regular face.
  if (!ok) {
    r = Resolved{kFallbackFile, 0, bold, req.italic, kFallbackFamily};
  }
  reg.resolved[key] = r;
  return r;
}

// Rounds to nearest with halves away from zero, for a positive den: 7/2 gives 4 and -7/2 gives -4.
int RoundDiv(long long num, long long den) {
  return static_cast<int>((num >= 0 ? num + den / 2 : num - den / 2) / den);
}

}  // namespace

// Derives all metrics in pixels from the face's design units. A file that cannot be opened, or a
// face that is not scalable, leaves face_ null; the character widths then stay 0 and Render
// returns empty glyphs.
FontInstance::FontInstance(const std::string& file, int index, int pixelHeight, bool embolden, bool oblique,
                           std::string family)
    : family_(std::move(family)), file_(file), embolden_(embolden) {
  pixelHeight = std::clamp(pixelHeight, -2048, 2048);  // also keeps negation defined
  FontRegistry& reg = Registry();
  FT_Face face = nullptr;
  if (!reg.library || FT_New_Face(reg.library, file.c_str(), index, &face) != 0) face = nullptr;
  if (face && !FT_IS_SCALABLE(face)) {
    FT_Done_Face(face);
    face = nullptr;
  }
  if (!face) {
    // No face at all: keep sensible metrics so layout still works.
    ppem_ = pixelHeight < 0 ? -pixelHeight : (pixelHeight > 0 ? pixelHeight : 11);
    ascent_ = ppem_;
    descent_ = ppem_ / 4;
    return;
  }
  face_ = face;
  const long upem = face->units_per_EM > 0 ? face->units_per_EM : 2048;
  // FreeType gives the descender as negative below the baseline; here both values count as
  // positive distances.
  long asc = face->ascender, desc = -face->descender;
  // The OS/2 Windows metrics, when present, replace the face's own, since a cell height is defined
  // by them. FreeType marks a missing table with version 0xFFFF.
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); os2 && os2->version != 0xFFFF) {
    if (os2->usWinAscent + os2->usWinDescent > 0) {
      asc = os2->usWinAscent;
      desc = os2->usWinDescent;
    }
  }
  if (asc + desc <= 0) {
    asc = upem * 4 / 5;
    desc = upem / 5;
  }
  if (pixelHeight < 0) {
    ppem_ = -pixelHeight;
  } else if (pixelHeight > 0) {
    // Scales so that ascent plus descent fits the cell. With 2048 units per em, ascent 1900 and
    // descent 500, a height of 12 gives 24576 / 2400, about 10.2, so 10 pixels per em.
    ppem_ = std::max(1, RoundDiv(static_cast<long long>(pixelHeight) * upem, asc + desc));
  } else {
    ppem_ = 11;
  }
  ppem_ = std::clamp(ppem_, 1, 2048);
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(ppem_));
  if (oblique) {
    // 16.16 fixed point: 0x366A is about 0.21, the share of y added to x. The transform stays on
    // the face and applies to later glyph loads.
    FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};  // about 12 degrees, as synthetic italics do
    FT_Set_Transform(face, &shear, nullptr);
  }
  ascent_ = RoundDiv(static_cast<long long>(asc) * ppem_, upem);
  descent_ = RoundDiv(static_cast<long long>(desc) * ppem_, upem);
  // Rounding may lose a pixel, so the descent takes what the ascent leaves. In the example above
  // the ascent is 9 and the rounded descent 2, which becomes 3 to fill the 12.
  if (pixelHeight > 0) descent_ = std::max(0, pixelHeight - ascent_);
  int avg = 0;
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); os2 && os2->xAvgCharWidth > 0)
    avg = RoundDiv(static_cast<long long>(os2->xAvgCharWidth) * ppem_, upem);
  // Advance renders a glyph and takes mutex_, so size and slant must already be set on the face.
  aveCharWidth_ = avg > 0 ? avg : Advance(U'x');
  maxCharWidth_ = std::max(1, RoundDiv(static_cast<long long>(face->max_advance_width) * ppem_, upem));
  if (face->underline_thickness > 0)
    underlineThickness_ = std::max(1, RoundDiv(static_cast<long long>(face->underline_thickness) * ppem_, upem));
  underlineOffset_ = std::max(1, RoundDiv(-static_cast<long long>(face->underline_position) * ppem_, upem));
  // Moves the underline up into the descent where it fits, but never closer than one pixel below
  // the baseline.
  if (underlineOffset_ + underlineThickness_ > descent_)
    underlineOffset_ = std::max(1, descent_ - underlineThickness_);
  strikeoutOffset_ = std::max(1, ascent_ / 3);
}

FontInstance::~FontInstance() {
  if (face_) FT_Done_Face(face_);
}

// Uses the face's single glyph slot, so the caller must hold mutex_, as Glyph does.
GlyphImage FontInstance::Render(char32_t ch) {
  GlyphImage g;
  if (!face_) return g;
  FT_UInt index = FT_Get_Char_Index(face_, ch);
  if (FT_Load_Glyph(face_, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) != 0) return g;
  FT_GlyphSlot slot = face_->glyph;
  // Emboldening also widens the advance, so it comes before the advance is read.
  if (embolden_ && slot->format == FT_GLYPH_FORMAT_OUTLINE) FT_GlyphSlot_Embolden(slot);
  // Advances are in 1/64 pixel: 490 becomes (490 + 32) >> 6 = 8.
  g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return g;
  const FT_Bitmap& bm = slot->bitmap;
  // A space has no bitmap and returns here with its advance set, so it still moves the pen.
  if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.width == 0 || bm.rows == 0) return g;
  g.left = slot->bitmap_left;
  g.top = slot->bitmap_top;
  g.width = static_cast<int>(bm.width);
  g.rows = static_cast<int>(bm.rows);
  g.coverage.resize(static_cast<std::size_t>(g.width) * g.rows);
  for (int y = 0; y < g.rows; ++y) {
    // Source rows may be padded to bm.pitch bytes; the copy packs them to g.width.
    const unsigned char* src = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
    std::copy_n(src, g.width, g.coverage.data() + static_cast<std::size_t>(y) * g.width);
  }
  return g;
}

// The reference outlives the lock: an ASCII slot is written once, and unordered_map keeps its
// elements in place when it grows.
const GlyphImage& FontInstance::Glyph(char32_t ch) {
  std::lock_guard lock(mutex_);
  if (ch < 128) {
    if (!asciiReady_[ch]) {
      ascii_[ch] = Render(ch);
      asciiReady_[ch] = true;
    }
    return ascii_[ch];
  }
  auto it = others_.find(ch);
  if (it == others_.end()) it = others_.emplace(ch, Render(ch)).first;
  return it->second;
}

int FontInstance::TextWidth(std::u32string_view text) {
  long long w = 0;
  for (char32_t c : text) w += Advance(c);
  return static_cast<int>(std::min<long long>(w, 1 << 29));  // wider than any surface
}

std::shared_ptr<FontInstance> AcquireFont(const FontRequest& request) {
  FontRegistry& reg = Registry();
  std::lock_guard lock(reg.mutex);
  Resolved r = Resolve(reg, request);
  auto key = std::make_tuple(r.file, r.index, request.height, r.embolden, r.oblique);
  auto it = reg.instances.find(key);
  if (it != reg.instances.end()) return it->second;
  auto inst = std::make_shared<FontInstance>(r.file, r.index, request.height, r.embolden, r.oblique, r.family);
  reg.instances.emplace(key, inst);
  return inst;
}

std::u32string DecodeText(std::string_view text) {
  // Windows-1252 for 0x80..0x9F; the rest of the upper half is Latin-1.
  static constexpr char16_t k1252[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                         0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                         0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                         0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  std::u32string out;
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    }
    // 0x80..0xC1 cannot start a valid sequence: they are continuation bytes or overlong leads.
    // Bytes from 0xF5 up would pass the 0xE0 test as length 3, which the next line undoes.
    int len = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    if (c >= 0xF5) len = 0;
    char32_t cp = len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
    // Checks the length before the loop reads ahead, so a sequence cut off by the end of the text
    // is not read past.
    bool ok = len > 0 && i + len <= n;
    for (int k = 1; ok && k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    // Rejects overlong forms, surrogates and values above 0x10FFFF.
    if (ok && ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp < 0xE000))) ||
               (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))))
      ok = false;
    if (ok) {
      // E2 82 AC gives 0x20AC, the same character a lone 0x80 gets from the table below.
      out.push_back(cp);
      i += len;
    } else {
      // Consumes one byte, so the bytes after a broken lead are examined afresh.
      out.push_back(c < 0xA0 ? k1252[c - 0x80] : c);
      ++i;
    }
  }
  return out;
}

int DrawGlyphRun(Surface& surface, const RECT& clip, FontInstance& font, std::u32string_view text, int x,
                 int baseline, Pixel color) {
  const int cl = std::max<int>(clip.left, 0), ct = std::max<int>(clip.top, 0);
  const int cr = std::min<int>(clip.right, surface.Width());
  const int cb = std::min<int>(clip.bottom, surface.Height());
  const unsigned cr8 = (color >> 16) & 0xFF, cg8 = (color >> 8) & 0xFF, cb8 = color & 0xFF;
  // Wide enough for long runs; positions are narrowed to int after the horizontal clip test has
  // passed.
  long long pen = x;
  for (char32_t ch : text) {
    const GlyphImage& g = font.Glyph(ch);
    const long long gxl = pen + g.left;
    // Advances before the clip tests, so glyphs outside the clip still count in the position and
    // the returned width.
    pen += g.advance;
    if (g.width == 0 || gxl >= cr || gxl + g.width <= cl) continue;
    const int gx = static_cast<int>(gxl), gy = baseline - g.top;
    if (gy >= cb || gy + g.rows <= ct) continue;
    const int x0 = std::max(gx, cl), x1 = std::min(gx + g.width, cr);
    const int y0 = std::max(gy, ct), y1 = std::min(gy + g.rows, cb);
    for (int y = y0; y < y1; ++y) {
      const std::uint8_t* cov = g.coverage.data() + static_cast<std::size_t>(y - gy) * g.width;
      Pixel* row = surface.Row(y);
      for (int px = x0; px < x1; ++px) {
        const unsigned a = cov[px - gx];
        if (a == 0) continue;
        if (a == 255) {
          row[px] = color & 0xFFFFFFu;
          continue;
        }
        const Pixel d = row[px];
        const int ia = static_cast<int>(a);
        // Moves dst toward src by ia/255, rounded to nearest in either direction: from 200 to 0 at
        // coverage 100 the step is -20127 / 255 = -78, giving 122.
        auto mix = [ia](int dst, int src) { return dst + ((src - dst) * ia + (src >= dst ? 127 : -127)) / 255; };
        const int r = mix(static_cast<int>((d >> 16) & 0xFF), static_cast<int>(cr8));
        const int gg = mix(static_cast<int>((d >> 8) & 0xFF), static_cast<int>(cg8));
        const int b = mix(static_cast<int>(d & 0xFF), static_cast<int>(cb8));
        row[px] = (static_cast<Pixel>(r) << 16) | (static_cast<Pixel>(gg) << 8) | static_cast<Pixel>(b);
      }
    }
  }
  return static_cast<int>(std::min<long long>(pen - x, 1 << 29));
}

}  // namespace vcl

// fontconfig leaks the patterns of <rejectfont> rules (Debian's 70-no-bitmaps.conf has one)
// while it loads its configuration; and on an X display SDL's input-method support opens
// libdbus, which keeps what it allocates until the process ends. Neither is a leak of ours, so
// leak checks skip them.
#if defined(__SANITIZE_ADDRESS__)
#define VCL_LSAN_HOOK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VCL_LSAN_HOOK 1
#endif
#endif
#ifdef VCL_LSAN_HOOK
// The leak checker's runtime finds this function by name, so it needs C linkage and must be kept
// although nothing here calls it.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}
#endif
