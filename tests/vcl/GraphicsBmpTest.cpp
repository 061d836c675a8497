// BMP files: every format read and written back, hand-made files of the layouts writers
// produce, and damaged or hostile files, which must raise EInvalidGraphic and nothing worse.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "vcl/Graphics.h"
#include "vcl/gfx/BmpCodec.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using vcl::Pixel;

void Put16(Bytes& b, unsigned v) {
  b.push_back(v & 0xFF);
  b.push_back((v >> 8) & 0xFF);
}
void Put32(Bytes& b, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) b.push_back((v >> (8 * k)) & 0xFF);
}
void Set32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = (v >> (8 * k)) & 0xFF;
}

// A file with a 40-byte info header, the given colour table and pixel data as they stand.
Bytes MakeBmp(std::int32_t w, std::int32_t h, int bits, std::uint32_t compression,
              const std::vector<Pixel>& palette, const Bytes& data, const Bytes& masks = {}) {
  Bytes b{'B', 'M'};
  const std::uint32_t off = 14 + 40 + static_cast<std::uint32_t>(masks.size() + palette.size() * 4);
  Put32(b, off + static_cast<std::uint32_t>(data.size()));
  Put32(b, 0);
  Put32(b, off);
  Put32(b, 40);
  Put32(b, static_cast<std::uint32_t>(w));
  Put32(b, static_cast<std::uint32_t>(h));
  Put16(b, 1);
  Put16(b, static_cast<unsigned>(bits));
  Put32(b, compression);
  Put32(b, static_cast<std::uint32_t>(data.size()));
  Put32(b, 0);
  Put32(b, 0);
  Put32(b, static_cast<std::uint32_t>(palette.size()));
  Put32(b, 0);
  b.insert(b.end(), masks.begin(), masks.end());
  for (Pixel p : palette) Put32(b, p);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

const std::vector<Pixel> kPal4 = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};

void ExpectRows(const vcl::Surface& s, const std::vector<std::vector<Pixel>>& rows) {
  ASSERT_EQ(s.Height(), static_cast<int>(rows.size()));
  for (int y = 0; y < s.Height(); ++y) {
    ASSERT_EQ(s.Width(), static_cast<int>(rows[y].size()));
    for (int x = 0; x < s.Width(); ++x) EXPECT_EQ(s.At(x, y), rows[y][x]) << x << "," << y;
  }
}

TEST(GraphicsBmp, EveryWrittenFormatReadsBack) {
  for (int bits : {1, 4, 8, 24, 32}) {
    const int colours = bits == 1 ? 2 : bits == 4 ? 16 : 200;
    vcl::Surface img(13, 7);  // odd width: rows need padding
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 13; ++x) {
        const unsigned k = static_cast<unsigned>(x * 7 + y * 3) % colours;
        img.Set(x, y, bits == 1 ? (k ? 0xFFFFFF : 0) : (k * 0x0B1D3Fu) & 0xFFFFFF);
      }
    const Bytes file = vcl::EncodeBmp(img, bits);
    const vcl::BmpImage back = vcl::DecodeBmp(file);
    EXPECT_EQ(back.bitCount, bits);
    EXPECT_EQ(back.pixels, img) << bits << " bits";

    TBitmap bmp;
    bmp.LoadFromBytes(file);
    EXPECT_EQ(bmp.SaveToBytes(), file) << "written again as read: " << bits << " bits";
  }
}

TEST(GraphicsBmp, IndexedFormatsTakeTheNearestEntryOfTheirPalette) {
  vcl::Surface img(2, 1);
  img.Set(0, 0, 0xF01010);
  img.Set(1, 0, 0x1010F0);
  const std::vector<Pixel> pal = {0x000000, 0xFF0000, 0x0000FF, 0xFFFFFF};
  const vcl::BmpImage back = vcl::DecodeBmp(vcl::EncodeBmp(img, 4, pal));
  EXPECT_EQ(back.pixels.At(0, 0), 0xFF0000u);
  EXPECT_EQ(back.pixels.At(1, 0), 0x0000FFu);
}

