/*
 * Encodes a surface as a PNG in memory through libpng and can store the result in a file.
 * EncodePng owns the byte vector and the row buffer, Encode drives libpng one row at a time, and
 * WriteBytes appends what libpng emits through the Sink. WritePng encodes first, so a failed
 * encoding leaves an existing file untouched.
 */
#include "vcl/gfx/PngWriter.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>

#include "vcl/SysUtils.h"

namespace vcl {

namespace {

struct Sink {
  std::vector<std::uint8_t>* out;
  bool failed;
};

void WriteBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
  try {
    sink->out->insert(sink->out->end(), data, data + length);
  } catch (...) {
    sink->failed = true;
  }
  if (sink->failed) png_error(png, "out of memory");  // outside the handler: it longjmps
}
void Flush(png_structp) {}

// Only plain data lives in this frame: libpng reports errors by longjmp back to it.
bool Encode(const Surface& s, std::uint8_t* row, Sink* sink) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // A libpng error lands here. png and info were set before setjmp and are not reassigned
  // afterwards, so both are still valid to destroy.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, sink, WriteBytes, Flush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(s.Width()), static_cast<png_uint_32>(s.Height()), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < s.Height(); ++y) {
    const Pixel* src = s.Row(y);
    // Unpacks 0x00RRGGBB into R, G, B bytes: 0x00112233 becomes 11 22 33.
    for (int x = 0; x < s.Width(); ++x) {
      row[3 * x] = static_cast<std::uint8_t>(src[x] >> 16);
      row[3 * x + 1] = static_cast<std::uint8_t>(src[x] >> 8);
      row[3 * x + 2] = static_cast<std::uint8_t>(src[x]);
    }
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return !sink->failed;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const Surface& surface) {
  if (surface.Empty()) throw EInvalidGraphic("Cannot write an empty image as PNG");
  std::vector<std::uint8_t> out;
  // Allocated outside Encode, so a longjmp skips no destructor and the throw below frees it.
  std::vector<std::uint8_t> row(static_cast<std::size_t>(surface.Width()) * 3);
  Sink sink{&out, false};
  if (!Encode(surface, row.data(), &sink)) throw EInvalidGraphic("PNG encoding failed");
  return out;
}

void WritePng(const Surface& surface, const std::string& path) {
  const std::vector<std::uint8_t> bytes = EncodePng(surface);
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size())
    throw EInvalidGraphic("Cannot write " + path);
  // Buffered bytes may fail to reach the disk until the close, so its result counts; release()
  // keeps the deleter from closing twice.
  if (std::fclose(f.release()) != 0) throw EInvalidGraphic("Cannot write " + path);
}

}  // namespace vcl
