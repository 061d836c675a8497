/*
 * Converts between BMP file bytes and a Surface whose pixels hold red, green and blue from bit 16
 * down. Decoding checks the header first, reads the colour table next, compares the claimed size
 * with the data, and only then makes the surface. From there the pixels come either from the
 * run-length decoder or from a loop that unpacks fixed-size rows. Encoding settles the colour
 * table first, since its length fixes the pixel offset, then writes headers, table and rows from
 * the bottom up. Both directions treat a colour index as a position in the same kind of Pixel
 * vector.
 */
#include "vcl/gfx/BmpCodec.h"

#include <algorithm>
#include <bit>
#include <unordered_map>

#include "vcl/SysUtils.h"

namespace vcl {

namespace {

// Values of the compression field that the decoder accepts; the encoder writes only BI_RGB.
constexpr std::uint32_t BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3;

[[noreturn]] void Fail(const char* why) { throw EInvalidGraphic(String("Bitmap image is not valid: ") + why); }

// Bounds-checked little-endian reads over the whole file.
class Reader {
public:
  explicit Reader(std::span<const std::uint8_t> d) : d_(d) {}
  std::size_t Size() const { return d_.size(); }
  // Written as a subtraction after the first test because at + n could wrap around for a huge n
  // and seem to fit.
  bool Has(std::size_t at, std::size_t n) const { return at <= d_.size() && n <= d_.size() - at; }
  std::uint8_t U8(std::size_t at) const {
    if (!Has(at, 1)) Fail("unexpected end of data");
    return d_[at];
  }
  std::uint16_t U16(std::size_t at) const {
    if (!Has(at, 2)) Fail("unexpected end of data");
    return static_cast<std::uint16_t>(d_[at] | (d_[at + 1] << 8));
  }
  std::uint32_t U32(std::size_t at) const {
    if (!Has(at, 4)) Fail("unexpected end of data");
    // Each byte is widened before its shift, so a top byte of 0x80 or more never lands in the sign
    // bit of an int.
    return static_cast<std::uint32_t>(d_[at]) | (static_cast<std::uint32_t>(d_[at + 1]) << 8) |
           (static_cast<std::uint32_t>(d_[at + 2]) << 16) | (static_cast<std::uint32_t>(d_[at + 3]) << 24);
  }
  // No bounds check here: the caller must already have proved that the whole range it will read
  // lies in the data.
  const std::uint8_t* Ptr(std::size_t at) const { return d_.data() + at; }

private:
  std::span<const std::uint8_t> d_;
};

// One colour channel of a bit-field format, scaled to 8 bits. A mask with gaps is taken as
// the number it spells, so no value can come out above 255.
struct Channel {
  // A zero mask means the channel is absent, and Extract then gives 0 instead of dividing by zero.
  std::uint32_t mask = 0;
  int shift = 0;
  Channel() = default;
  explicit Channel(std::uint32_t m) : mask(m) {
    if (m) shift = std::countr_zero(m);
  }
  std::uint32_t Extract(std::uint32_t v) const {
    if (!mask) return 0;
    // Scales to 0..255 with rounding. With mask 0x7C00 the shift is 10 and max is 31, so a field
    // value of 16 gives (16 * 255 + 15) / 31 = 132, and 31 gives 255. The product is taken in 64
    // bits because a mask may be up to 32 bits wide.
    const std::uint64_t x = (v & mask) >> shift;
    const std::uint64_t max = mask >> shift;
    return static_cast<std::uint32_t>((x * 255 + max / 2) / max);
  }
};

void DecodeRle(const Reader& r, std::size_t at, int bits, int width, int height, bool topDown,
               const std::vector<Pixel>& pal, Surface& out) {
  // An index past the colour table gives black, because a table may hold fewer entries than the
  // bit depth can address.
  auto color = [&](unsigned index) { return index < pal.size() ? pal[index] : Pixel{0}; };
  // The cursor is 64 bits wide because deltas may push it beyond the picture; put then drops the
  // pixel but still advances x.
  long long x = 0, row = 0;  // row counts in file order (from the bottom unless top-down)
  auto put = [&](unsigned index) {
    if (x < width && row < height) {
      const int y = topDown ? static_cast<int>(row) : height - 1 - static_cast<int>(row);
      out.Row(y)[x] = color(index);
    }
    ++x;
  };
  const std::size_t n = r.Size();
  for (;;) {
    // Ends the picture once all rows are passed, even if no end-of-bitmap code follows. Each turn
    // of the loop consumes at least two bytes, so the data length bounds the work.
    if (row >= height) return;
    if (at + 2 > n) Fail("compressed data ends early");
    const unsigned count = r.U8(at), value = r.U8(at + 1);
    at += 2;
    if (count > 0) {
      // A run stops at the right edge and does not wrap into the next row. For 4 bits the value
      // holds two colours used in turn: count 3 with value 0x12 gives 1, 2, 1.
      for (unsigned k = 0; k < count && x < width; ++k)
        put(bits == 8 ? value : (k % 2 == 0 ? value >> 4 : value & 0x0F));
      continue;
    }
    switch (value) {
      case 0:  // end of line
        x = 0;
        ++row;
        break;
      case 1:  // end of bitmap
        return;
      case 2:  // delta
        if (at + 2 > n) Fail("compressed data ends early");
        // A delta moves the cursor without painting, so the skipped pixels keep what the surface
        // was created with.
        x += r.U8(at);
        row += r.U8(at + 1);
        at += 2;
        break;
      default: {  // absolute run of `value` pixels, padded to a 16-bit boundary
        // Five 4-bit pixels take (5 + 1) / 2 = 3 bytes, and the odd length then adds one padding
        // byte, so the input moves on by 4.
        const std::size_t bytes = bits == 8 ? value : (value + 1) / 2;
        if (!r.Has(at, bytes)) Fail("compressed data ends early");
        for (unsigned k = 0; k < value && x < width; ++k) {
          const unsigned b = r.U8(at + (bits == 8 ? k : k / 2));
          put(bits == 8 ? b : (k % 2 == 0 ? b >> 4 : b & 0x0F));
        }
        // Advances by the full stored length even when the loop stopped early at the right edge;
        // otherwise leftover pixels would be read as codes.
        at += bytes + (bytes & 1);
        break;
      }
    }
  }
}

}  // namespace

BmpImage DecodeBmp(std::span<const std::uint8_t> data) {
  const Reader r(data);
  // 26 bytes cover the file header and the smallest info header, so the fixed reads that follow
  // stay inside the data for that layout.
  if (r.Size() < 14 + 12 || r.U8(0) != 'B' || r.U8(1) != 'M') Fail("not a bitmap file");
  const std::uint32_t offBits = r.U32(10);
  const std::uint32_t hdr = r.U32(14);
  if (hdr != 12 && (hdr < 40 || hdr > 124)) Fail("unknown header");
  if (!r.Has(14, hdr)) Fail("header ends early");
  long long width, height;
  int bitCount;
  std::uint32_t compression = BI_RGB, clrUsed = 0;
  std::uint32_t masks[3] = {0, 0, 0};
  // The colour table starts right after the header, unless separate channel masks stand between
  // them.
  std::size_t palAt = 14 + hdr;
  std::size_t entry = 4;
  if (hdr == 12) {
    width = r.U16(18);
    height = r.U16(20);
    bitCount = r.U16(24);
    // The 12-byte header goes with three-byte table entries; the others use four, the last byte
    // being ignored.
    entry = 3;
  } else {
    width = static_cast<std::int32_t>(r.U32(18));
    height = static_cast<std::int32_t>(r.U32(22));
    bitCount = r.U16(28);
    compression = r.U32(30);
    clrUsed = r.U32(46);
    if (compression == BI_BITFIELDS) {
      // Headers of 52 bytes or more contain the masks at file offset 54. Shorter ones are followed
      // by them, which moves the colour table 12 bytes on.
      const std::size_t at = hdr >= 52 ? 54 : palAt;
      for (int k = 0; k < 3; ++k) masks[k] = r.U32(at + 4 * k);
      if (hdr < 52) palAt += 12;
    }
  }
  if (r.U16(hdr == 12 ? 22 : 26) != 1) Fail("bad plane count");
  // A negative height marks rows stored from the top. It is negated as a 64-bit value, so even the
  // lowest 32-bit height has a positive counterpart.
  const bool topDown = height < 0;
  if (topDown) height = -height;
  if (width <= 0 || height <= 0) Fail("no pixels");
  // The side limits are tested before the product, which keeps width * height far from overflow.
  if (width > Surface::kMaxSide || height > Surface::kMaxSide || width * height > kMaxBmpPixels) Fail("too large");
  // clang-format off
  switch (bitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: Fail("unsupported bit count");
  }
  // clang-format on
  const bool ok = compression == BI_RGB || (compression == BI_RLE8 && bitCount == 8) ||
                  (compression == BI_RLE4 && bitCount == 4) ||
                  (compression == BI_BITFIELDS && (bitCount == 16 || bitCount == 32));
  if (!ok) Fail("unsupported compression");
  // Also guards the unsigned subtractions below: offBits - palAt and r.Size() - offBits cannot
  // wrap after this test.
  if (offBits < palAt || offBits >= r.Size()) Fail("bad pixel data offset");

  BmpImage img;
  img.bitCount = bitCount;
  if (bitCount <= 8) {
    // A stored count of 0 means a full table, and a larger count than the depth can address is cut
    // down to that.
    std::size_t count = clrUsed ? clrUsed : (std::size_t{1} << bitCount);
    count = std::min<std::size_t>(count, std::size_t{1} << bitCount);
    // A table cut short by the pixel offset keeps the entries that fit before it.
    count = std::min<std::size_t>(count, (offBits - palAt) / entry);
    img.palette.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t at = palAt + k * entry;
      img.palette.push_back((Pixel{r.U8(at + 2)} << 16) | (Pixel{r.U8(at + 1)} << 8) | r.U8(at));
    }
  }
  const int w = static_cast<int>(width), h = static_cast<int>(height);
  const bool rle = compression == BI_RLE8 || compression == BI_RLE4;
  // Rows are checked against the data before the surface is made, so a short file claiming
  // a large picture costs nothing.
  const std::uint64_t stride = ((static_cast<std::uint64_t>(w) * bitCount + 31) / 32) * 4;
  // Run-length data is exempt because its size cannot be foretold from the dimensions; DecodeRle
  // checks as it reads.
  if (!rle && stride * static_cast<std::uint64_t>(h) > r.Size() - offBits) Fail("pixel data ends early");
  // Only run-length data can leave pixels unwritten, so the initial colour matters there alone;
  // the row loop below overwrites every pixel.
  img.pixels = Surface(w, h, img.palette.empty() ? 0 : img.palette[0]);