TEST(GraphicsBmp, BottomUpAndTopDownRows) {
  // 24 bits, 2 x 2, rows padded to 8 bytes; file order B G R.
  const Bytes rows = {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0, 0,  // first row in the file
                      0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0, 0};
  ExpectRows(vcl::DecodeBmp(MakeBmp(2, 2, 24, 0, {}, rows)).pixels, {{0x0000FF, 0xFFFFFF}, {0xFF0000, 0x00FF00}});
  ExpectRows(vcl::DecodeBmp(MakeBmp(2, -2, 24, 0, {}, rows)).pixels, {{0xFF0000, 0x00FF00}, {0x0000FF, 0xFFFFFF}});
}

TEST(GraphicsBmp, HandMadeLayouts) {
  struct Case {
    const char* name;
    Bytes file;
    std::vector<std::vector<Pixel>> rows;  // top to bottom
  };
  // RLE8, 4 x 3 bottom-up: a run, an absolute run, end of line, a delta, end of bitmap.
  const Bytes rle8 = {3, 1, 0, 0,        // bottom row: 1 1 1 _ then end of line
                      0, 3, 2, 3, 1, 0,  // middle row: absolute 2 3 1, padded
                      0, 0, 0, 2, 1, 0,  // end of line; delta one to the right
                      2, 2, 0, 1};       // top row from x = 1: 2 2 ; end of bitmap
  // RLE4, 5 x 1: a run alternating two nibbles, then an absolute run of 3.
  const Bytes rle4 = {2, 0x12, 0, 3, 0x31, 0x20, 0, 1};
  // 16 bits, 5-5-5 by default, 2 x 1: pure red and pure blue.
  const Bytes rgb555 = {0x00, 0x7C, 0x1F, 0x00};
  // 32 bits with bit fields in the order B G R reversed: R in the low byte.
  Bytes masks;
  Put32(masks, 0x000000FF);
  Put32(masks, 0x0000FF00);
  Put32(masks, 0x00FF0000);
  const Bytes bf32 = {0x11, 0x22, 0x33, 0x00};
  // Masks with gaps spell numbers whose largest value is full intensity.
  Bytes gapped;
  Put32(gapped, 0xF0F00000);
  Put32(gapped, 0x000F0F00);
  Put32(gapped, 0x000000EE);
  const Bytes full = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};
  // A core (12-byte) header with a three-byte colour table, 1 bit, 3 x 1.
  Bytes core{'B', 'M'};
  Put32(core, 0);
  Put32(core, 0);
  Put32(core, 14 + 12 + 6);
  Put32(core, 12);
  Put16(core, 3);
  Put16(core, 1);
  Put16(core, 1);
  Put16(core, 1);
  core.insert(core.end(), {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF});
  core.insert(core.end(), {0xA0, 0, 0, 0});
  const Pixel _ = 0x000000;  // pixels no code reaches take colour 0
  const Case cases[] = {
      {"rle8",
       MakeBmp(4, 3, 8, 1, kPal4, rle8),
       {{_, 0x00FF00, 0x00FF00, _}, {0x00FF00, 0x0000FF, 0xFF0000, _}, {0xFF0000, 0xFF0000, 0xFF0000, _}}},
      {"rle4", MakeBmp(5, 1, 4, 2, kPal4, rle4), {{0xFF0000, 0x00FF00, 0x0000FF, 0xFF0000, 0x00FF00}}},
      {"rgb555", MakeBmp(2, 1, 16, 0, {}, rgb555), {{0xFF0000, 0x0000FF}}},
      {"bitfields32", MakeBmp(1, 1, 32, 3, {}, bf32, masks), {{0x112233}}},
      {"bitfields with gaps", MakeBmp(2, 1, 32, 3, {}, full, gapped), {{0xFFFFFF, 0x000000}}},
      {"core header", core, {{0xFFFFFF, 0xFF0000, 0xFFFFFF}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectRows(vcl::DecodeBmp(c.file).pixels, c.rows);
  }
}

TEST(GraphicsBmp, DamagedAndHostileFilesRaiseInvalidGraphic) {
  const Bytes good = MakeBmp(2, 2, 24, 0, {}, Bytes(16, 0x7F));
  auto with = [&](std::size_t at, std::uint32_t v) {
    Bytes b = good;
    Set32(b, at, v);
    return b;
  };
  struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"empty", {}},
      {"not a bitmap", Bytes{'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"cut in the header", Bytes(good.begin(), good.begin() + 30)},
      {"cut in the pixels", Bytes(good.begin(), good.end() - 1)},
      {"offset past the end", with(10, 0x7FFFFFF0)},
      {"offset inside the header", with(10, 20)},
      {"unknown header size", with(14, 64000)},
      {"zero width", with(18, 0)},
      {"negative width", with(18, 0xFFFFFFFE)},
      {"huge width", with(18, 0x7FFFFFFF)},
      {"huge height", with(22, 0x40000000)},
      {"most negative height", with(22, 0x80000000)},
      {"width times height too large",
       [&] {
         Bytes b = with(18, 30000);
         Set32(b, 22, 30000);
         return b;
       }()},
      {"bit count 7",
       [&] {
         Bytes b = good;
         b[28] = 7;
         return b;
       }()},
      {"RLE8 on 24 bits", with(30, 1)},
      {"JPEG inside", with(30, 4)},
      {"two planes",
       [&] {
         Bytes b = good;
         b[26] = 2;
         return b;
       }()},
      {"RLE8 without end", MakeBmp(4, 3, 8, 1, kPal4, Bytes{3, 1, 0, 0})},
      {"RLE8 absolute run past the data", MakeBmp(4, 1, 8, 1, kPal4, Bytes{0, 200, 1, 2})},
      {"RLE4 delta past the data", MakeBmp(4, 1, 4, 2, kPal4, Bytes{0, 2, 1})},
  };
  for (auto& c : cases) {
    EXPECT_THROW(vcl::DecodeBmp(c.file), EInvalidGraphic) << c.name;
  }
}

TEST(GraphicsBmp, EveryCutOfAFileIsReadWholeOrRefused) {
  // Under the sanitizers this also proves no cut makes the decoder read past the data.
  for (int bits : {1, 4, 8, 24, 32}) {
    vcl::Surface img(5, 3, 0x336699);
    img.Set(1, 1, 0xFFFFFF);
    const Bytes file = vcl::EncodeBmp(img, bits);
    for (std::size_t n = 0; n < file.size(); ++n) {
      const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n));
      EXPECT_THROW(vcl::DecodeBmp(cut), EInvalidGraphic) << bits << " bits cut at " << n;
    }
  }
}

