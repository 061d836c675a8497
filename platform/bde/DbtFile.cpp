/*
 * Reads and writes the blocks of a memo file, in either the dBASE IV or the dBASE III form chosen
 * at construction. Reading turns a block number into a file offset and checks it against the
 * current file size. Writing goes through Begin, one or more Puts and Commit, in that order, with
 * the next free block carried between them in memory. Until Commit the header on disk still holds
 * the old pointer.
 */
#include "bde/DbtFile.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "bde/DbfError.h"
#include "bde/DbfFormat.h"

namespace dbf {

using namespace layout;

namespace {
// Memos above this size are taken for a damaged length field.
constexpr uint64_t kMaxMemo = uint64_t(1) << 30;
}  // namespace

MemoFile::MemoFile(const std::string& path, bool writable, bool dBase4)
    : FFile(path, writable, path), FName(path), FDBase4(dBase4) {
  ReadHeader();
}

// Block 0 is the header itself, so the first free block is 1. Syncing is left to the caller.
void MemoFile::WriteEmpty(FileHandle& f, const std::string& tableStem) {
  std::vector<uint8_t> header(DefaultBlockSize, 0);
  Put32(header.data() + kMemoNextFree, 1);
  std::string stem = tableStem.substr(0, kMemoStemSize);
  for (size_t i = 0; i < stem.size(); ++i) header[kMemoStem + i] = uint8_t(std::toupper(uint8_t(stem[i])));
  header[kMemoZero] = 0;
  Put16(header.data() + kMemoBlockSize, uint16_t(DefaultBlockSize));
  f.WriteAt(0, header.data(), header.size());
}

bool MemoFile::IsEmpty(const std::string& path) {
  try {
    FileHandle f(path, false, path);
    uint8_t h[kMemoHeaderRead];
    // The size must be exactly one block: a file with further blocks may hold memos, whatever its
    // header says.
    return f.Size() == DefaultBlockSize && f.ReadAt(0, h, sizeof h) == sizeof h && Get32(h + kMemoNextFree) == 1 &&
           Get16(h + kMemoBlockSize) == DefaultBlockSize;
  } catch (const Error&) {
    return false;  // unreadable: not one to replace
  }
}

void MemoFile::ReadHeader() {
  uint8_t h[kMemoHeaderRead];
  if (FFile.ReadAt(0, h, sizeof h) < sizeof h) throw Error(FName, "memo file too short for its header");
  FNextFree = Get32(h + kMemoNextFree);
  // The block size field is read only for dBASE IV; dBASE III files, and a stored size of 0, get
  // 512.
  uint32_t bs = FDBase4 ? Get16(h + kMemoBlockSize) : 0;
  if (bs == 0) bs = DefaultBlockSize;
  if (bs < 32) throw Error(FName, "memo block size " + std::to_string(bs) + " is not valid");
  FBlockSize = bs;
  if (FNextFree == 0) throw Error(FName, "memo header has no next free block");
}

std::string MemoFile::Read(uint32_t block) const {
  uint64_t size = FFile.Size();
  // Widened before multiplying, as block 10,000,000 of 512 bytes lies at 5,120,000,000, past 32
  // bits.
  uint64_t offset = uint64_t(block) * FBlockSize;
  if (block == 0 || offset >= size)
    throw Error(FName, "memo pointer " + std::to_string(block) + " lies beyond the end of the file");
  if (FDBase4) {
    uint8_t h[kBlockHeaderSize];
    if (FFile.ReadAt(offset, h, sizeof h) < sizeof h)
      throw Error(FName, "memo block " + std::to_string(block) + " is truncated");
    if (!std::equal(h, h + 4, kBlockMark))
      throw Error(FName, "memo block " + std::to_string(block) + " has no block header");
    uint32_t length = Get32(h + kBlockLength);
    // The stored length includes the block header, so a smaller one would make the subtraction
    // below wrap around. This and the next check come before the buffer is allocated.
    if (length < kBlockHeaderSize || length > kMaxMemo)
      throw Error(FName, "memo block " + std::to_string(block) + " has a bad length");
    if (offset + length > size)
      throw Error(FName, "memo in block " + std::to_string(block) + " runs past the end of the file");
    std::string data(length - kBlockHeaderSize, '\0');
    FFile.ReadAt(offset + kBlockHeaderSize, data.data(), data.size());
    return data;
  }
  // dBASE III: the text runs to the first 0x1A.
  std::string data;
  char buf[4096];
  uint64_t pos = offset;
  for (;;) {
    size_t n = FFile.ReadAt(pos, buf, sizeof buf);
    if (n == 0) throw Error(FName, "memo in block " + std::to_string(block) + " has no end mark");
    auto end = std::find(buf, buf + n, char(kDBase3MemoEnd));
    data.append(buf, end);
    // A mark inside this chunk ends the memo, and the mark is not part of the data; otherwise the
    // whole chunk was kept and reading goes on behind it.
    if (end != buf + n) return data;
    if (data.size() > kMaxMemo) throw Error(FName, "memo in block " + std::to_string(block) + " has no end mark");
    pos += n;
  }
}

void MemoFile::Begin() {
  ReadHeader();
  // New data goes past the end of the file as well as past the header's pointer: a damaged
  // or foreign header may point into blocks in use, and a block we write is then never
  // one a record refers to. Blocks a killed write left past the pointer stay unused.
  uint64_t end = (FFile.Size() + FBlockSize - 1) / FBlockSize;
  if (end > 0xFFFFFFFFull) throw ValueError(FName, "memo file is full");
  // The size was rounded up to whole blocks: 1300 bytes at 512 give block 3, offset 1536, even if
  // the header says 2.
  FNextFree = std::max<uint32_t>({FNextFree, uint32_t(end), 1});
  FDirty = false;
}

uint32_t MemoFile::Put(std::string_view data) {
  // Read would end such a memo at its first 0x1A, so it is refused before anything is written.
  if (!FDBase4 && data.find('\x1A') != std::string_view::npos)
    throw ValueError(FName, "this dBASE III memo file cannot hold data containing 0x1A");
  std::vector<uint8_t> out;
  if (FDBase4) {
    if (data.size() > kMaxMemo) throw ValueError(FName, "memo too large");
    out.resize(kBlockHeaderSize);
    std::copy(std::begin(kBlockMark), std::end(kBlockMark), out.begin());
    // Counts header and data but not the two end marks, matching what Read subtracts.
    Put32(out.data() + kBlockLength, uint32_t(data.size() + kBlockHeaderSize));
    out.insert(out.end(), data.begin(), data.end());
    // Readers that take the length for the data length stop at this mark.
    out.push_back(kDBase4MemoEnd);
    out.push_back(kDBase4MemoEnd);
  } else {
    out.assign(data.begin(), data.end());
    out.push_back(kDBase3MemoEnd);
    out.push_back(kDBase3MemoEnd);
  }
  size_t blocks = (out.size() + FBlockSize - 1) / FBlockSize;
  // Padding to whole blocks keeps the next memo on a block boundary: 600 bytes at 512 take 2
  // blocks, so a memo at block 3 moves the next free one to 5.
  out.resize(blocks * FBlockSize, 0);
  uint32_t first = FNextFree;
  if (uint64_t(first) + blocks > 0xFFFFFFFFull) throw ValueError(FName, "memo file is full");
  FFile.WriteAt(uint64_t(first) * FBlockSize, out.data(), out.size());
  FNextFree = first + uint32_t(blocks);
  FDirty = true;
  return first;
}

// The first sync puts the blocks on disk before the pointer that counts them; the second does the
// same for the pointer. Without a Put since Begin there is nothing to do.
void MemoFile::Commit() {
  if (!FDirty) return;
  FFile.Sync();
  uint8_t p[4];
  Put32(p, FNextFree);
  FFile.WriteAt(kMemoNextFree, p, 4);
  FFile.Sync();
  FDirty = false;
}

}  // namespace dbf
