// A file descriptor with the few calls the dBASE files need: positioned reads and writes
// that either complete or throw, syncing and a whole-file advisory lock.
#pragma once
#include <cstdint>
#include <string>

namespace dbf {

class FileHandle {
 public:
  FileHandle() = default;
  // Opens an existing file; throws Error(name, ...) when it is missing or unreadable.
  FileHandle(const std::string& path, bool writable, const std::string& name);
  static FileHandle CreateNew(const std::string& path, const std::string& name);
  FileHandle(FileHandle&& o) noexcept : FFd(o.FFd), FName(std::move(o.FName)) { o.FFd = -1; }
  FileHandle& operator=(FileHandle&& o) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle();

  bool IsOpen() const { return FFd >= 0; }
  uint64_t Size() const;
  // Reads up to len bytes at offset; returns how many were there.
  size_t ReadAt(uint64_t offset, void* buf, size_t len) const;
  void WriteAt(uint64_t offset, const void* buf, size_t len);
  void Sync();
  void Lock();
  void Unlock();

 private:
  int FFd = -1;
  std::string FName;
};

// Holds the exclusive lock of a file for one write sequence.
class FileLock {
 public:
  explicit FileLock(FileHandle& f) : FFile(f) { FFile.Lock(); }
  ~FileLock() { FFile.Unlock(); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  FileHandle& FFile;
};

inline uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t Get32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void Put16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void Put32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); p[3] = uint8_t(v >> 24);
}

}  // namespace dbf