TEST(GraphicsBmp, OutOfRangeIndexesAndLongRunsStayInside) {
  // A two-entry table with indexes up to 3, and runs longer than the row: black, clipped.
  const Bytes idx = {0x03, 0, 0, 0};  // 8 bits, 2 x 1 -> indexes 3 and 0
  ExpectRows(vcl::DecodeBmp(MakeBmp(2, 1, 8, 0, {0x00FF00, 0x0000FF}, idx)).pixels, {{0x000000, 0x00FF00}});
  const Bytes run = {255, 1, 0, 6, 1, 1, 1, 1, 1, 1, 0, 1};
  ExpectRows(vcl::DecodeBmp(MakeBmp(3, 1, 8, 1, kPal4, run)).pixels, {{0xFF0000, 0xFF0000, 0xFF0000}});
}

TEST(GraphicsBmp, BitmapKeepsItsImageWhenLoadingFails) {
  TBitmap bmp;
  bmp.SetSize(3, 2);
  bmp.Image().Set(0, 0, 0x123456);
  const Bytes junk = {'B', 'M', 1, 2, 3};
  EXPECT_THROW(bmp.LoadFromBytes(junk), EInvalidGraphic);
  EXPECT_EQ(bmp.Width(), 3);
  EXPECT_EQ(bmp.Image().At(0, 0), 0x123456u);
  EXPECT_THROW(bmp.SetSize(-1, 4), EInvalidGraphic);
  bmp.LoadFromBytes({});
  EXPECT_TRUE(bmp.Empty()) << "no data is an empty bitmap";
  EXPECT_TRUE(bmp.SaveToBytes().empty());
}

}  // namespace
