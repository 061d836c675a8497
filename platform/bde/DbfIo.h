// A file descriptor with the few calls the dBASE files need: positioned reads and writes
// that either complete or throw, syncing and a whole-file advisory lock.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

namespace dbf {

class FileHandle {
public:
  friend class NewFile;
  FileHandle() = default;
  // Opens an existing file; throws Error(name, ...) when it is missing or unreadable.
  FileHandle(const std::string& path, bool writable, const std::string& name);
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
  void Truncate(uint64_t size);
  void Sync();
  void Lock();
  void Unlock();

private:
  int FFd = -1;
  std::string FName;
};

// A file built where nobody sees it and given its name only once it is complete, so that a
// process killed while building it leaves nothing behind: an unnamed file in the target's
// directory where the file system has them, else a hidden temporary name that is removed
// unless the file was published.
class NewFile {
public:
  // name: the file the errors name (the one being created).
  NewFile(const std::filesystem::path& target, const std::string& name);
  ~NewFile();
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  FileHandle& File() { return FFile; }
  // Syncs the file and gives it the target's name. Error "file already exists" when the
  // target exists, unless `replace` allows taking its place. The directory is synced too,
  // so the name is on disk when Publish returns.
  void Publish(bool replace = false);

private:
  std::filesystem::path FTarget;
  std::string FName;
  std::filesystem::path FTempPath;  // empty for an unnamed file
  FileHandle FFile;
  bool FPublished = false;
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
inline void Put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void Put32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

}  // namespace dbf
