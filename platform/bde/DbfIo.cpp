/*
 * Wraps POSIX file calls so that reads, writes, truncation and locking resume after a signal, and
 * failures surface as Error with the name given at opening. ReadAt and WriteAt take explicit
 * offsets, so no file position is shared between calls. NewFile is filled through its FileHandle;
 * Publish then syncs the contents, links them to the target name and syncs the directory, in that
 * order, so the name appears only after the contents are on disk.
 */
#include "bde/DbfIo.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "bde/DbfError.h"

namespace dbf {

namespace {
std::string SysText(int err) { return std::strerror(err); }
}  // namespace

FileHandle::FileHandle(const std::string& path, bool writable, const std::string& name) : FName(name) {
  FFd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (FFd < 0) {
    int err = errno;
    throw Error(name, err == ENOENT ? "file does not exist" : "cannot open: " + SysText(err));
  }
  struct stat st;
  // Opening a directory for reading succeeds, so the type is checked here. A destructor does not
  // run when its constructor throws, hence the explicit close.
  if (::fstat(FFd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(FFd);
    FFd = -1;
    throw Error(name, "not a regular file");
  }
}

FileHandle& FileHandle::operator=(FileHandle&& o) noexcept {
  if (this != &o) {
    if (FFd >= 0) ::close(FFd);
    FFd = o.FFd;
    FName = std::move(o.FName);
    // The source gives up its descriptor, or both destructors would close the same number.
    o.FFd = -1;
  }
  return *this;
}

FileHandle::~FileHandle() {
  if (FFd >= 0) ::close(FFd);
}

uint64_t FileHandle::Size() const {
  struct stat st;
  if (::fstat(FFd, &st) != 0) throw Error(FName, "cannot query size: " + SysText(errno));
  return uint64_t(st.st_size);
}

size_t FileHandle::ReadAt(uint64_t offset, void* buf, size_t len) const {
  size_t done = 0;
  while (done < len) {
    ssize_t n = ::pread(FFd, static_cast<char*>(buf) + done, len - done, off_t(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw Error(FName, "read failed: " + SysText(errno));
    }
    // pread returns 0 at the end of the file, so the result is short only there: asking for 32
    // bytes of a 20-byte file gives 20.
    if (n == 0) break;
    done += size_t(n);
  }
  return done;
}

void FileHandle::WriteAt(uint64_t offset, const void* buf, size_t len) {
  size_t done = 0;
  while (done < len) {
    ssize_t n = ::pwrite(FFd, static_cast<const char*>(buf) + done, len - done, off_t(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw Error(FName, "write failed: " + SysText(errno));
    }
    // pwrite may accept fewer bytes than asked; the loop continues behind them.
    done += size_t(n);
  }
}

void FileHandle::Truncate(uint64_t size) {
  while (::ftruncate(FFd, off_t(size)) != 0)
    if (errno != EINTR) throw Error(FName, "cannot truncate: " + SysText(errno));
}

void FileHandle::Sync() {
  if (::fdatasync(FFd) != 0) throw Error(FName, "sync failed: " + SysText(errno));
}

void FileHandle::Lock() {
  while (::flock(FFd, LOCK_EX) != 0)
    if (errno != EINTR) throw Error(FName, "cannot lock: " + SysText(errno));
}

void FileHandle::Unlock() { ::flock(FFd, LOCK_UN); }

// ---- files published whole ---------------------------------------------------------

NewFile::NewFile(const std::filesystem::path& target, const std::string& name) : FTarget(target), FName(name) {
  std::filesystem::path dir = target.parent_path();
  if (dir.empty()) dir = ".";
  FFile.FName = name;
  FFile.FFd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);
  if (FFile.FFd >= 0) return;
  int err = errno;
  // File systems without unnamed files answer one of these; anything else is a real fault.
  if (err != EOPNOTSUPP && err != EISDIR && err != EINVAL) throw Error(name, "cannot create: " + SysText(err));
  // mkostemp fills in the X's in place, so templ holds the real name afterwards. It creates the
  // file for its owner only, and fchmod then widens the mode.
  std::string templ = (dir / ("." + target.filename().string() + ".new-XXXXXX")).string();
  FFile.FFd = ::mkostemp(templ.data(), O_CLOEXEC);
  if (FFile.FFd < 0) throw Error(name, "cannot create: " + SysText(errno));
  FTempPath = templ;
  ::fchmod(FFile.FFd, 0644);
}

NewFile::~NewFile() {
  if (!FPublished && !FTempPath.empty()) ::unlink(FTempPath.c_str());
}

void NewFile::Publish(bool replace) {
  FFile.Sync();
  if (replace) ::unlink(FTarget.c_str());
  int rc;
  if (FTempPath.empty()) {
    // The /proc entry is a symbolic link to the open file; AT_SYMLINK_FOLLOW makes linkat name
    // that file instead of the link.
    std::string self = "/proc/self/fd/" + std::to_string(FFile.FFd);
    rc = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, FTarget.c_str(), AT_SYMLINK_FOLLOW);
  } else {
    rc = ::link(FTempPath.c_str(), FTarget.c_str());  // unlike rename, never replaces a file
  }
  if (rc != 0) {
    int err = errno;
    throw Error(FName, err == EEXIST ? "file already exists" : "cannot create: " + SysText(err));
  }
  FPublished = true;
  if (!FTempPath.empty()) ::unlink(FTempPath.c_str());
  std::filesystem::path dir = FTarget.parent_path();
  if (dir.empty()) dir = ".";
  int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (d >= 0) {
    int synced = ::fsync(d);
    int err = errno;
    ::close(d);
    if (synced != 0) throw Error(FName, "sync failed: " + SysText(err));
  }
}

}  // namespace dbf
