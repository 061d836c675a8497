// What the package tests share: the package loaded for the length of a scope, and whether a
// library's code is still mapped into the process.
#pragma once
#include <dlfcn.h>

#include "vcl/Packages.h"

class TPackageScope {
public:
  explicit TPackageScope(const char* Path) : FModule(LoadPackage(Path)) {}
  ~TPackageScope() {
    if (FModule) UnloadPackage(FModule);
  }
  TPackageScope(const TPackageScope&) = delete;
  TPackageScope& operator=(const TPackageScope&) = delete;
  HMODULE Module() const { return FModule; }
  void Unload() {
    UnloadPackage(FModule);
    FModule = 0;
  }

private:
  HMODULE FModule;
};

inline bool IsMapped(const char* Path) {
  void* h = dlopen(Path, RTLD_NOW | RTLD_NOLOAD);
  if (h) dlclose(h);
  return h != nullptr;
}