  if (rle) {
    DecodeRle(r, offBits, bitCount, w, h, topDown, img.palette, img.pixels);
    return img;
  }
  Channel cr, cg, cb;
  if (bitCount == 16) {
    if (compression == BI_BITFIELDS)
      cr = Channel(masks[0]), cg = Channel(masks[1]), cb = Channel(masks[2]);
    else
      cr = Channel(0x7C00), cg = Channel(0x03E0), cb = Channel(0x001F);
  } else if (bitCount == 32 && compression == BI_BITFIELDS) {
    cr = Channel(masks[0]), cg = Channel(masks[1]), cb = Channel(masks[2]);
  }
  const auto& pal = img.palette;
  auto color = [&](unsigned index) { return index < pal.size() ? pal[index] : Pixel{0}; };
  for (int fileRow = 0; fileRow < h; ++fileRow) {
    // The unchecked pointer relies on the stride test above, which proved that all h rows are
    // present.
    const std::uint8_t* src = r.Ptr(offBits + stride * static_cast<std::uint64_t>(fileRow));
    Pixel* dst = img.pixels.Row(topDown ? fileRow : h - 1 - fileRow);
    switch (bitCount) {
      case 1:
        // The leftmost pixel is the highest bit: x = 10 reads bit 5 of byte 1.
        for (int x = 0; x < w; ++x) dst[x] = color((src[x >> 3] >> (7 - (x & 7))) & 1);
        break;
      case 4:
        for (int x = 0; x < w; ++x) dst[x] = color((x & 1) ? src[x >> 1] & 0x0F : src[x >> 1] >> 4);
        break;
      case 8:
        for (int x = 0; x < w; ++x) dst[x] = color(src[x]);
        break;
      case 16:
        for (int x = 0; x < w; ++x) {
          const std::uint32_t v = src[2 * x] | (src[2 * x + 1] << 8);
          dst[x] = (cr.Extract(v) << 16) | (cg.Extract(v) << 8) | cb.Extract(v);
        }
        break;
      case 24:
        for (int x = 0; x < w; ++x)
          dst[x] = (Pixel{src[3 * x + 2]} << 16) | (Pixel{src[3 * x + 1]} << 8) | src[3 * x];
        break;
      default:
        for (int x = 0; x < w; ++x) {
          const std::uint8_t* p = src + 4 * x;
          if (compression == BI_BITFIELDS) {
            const std::uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
            dst[x] = (cr.Extract(v) << 16) | (cg.Extract(v) << 8) | cb.Extract(v);
          } else {
            dst[x] = (Pixel{p[2]} << 16) | (Pixel{p[1]} << 8) | p[0];
          }
        }
        break;
    }
  }
  return img;
}

