// Reads a PNG file back with libpng's simplified reader, for tests that look at the pixels
// the system wrote. An empty surface when the file cannot be read as PNG.
#pragma once
#include <png.h>

#include <string>
#include <vector>

#include "vcl/gfx/Surface.h"

inline vcl::Surface ReadPngFile(const std::string& Path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, Path.c_str())) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> buf(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, buf.data(), 0, nullptr)) return {};
  vcl::Surface s(static_cast<int>(image.width), static_cast<int>(image.height));
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x) {
      const png_byte* p = &buf[(static_cast<std::size_t>(y) * s.Width() + x) * 3];
      s.Set(x, y, vcl::Pixel{p[0]} << 16 | vcl::Pixel{p[1]} << 8 | p[2]);
    }
  return s;
}
