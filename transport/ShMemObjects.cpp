// The named shared-memory block and the named event of a connection.
#include "transport/FFLLProtShMem.h"

#include "transport/ShMemSystem.h"
#include "win/Windows.h"

#include <exception>
#include <string>

#include <sys/uio.h>
#include <unistd.h>

namespace {

// Reads the first word of a view without risking the process: a view whose backing a
// faulty partner cut short reports a fault here instead of raising a signal.
bool ProbeRead(const void* Address) {
  std::uint32_t Word = 0;
  iovec Local{&Word, sizeof(Word)};
  iovec Remote{const_cast<void*>(Address), sizeof(Word)};
  ssize_t Got = process_vm_readv(getpid(), &Local, 1, &Remote, 1, 0);
  if (Got == static_cast<ssize_t>(sizeof(Word))) return true;
  if (Got < 0 && errno == EFAULT) return false;
  // Without the probe (refused by the kernel's policy) a plain read is the only test left.
  volatile const std::uint32_t* P = static_cast<const std::uint32_t*>(Address);
  (void)*P;
  return true;
}

} // namespace

TSharedMem::TSharedMem(std::string_view Name, int Size, bool CreateNew) {
  FHandle = 0;
  FMemory = nullptr;
  FErrorText.clear();
  const std::string ZName(Name);
  try {
    if (CreateNew) {
      FHandle = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, static_cast<DWORD>(Size),
                                   ZName.c_str());
      if (FHandle != 0 && !ShMemAdmitOrRefuse(FHandle, FLastError, FErrorText)) {
        CloseHandle(FHandle);
        FHandle = 0;
        return;
      }
    } else {
      FHandle = OpenFileMappingA(FILE_MAP_WRITE, FALSE, ZName.c_str());
    }
    if (FHandle == 0) {
      ShMemRecordLastError(FLastError, FErrorText);
      return;
    }
    FMemory = MapViewOfFile(FHandle, FILE_MAP_WRITE, 0, 0, static_cast<SIZE_T>(Size));
    if (FMemory == nullptr) {
      ShMemRecordLastError(FLastError, FErrorText);
      CloseHandle(FHandle);
      FHandle = 0;
    }
  } catch (const std::exception& E) {
    FLastError = -1;
    FErrorText = E.what();
    if (FMemory != nullptr) UnmapViewOfFile(FMemory);
    FMemory = nullptr;
    if (FHandle != 0) CloseHandle(FHandle);
    FHandle = 0;
  }
}

TSharedMem::~TSharedMem() {
  try {
    if (FMemory != nullptr) UnmapViewOfFile(FMemory);
  } catch (...) {
  }
  FMemory = nullptr;
  try {
    if (FHandle != 0) CloseHandle(FHandle);
  } catch (...) {
  }
  FHandle = 0;
}

bool TSharedMem::IsValid() const { return FHandle != 0 && FMemory != nullptr && ProbeRead(FMemory); }

TEvent::TEvent(std::string_view Name, bool OpenExisting) {
  const std::string ZName(Name);
  if (OpenExisting) {
    FHandle = OpenEventA(EVENT_ALL_ACCESS, FALSE, ZName.c_str());
  } else {
    FHandle = CreateEventA(nullptr, FALSE, TRUE, ZName.c_str());
    if (FHandle != 0 && !ShMemAdmitOrRefuse(FHandle, FLastError, FErrorText)) {
      CloseHandle(FHandle);
      FHandle = 0;
      return;
    }
  }
  if (FHandle == 0) ShMemRecordLastError(FLastError, FErrorText);
}

TEvent::~TEvent() {
  if (FHandle != 0) CloseHandle(FHandle);
  FHandle = 0;
}

void TEvent::Signal() {
  if (FHandle != 0) SetEvent(FHandle);
}