// Any depth other than 1 or 4 gets 256 entries: 6 * 6 * 6 = 216 cube colours in steps of 51, then
// 40 greys, where k * 255 / 39 runs from 0 to 255.
std::vector<Pixel> FixedPalette(int bits) {
  std::vector<Pixel> p;
  if (bits == 1) return {0x000000, 0xFFFFFF};
  if (bits == 4) {
    return {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
            0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  }
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) p.push_back((Pixel(r * 51) << 16) | (Pixel(g * 51) << 8) | Pixel(b * 51));
  for (int k = 0; p.size() < 256; ++k) p.push_back(Pixel((k * 255) / 39) * 0x010101u);
  return p;
}

namespace {

// Linear search by squared distance over the three channels. On a tie the lowest index wins, and
// an empty table would give 0, so callers need a table with at least one entry.
unsigned Nearest(const std::vector<Pixel>& pal, Pixel c) {
  unsigned best = 0;
  long long bestD = -1;
  for (unsigned i = 0; i < pal.size(); ++i) {
    const int dr = static_cast<int>((pal[i] >> 16) & 0xFF) - static_cast<int>((c >> 16) & 0xFF);
    const int dg = static_cast<int>((pal[i] >> 8) & 0xFF) - static_cast<int>((c >> 8) & 0xFF);
    const int db = static_cast<int>(pal[i] & 0xFF) - static_cast<int>(c & 0xFF);
    const long long d = 1LL * dr * dr + 1LL * dg * dg + 1LL * db * db;
    if (bestD < 0 || d < bestD) bestD = d, best = i;
  }
  return best;
}

void Put16(std::vector<std::uint8_t>& o, unsigned v) {
  o.push_back(static_cast<std::uint8_t>(v));
  o.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& o, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) o.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

}  // namespace

