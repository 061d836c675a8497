// The BMP decoder on arbitrary bytes: it either refuses them with EInvalidGraphic or returns
// an image that survives being written and read again unchanged.
#include <cstdint>
#include <cstdlib>

#include "vcl/SysUtils.h"
#include "vcl/gfx/BmpCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vcl::BmpImage img;
  try {
    img = vcl::DecodeBmp(std::span<const std::uint8_t>(data, size));
  } catch (const EInvalidGraphic&) {
    return 0;
  }
  if (img.pixels.Empty()) std::abort();
  const std::vector<std::uint8_t> again = vcl::EncodeBmp(img.pixels, 32);
  if (!(vcl::DecodeBmp(again).pixels == img.pixels)) std::abort();
  return 0;
}
