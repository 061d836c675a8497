// PNG snapshots of any surface (forms for documentation and tests), through libpng.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "vcl/gfx/Surface.h"

namespace vcl {

// 8-bit RGB, no alpha. Raises EInvalidGraphic when the surface is empty or libpng fails.
std::vector<std::uint8_t> EncodePng(const Surface& surface);
// Writes the file; raises EInvalidGraphic when it cannot be written.
void WritePng(const Surface& surface, const std::string& path);

}  // namespace vcl