// The palette argument matters only up to 8 bits, and entries beyond what the depth can address
// are dropped.
std::vector<std::uint8_t> EncodeBmp(const Surface& image, int bitCount, std::span<const Pixel> palette) {
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32)
    throw EInvalidGraphic("Unsupported bitmap format");
  const int w = image.Width(), h = image.Height();
  std::vector<Pixel> pal;
  std::unordered_map<Pixel, unsigned> index;
  if (bitCount <= 8) {
    const std::size_t cap = std::size_t{1} << bitCount;
    if (!palette.empty()) {
      pal.assign(palette.begin(), palette.begin() + std::min(cap, palette.size()));
    } else {
      for (Pixel p : image.Pixels()) {
        if (index.count(p & 0xFFFFFF)) continue;
        // Reached only by a colour not yet in the table, so breaking here means the image has too
        // many; the scan below finds that out and switches to the fixed palette.
        if (index.size() == cap) break;
        index.emplace(p & 0xFFFFFF, static_cast<unsigned>(pal.size()));
        pal.push_back(p & 0xFFFFFF);
      }
      if (index.size() == cap && std::any_of(image.Pixels().begin(), image.Pixels().end(),
                                             [&](Pixel p) { return !index.count(p & 0xFFFFFF); }))
        pal = FixedPalette(bitCount);
      // An image without pixels collects no colours, yet the table must not be empty.
      if (pal.empty()) pal.push_back(0);
    }
    // The map changes its role here, from collected colours to positions in the final table. Since
    // emplace keeps the first entry, a duplicate colour maps to its lowest index.
    index.clear();
    for (unsigned i = 0; i < pal.size(); ++i) index.emplace(pal[i] & 0xFFFFFF, i);
  }
  auto lookup = [&](Pixel p) {
    p &= 0xFFFFFF;
    auto it = index.find(p);
    if (it != index.end()) return it->second;
    const unsigned n = Nearest(pal, p);
    // Remembers the answer, so each distinct colour is searched for only once.
    index.emplace(p, n);
    return n;
  };
  const std::uint32_t stride = ((static_cast<std::uint32_t>(w) * bitCount + 31) / 32) * 4;
  const std::uint32_t palBytes = static_cast<std::uint32_t>(pal.size()) * 4;
  const std::uint32_t off = 14 + 40 + palBytes;
  const std::uint32_t imageBytes = stride * static_cast<std::uint32_t>(h);
  std::vector<std::uint8_t> o;
  o.reserve(off + imageBytes);
  o.push_back('B');
  o.push_back('M');
  Put32(o, off + imageBytes);
  Put32(o, 0);
  Put32(o, off);
  Put32(o, 40);
  Put32(o, static_cast<std::uint32_t>(w));
  // The positive height declares bottom-up rows, which must match the loop over y below.
  Put32(o, static_cast<std::uint32_t>(h));
  Put16(o, 1);
  Put16(o, static_cast<unsigned>(bitCount));
  Put32(o, BI_RGB);
  Put32(o, imageBytes);
  Put32(o, 3780);  // 96 dots per inch
  Put32(o, 3780);
  Put32(o, static_cast<std::uint32_t>(pal.size()));
  Put32(o, 0);
  for (Pixel p : pal) Put32(o, p & 0xFFFFFF);
  std::vector<std::uint8_t> row(stride);
  for (int y = h - 1; y >= 0; --y) {
    // Needed for every row: the 1-bit and 4-bit cases OR their pixels in, and padding and the
    // fourth byte of 32-bit pixels are never written.
    std::fill(row.begin(), row.end(), 0);
    const Pixel* src = image.Row(y);
    for (int x = 0; x < w; ++x) {
      const Pixel p = src[x];
      switch (bitCount) {
        // Mirrors the decoder's bit order: pixel 0 goes to bit 7, pixel 7 to bit 0.
        case 1: row[x >> 3] |= static_cast<std::uint8_t>(lookup(p) << (7 - (x & 7))); break;
        case 4: row[x >> 1] |= static_cast<std::uint8_t>(lookup(p) << ((x & 1) ? 0 : 4)); break;
        case 8: row[x] = static_cast<std::uint8_t>(lookup(p)); break;
        case 24:
          row[3 * x] = static_cast<std::uint8_t>(p);
          row[3 * x + 1] = static_cast<std::uint8_t>(p >> 8);
          row[3 * x + 2] = static_cast<std::uint8_t>(p >> 16);
          break;
        default:
          row[4 * x] = static_cast<std::uint8_t>(p);
          row[4 * x + 1] = static_cast<std::uint8_t>(p >> 8);
          row[4 * x + 2] = static_cast<std::uint8_t>(p >> 16);
          break;
      }
    }
    o.insert(o.end(), row.begin(), row.end());
  }
  return o;
}

}  // namespace vcl
