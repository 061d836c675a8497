// Reads a PNG file back with libpng's simplified reader, for tests that look at snapshots.
#pragma once
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

// The pixels as 0x00RRGGBB, row by row; empty (and w, h 0) when the file is no PNG.
inline std::vector<std::uint32_t> ReadPng(const std::string& path, int& w, int& h) {
  w = h = 0;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> buf(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, buf.data(), 0, nullptr)) return {};
  w = static_cast<int>(image.width);
  h = static_cast<int>(image.height);
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i + 2 < buf.size(); i += 3)
    out.push_back((std::uint32_t{buf[i]} << 16) | (std::uint32_t{buf[i + 1]} << 8) | buf[i + 2]);
  return out;
}
