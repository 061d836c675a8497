// PNG snapshots: what libpng reads back is exactly the surface.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "vcl/SysUtils.h"
#include "vcl/gfx/PngWriter.h"

namespace {

// Decodes a PNG held in memory with libpng's simplified API: the begin call fills in the size, the
// finish call writes the pixels. Either failure returns an empty surface, which cannot equal the
// filled 31 by 17 surface of the test below.
vcl::Surface ReadPng(const std::vector<std::uint8_t>& bytes) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&img, bytes.data(), bytes.size())) return {};
  img.format = PNG_FORMAT_BGRA;  // little-endian words of 0xAARRGGBB
  std::vector<std::uint32_t> px(static_cast<std::size_t>(img.width) * img.height);
  // A row stride of 0 means tightly packed rows, which is why the loops index px as y * width + x.
  if (!png_image_finish_read(&img, nullptr, px.data(), 0, nullptr)) return {};
  vcl::Surface s(static_cast<int>(img.width), static_cast<int>(img.height));
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x) {
      EXPECT_EQ(px[static_cast<std::size_t>(y) * s.Width() + x] >> 24, 0xFFu) << "opaque";
      s.Set(x, y, px[static_cast<std::size_t>(y) * s.Width() + x] & 0xFFFFFF);
    }
  return s;
}

TEST(GraphicsPng, DecodesToTheSurface) {
  vcl::Surface s(31, 17);
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 31; ++x)
      s.Set(x, y, static_cast<vcl::Pixel>((x * 8) << 16 | (y * 15) << 8 | ((x ^ y) * 9 & 0xFF)));
  EXPECT_EQ(ReadPng(vcl::EncodePng(s)), s);

  const std::string path = ::testing::TempDir() + "graphics_png_test.png";
  vcl::WritePng(s, path);
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(ReadPng(file), s);
  std::remove(path.c_str());
}

TEST(GraphicsPng, EmptySurfaceAndUnwritablePathRaise) {
  EXPECT_THROW(vcl::EncodePng(vcl::Surface()), EInvalidGraphic);
  EXPECT_THROW(vcl::WritePng(vcl::Surface(2, 2), "/nonexistent-dir/x.png"), EInvalidGraphic);
}

}  // namespace
