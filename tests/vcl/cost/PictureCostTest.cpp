// What a picture costs to decode: a short file claiming a large picture is refused before
// anything its size is allocated, and no file decodes to more than the bound, however well
// it compresses. A program of its own, as it counts allocations by replacing operator new.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "vcl/SysUtils.h"
#include "vcl/gfx/BmpCodec.h"

namespace {
std::atomic<std::size_t> GLargest{0};
}

// The replacement pair below allocates with malloc and frees with free, as it must; the
// compiler cannot see that the two belong together.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t Size) {
  std::size_t seen = GLargest.load();
  while (Size > seen && !GLargest.compare_exchange_weak(seen, Size)) {
  }
  if (void* p = std::malloc(Size ? Size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* P) noexcept { std::free(P); }
void operator delete(void* P, std::size_t) noexcept { ::operator delete(P); }

namespace {

using Bytes = std::vector<std::uint8_t>;

void Put(Bytes& b, std::uint32_t v, int n) {
  for (int k = 0; k < n; ++k) b.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

// A file with an info header, a two-entry colour table for indexed formats, and `data`.
Bytes Bmp(std::int32_t w, std::int32_t h, int bits, std::uint32_t compression, const Bytes& data) {
  const std::uint32_t palette = bits <= 8 ? 8 : 0, off = 14 + 40 + palette;
  Bytes b{'B', 'M'};
  Put(b, off + static_cast<std::uint32_t>(data.size()), 4);
  Put(b, 0, 4);
  Put(b, off, 4);
  Put(b, 40, 4);
  Put(b, static_cast<std::uint32_t>(w), 4);
  Put(b, static_cast<std::uint32_t>(h), 4);
  Put(b, 1, 2);
  Put(b, static_cast<std::uint32_t>(bits), 2);
  Put(b, compression, 4);
  Put(b, static_cast<std::uint32_t>(data.size()), 4);
  for (int k = 0; k < 4; ++k) Put(b, 0, 4);
  if (palette) b.insert(b.end(), {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0});
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// RLE8 codes: `rows` runs of `run` pixels, each row ended, then the end of the picture.
Bytes Rle(int rows, int run) {
  Bytes d;
  for (int r = 0; r < rows; ++r) d.insert(d.end(), {static_cast<std::uint8_t>(run), 1, 0, 0});
  d.insert(d.end(), {0, 1});
  return d;
}

TEST(PictureCost, LargePicturesCostNoMoreThanTheBound) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  const struct {
    const char* Name;
    Bytes File;
    bool Decodes;
    std::size_t MayAllocate;
  } cases[] = {
      {"70 bytes claiming 8192 x 8192 uncompressed", Bmp(8192, 8192, 32, 0, Bytes(16, 0x55)), false, kMiB},
      {"124 bytes of RLE claiming 3584 x 16401", Bmp(3584, 16401, 8, 1, Rle(15, 200)), false, kMiB},
      {"RLE one pixel over the bound", Bmp(4097, 4096, 8, 1, Rle(4, 255)), false, kMiB},
      {"RLE at the bound", Bmp(4096, 4096, 8, 1, Rle(4, 255)), true, 65 * kMiB},
      {"uncompressed at the bound", Bmp(4096, -4096, 8, 0, Bytes(std::size_t{4096} * 4096, 1)), true, 65 * kMiB},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    GLargest = 0;
    try {
      const vcl::BmpImage img = vcl::DecodeBmp(c.File);
      EXPECT_TRUE(c.Decodes) << "decoded " << img.pixels.Width() << " x " << img.pixels.Height();
      EXPECT_EQ(img.pixels.Pixels().size(), std::size_t{4096} * 4096);
    } catch (const EInvalidGraphic& e) {
      EXPECT_FALSE(c.Decodes) << e.Message();
    }
    EXPECT_LE(GLargest.load(), c.MayAllocate);
  }
}

}  // namespace
