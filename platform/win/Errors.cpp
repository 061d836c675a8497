// Last-error codes and their system texts.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "win/Internal.h"

namespace {

// One value per thread, so a failure in one thread does not overwrite the code another is about to
// read.
thread_local DWORD tLastError = 0;

struct TErrorText {
  DWORD Code;
  const char* Text;
};

constexpr TErrorText kTexts[] = {
    {ERROR_SUCCESS, "The operation completed successfully."},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
    {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file."},
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_INVALID_HANDLE, "The handle is invalid."},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough storage is available to process this command."},
    {ERROR_GEN_FAILURE, "A device attached to the system is not functioning."},
    {ERROR_NOT_SUPPORTED, "The request is not supported."},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
    {ERROR_DISK_FULL, "There is not enough space on the disk."},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small."},
    {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect."},
    {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
    {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long."},
    {ERROR_INVALID_ADDRESS, "Attempt to access invalid address."},
    {ERROR_MAPPED_ALIGNMENT, "The base address or the file offset specified does not have the proper alignment."},
    {ERROR_MESSAGE_SYNC_ONLY, "The message can be used only with synchronous operations."},
    {ERROR_INVALID_FLAGS, "Invalid flags."},
    {ERROR_NONE_MAPPED, "No mapping between account names and security IDs was done."},
    {ERROR_INVALID_ACL, "The access control list (ACL) structure is invalid."},
    {ERROR_INVALID_SID, "The security ID structure is invalid."},
    {ERROR_INVALID_SECURITY_DESCR, "The security descriptor structure is invalid."},
    {ERROR_ALLOTTED_SPACE_EXCEEDED, "No more memory is available for security information updates."},
    {ERROR_INVALID_WINDOW_HANDLE, "Invalid window handle."},
    {ERROR_TLW_WITH_WSCHILD, "Cannot create a top-level child window."},
    {ERROR_CANNOT_FIND_WND_CLASS, "Cannot find window class."},
    {ERROR_WINDOW_OF_OTHER_THREAD, "Invalid window; it belongs to other thread."},
    {ERROR_CLASS_ALREADY_EXISTS, "Class already exists."},
    {ERROR_CLASS_DOES_NOT_EXIST, "Class does not exist."},
    {ERROR_CLASS_HAS_WINDOWS, "Class still has open windows."},
    {ERROR_INVALID_INDEX, "Invalid index."},
    {ERROR_INVALID_THREAD_ID, "Invalid thread identifier."},
    {ERROR_TIMEOUT, "This operation returned because the timeout period expired."},
    {ERROR_NOT_ENOUGH_QUOTA, "Not enough quota is available to process this command."},
};

// Returns null for a code without an entry, which FormatMessageA reports as a missing message.
// Texts carry no line end; FormatMessageA adds it.
const char* TextOf(DWORD code) {
  for (const auto& t : kTexts)
    if (t.Code == code) return t.Text;
  return nullptr;
}

}  // namespace

namespace win::detail {

void SetError(DWORD code) { tLastError = code; }

// Several errno values share one code, so the mapping cannot be reversed. The codes returned here
// all have a text in kTexts; a new one needs an entry there to be formatted.
DWORD ErrnoToError(int e) {
  // clang-format off
  switch (e) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: case ENOTDIR: return ERROR_FILE_NOT_FOUND;
    case EACCES: case EPERM: case EROFS: return ERROR_ACCESS_DENIED;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOSPC: case EDQUOT: return ERROR_DISK_FULL;
    case EMFILE: case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EOPNOTSUPP: return ERROR_NOT_SUPPORTED;
    case ETIMEDOUT: return ERROR_TIMEOUT;
    // Unlisted errno values become a general failure, so an error is not mistaken for success.
    default: return ERROR_GEN_FAILURE;
  }
  // clang-format on
}

// Must directly follow the failed call, because a library call in between may change errno. The
// code is returned as well as stored.
DWORD SetErrnoError() {
  DWORD c = ErrnoToError(errno);
  SetError(c);
  return c;
}

}  // namespace win::detail

DWORD GetLastError() { return tLastError; }
void SetLastError(DWORD dwErrCode) { tLastError = dwErrCode; }

// Returns the length without the terminator, or 0 with the last error set. Access denied has 17
// characters; with the line end the result is 19, and a caller's buffer needs 20 bytes. If both
// source flags are given, the system text wins.
DWORD FormatMessageA(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD /*dwLanguageId*/, LPSTR lpBuffer,
                     DWORD nSize, void* /*Arguments*/) {
  std::string text;
  if (dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) {
    const char* t = TextOf(dwMessageId);
    if (!t) {
      SetLastError(ERROR_MR_MID_NOT_FOUND);
      return 0;
    }
    text = t;
    text += "\r\n";
  } else if (dwFlags & FORMAT_MESSAGE_FROM_STRING) {
    if (!lpSource) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    // Inserts are not expanded: callers of this layer only format fixed texts.
    text = static_cast<const char*>(lpSource);
  } else {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Needed in both modes: with the allocate flag, lpBuffer is the address of a pointer that
  // receives the new block.
  if (!lpBuffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    // The caller owns this block and releases it with LocalFree, which pairs with malloc here.
    // nSize is not consulted in this mode.
    char* p = static_cast<char*>(std::malloc(text.size() + 1));
    if (!p) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    std::memcpy(p, text.c_str(), text.size() + 1);
    *reinterpret_cast<char**>(lpBuffer) = p;
  } else {
    // The extra byte is for the terminator. A buffer that is too small is left unwritten rather
    // than given a truncated text.
    if (nSize < text.size() + 1) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    std::memcpy(lpBuffer, text.c_str(), text.size() + 1);
  }
  // Success clears the thread's last error, so a caller that still needs the old code must save it
  // before formatting.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(text.size());
}

// Takes blocks from malloc, such as those FormatMessageA allocates. Null is accepted, since free
// ignores it, and the null result means success.
HLOCAL LocalFree(HLOCAL hMem) {
  std::free(hMem);
  return nullptr;
}
