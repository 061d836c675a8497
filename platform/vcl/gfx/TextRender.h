// Text through FreeType: face names resolved with fontconfig, one instance per face and pixel
// size, glyphs rendered once and cached. The device-context text calls build on this.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "vcl/gfx/Surface.h"

struct FT_FaceRec_;

namespace vcl {

// What a logical font asks for. Height follows the system's rule: negative is the character
// height (em size) in pixels, positive the cell height (ascent + descent), 0 the default.
struct FontRequest {
  std::string family;
  int height = 0;
  int weight = 400;  // 400 normal, 700 bold
  bool italic = false;
  int pitch = 0;  // 0 default, 1 fixed, 2 variable: a hint when the name matches no face
  bool operator==(const FontRequest&) const = default;
};

struct GlyphImage {
  int left = 0;  // from the pen position to the first column
  int top = 0;   // from the baseline up to the first row
  int width = 0;
  int rows = 0;
  int advance = 0;                     // whole pixels, hinted
  std::vector<std::uint8_t> coverage;  // width * rows, 0..255
};

class FontInstance {
public:
  FontInstance(const std::string& file, int index, int pixelHeight, bool embolden, bool oblique,
               std::string family);
  ~FontInstance();
  FontInstance(const FontInstance&) = delete;
  FontInstance& operator=(const FontInstance&) = delete;

  const std::string& Family() const { return family_; }
  const std::string& File() const { return file_; }
  bool HasFace() const { return face_ != nullptr; }
  int PixelSize() const { return ppem_; }
  int Ascent() const { return ascent_; }
  int Descent() const { return descent_; }
  int Height() const { return ascent_ + descent_; }
  int InternalLeading() const { return Height() - ppem_ > 0 ? Height() - ppem_ : 0; }
  int AveCharWidth() const { return aveCharWidth_; }
  int MaxCharWidth() const { return maxCharWidth_; }
  int UnderlineOffset() const { return underlineOffset_; }  // below the baseline
  int UnderlineThickness() const { return underlineThickness_; }
  int StrikeoutOffset() const { return strikeoutOffset_; }  // above the baseline

  // The cached rendering of one character; unknown characters give the face's missing glyph.
  const GlyphImage& Glyph(char32_t ch);
  int Advance(char32_t ch) { return Glyph(ch).advance; }
  int TextWidth(std::u32string_view text);

private:
  GlyphImage Render(char32_t ch);

  std::string family_;
  std::string file_;
  ::FT_FaceRec_* face_ = nullptr;
  int ppem_ = 0;
  bool embolden_ = false;
  int ascent_ = 0, descent_ = 0, aveCharWidth_ = 0, maxCharWidth_ = 0;
  int underlineOffset_ = 1, underlineThickness_ = 1, strikeoutOffset_ = 0;
  std::mutex mutex_;
  GlyphImage ascii_[128];
  bool asciiReady_[128] = {};
  std::unordered_map<char32_t, GlyphImage> others_;
};

// The shared instance for a request; equal requests give the same instance. Never null: a
// name that matches nothing falls back to DejaVu Sans, and without any usable face the
// instance has no face, measures zero widths and draws nothing.
std::shared_ptr<FontInstance> AcquireFont(const FontRequest& request);

// Text of the framework is 8-bit: valid UTF-8 sequences are taken as such, every other byte
// as a Windows-1252 character.
std::u32string DecodeText(std::string_view text);

// Blends the glyphs of `text` in `color` onto the surface with the pen at (x, baseline),
// inside `clip` (device coordinates, right and bottom excluded). Returns the advance.
int DrawGlyphRun(Surface& surface, const RECT& clip, FontInstance& font, std::u32string_view text, int x,
                 int baseline, Pixel color);

}  // namespace vcl
