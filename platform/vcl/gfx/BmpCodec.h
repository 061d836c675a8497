// The BMP file format: decoding every layout a framework bitmap may come in (1, 4, 8, 16, 24
// and 32 bits, RLE4 and RLE8, bottom-up and top-down, core and info headers) and encoding
// 1, 4, 8, 24 and 32 bits. Damaged or hostile data raises EInvalidGraphic; the decoder never
// reads outside the data it is given, checks sizes against the data before it allocates, and
// refuses pictures larger than kMaxBmpPixels.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "vcl/gfx/Surface.h"

namespace vcl {

struct BmpImage {
  Surface pixels;              // rows top to bottom
  int bitCount = 24;           // as stored in the file
  std::vector<Pixel> palette;  // the file's colour table (indexed formats)
};

// What a picture may cost: 4096 x 4096 pixels (64 MiB decoded), more than any picture
// stored in a table needs. A few bytes of compressed data can claim a picture that large,
// so the bound holds for every file, and a file claiming more raises EInvalidGraphic.
constexpr std::int64_t kMaxBmpPixels = std::int64_t{4096} * 4096;

BmpImage DecodeBmp(std::span<const std::uint8_t> data);

// The fixed palette of an indexed depth: black and white for 1 bit, the classic 16 colours
// for 4 bits, a colour cube and greys for 8 bits.
std::vector<Pixel> FixedPalette(int bitCount);

// A file of `bitCount` bits (1, 4, 8, 24 or 32). Indexed formats use `palette` when it is
// given (pixels take the nearest entry), else the image's own colours when they fit, else a
// fixed palette of that depth.
std::vector<std::uint8_t> EncodeBmp(const Surface& image, int bitCount, std::span<const Pixel> palette = {});

}  // namespace vcl
