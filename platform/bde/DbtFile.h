// The memo file (.dbt) beside a table: memo texts and binary blobs in fixed-size blocks.
// dBASE IV blocks start with FF FF 08 00 and the length of header plus data, so any byte
// can be stored; dBASE III memos end at 0x1A and are read for older tables only.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "bde/DbfIo.h"

namespace dbf {

class MemoFile {
public:
  static constexpr uint32_t DefaultBlockSize = 512;

  MemoFile() = default;
  MemoFile(const std::string& path, bool writable, bool dBase4);
  // Writes an empty memo file into f: only the header block.
  static void WriteEmpty(FileHandle& f, const std::string& tableStem);
  // Whether the file at path is a memo file as WriteEmpty leaves it, holding no memo.
  static bool IsEmpty(const std::string& path);

  bool IsOpen() const { return FFile.IsOpen(); }
  const std::string& Name() const { return FName; }
  // The data stored from block `block` on; throws Error for a pointer or block that does
  // not fit the file.
  std::string Read(uint32_t block) const;

  // A write sequence: Begin re-reads the header (another process may have added blocks),
  // Put writes data into fresh blocks past the end of the file and returns the first one,
  // Commit syncs the blocks and only then moves the header's next-free pointer past them.
  // A process killed before Commit leaves unused blocks behind, never a broken memo.
  void Begin();
  uint32_t Put(std::string_view data);
  void Commit();

private:
  void ReadHeader();

  FileHandle FFile;
  std::string FName;
  bool FDBase4 = true;
  uint32_t FBlockSize = DefaultBlockSize;
  uint32_t FNextFree = 1;
  bool FDirty = false;
};

}  // namespace dbf
