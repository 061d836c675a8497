// The input of the dBASE fuzz targets: four bytes (little-endian) give the length of the
// table part, the rest is the memo file. Both are written into the fuzz directory as t.dbf
// and t.dbt; false for an input too short to hold the length.
#pragma once
#include <cstddef>
#include <cstdint>
#include <fstream>

#include "FuzzDir.h"

struct TTableInput {
  std::filesystem::path Table = FuzzDir() / "t.dbf";
  std::filesystem::path Memo = FuzzDir() / "t.dbt";

  bool Write(const uint8_t* data, size_t size) const {
    if (size < 4) return false;
    size_t split = size_t(data[0]) | size_t(data[1]) << 8 | size_t(data[2]) << 16 | size_t(data[3]) << 24;
    data += 4;
    size -= 4;
    if (split > size) split = size;
    WriteFile(Table, data, split);
    WriteFile(Memo, data + split, size - split);
    return true;
  }

  static void WriteFile(const std::filesystem::path& p, const uint8_t* data, size_t size) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
};
