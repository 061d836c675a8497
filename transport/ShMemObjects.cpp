// The named shared-memory block and the named event of a connection.
#include <cstdint>
#include <exception>
#include <string>

#include "transport/FFLLProtShMem.h"
#include "transport/ShMemGuard.h"
#include "transport/ShMemSystem.h"
#include "win/Windows.h"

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
      return;
    }
    FGuard = ShMemGuardView(FMemory, static_cast<std::size_t>(Size));
  } catch (const std::exception& E) {
    FLastError = -1;
    FErrorText = E.what();
    ShMemUnguardView(FGuard);
    FGuard = -1;
    if (FMemory != nullptr) UnmapViewOfFile(FMemory);
    FMemory = nullptr;
    if (FHandle != 0) CloseHandle(FHandle);
    FHandle = 0;
  }
}

TSharedMem::~TSharedMem() {
  ShMemUnguardView(FGuard);
  FGuard = -1;
  try {
    if (FMemory != nullptr) UnmapViewOfFile(FMemory);
  } catch (...) {
    // A destructor must not throw; the view goes with the process at the latest.
  }
  FMemory = nullptr;
  try {
    if (FHandle != 0) CloseHandle(FHandle);
  } catch (...) {
    // As above: the handle is given up either way.
  }
  FHandle = 0;
}

bool TSharedMem::IsValid() const {
  if (FHandle == 0 || FMemory == nullptr) return false;
  // A first page cut off the block faults here, and the guard marks the view severed.
  (void)*static_cast<volatile const std::uint32_t*>(FMemory);
  return !ShMemViewSevered(FGuard);
}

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
