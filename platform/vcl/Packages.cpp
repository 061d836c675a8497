// Loading and unloading packages; the component palette.
#include "vcl/Packages.h"

#include <dlfcn.h>

#include <algorithm>

#include "vcl/RegistryInternal.h"
#include "vcl/Resources.h"

namespace {
struct TLoadedPackage {
  HMODULE Module;
  void* Handle;
  String Name;
  const TPackageInfoTable* Info;
};
std::vector<TLoadedPackage>& Loaded() {
  static auto* list = new std::vector<TLoadedPackage>;  // lives as long as the process
  return *list;
}
std::vector<TPaletteEntry>& Palette() {
  static auto* list = new std::vector<TPaletteEntry>;
  return *list;
}
[[noreturn]] void LoadError(const String& Name, const String& Reason) {
  throw EPackageError("Can't load package " + Name + ".\n" + Reason);
}
}  // namespace

namespace vcl_internal {
void PaletteForgetClass(TClass AClass) {
  auto& p = Palette();
  p.erase(std::remove_if(p.begin(), p.end(),
                         [&](const TPaletteEntry& e) { return TClass(e.Class) == AClass; }),
          p.end());
}
}  // namespace vcl_internal

HMODULE LoadPackage(const String& Name) {
  void* handle = dlopen(Name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* err = dlerror();
    LoadError(Name, err ? err : "The module could not be opened");
  }
  using TInfoProc = const TPackageInfoTable* (*)();
  using TProc = void (*)();
  auto infoProc = reinterpret_cast<TInfoProc>(dlsym(handle, "GetPackageInfoTable"));
  const TPackageInfoTable* info = infoProc ? infoProc() : nullptr;
  if (!info) {
    dlclose(handle);
    LoadError(Name, "The module is no package");
  }
  HMODULE module = ModuleOfAddress(reinterpret_cast<const void*>(infoProc));
  for (const TLoadedPackage& p : Loaded()) {
    if (p.Module == module) {  // loaded before: dlopen only counted one more reference
      dlclose(handle);
      return module;
    }
    for (int i = 0; i < info->UnitCount; ++i)
      for (int k = 0; k < p.Info->UnitCount; ++k)
        if (SameText(info->Units[i].Name, p.Info->Units[k].Name)) {
          String unit = info->Units[i].Name;
          dlclose(handle);
          LoadError(Name, "It contains unit " + unit + ", which is also contained in package " + p.Name);
        }
  }
  Loaded().push_back(TLoadedPackage{module, handle, Name, info});
  try {
    if (auto init = reinterpret_cast<TProc>(dlsym(handle, "Initialize"))) init();
    for (int i = 0; i < info->UnitCount; ++i)
      if (info->Units[i].Register) info->Units[i].Register();
  } catch (...) {
    UnloadPackage(module);
    throw;
  }
  return module;
}

void UnloadPackage(HMODULE Module) {
  auto& list = Loaded();
  auto it = std::find_if(list.begin(), list.end(), [&](const TLoadedPackage& p) { return p.Module == Module; });
  if (it == list.end()) throw EPackageError("Module is no loaded package");
  TLoadedPackage pkg = *it;
  list.erase(it);
  using TProc = void (*)();
  if (auto fin = reinterpret_cast<TProc>(dlsym(pkg.Handle, "Finalize"))) fin();
  UnRegisterModuleClasses(Module);
  dlclose(pkg.Handle);
}

const TPackageInfoTable* GetPackageInfo(HMODULE Module) {
  for (const TLoadedPackage& p : Loaded())
    if (p.Module == Module) return p.Info;
  return nullptr;
}

String GetPackageDescription(HMODULE Module) {
  const TPackageInfoTable* info = GetPackageInfo(Module);
  return info && info->Description ? String(info->Description) : String();
}

void RegisterComponents(const String& Page, std::initializer_list<TComponentClass> Classes) {
  for (TComponentClass c : Classes) {
    if (!c) continue;
    RegisterClass(c);
    auto& p = Palette();
    auto same = std::find_if(p.begin(), p.end(), [&](const TPaletteEntry& e) { return TClass(e.Class) == TClass(c); });
    if (same != p.end()) p.erase(same);
    p.push_back(TPaletteEntry{Page, c});
  }
}

void UnRegisterModuleClasses(HMODULE Module) {
  auto& p = Palette();
  p.erase(std::remove_if(p.begin(), p.end(), [&](const TPaletteEntry& e) { return e.Class->Module() == Module; }),
          p.end());
  vcl_internal::RegistryForgetModule(Module);
}

std::vector<TPaletteEntry> GetPalette() { return Palette(); }

std::vector<String> GetPalettePages() {
  std::vector<String> pages;
  for (const TPaletteEntry& e : Palette())
    if (std::none_of(pages.begin(), pages.end(), [&](const String& s) { return SameText(s, e.Page); }))
      pages.push_back(e.Page);
  return pages;
}

std::vector<TComponentClass> GetPaletteClasses(std::string_view Page) {
  std::vector<TComponentClass> classes;
  for (const TPaletteEntry& e : Palette())
    if (SameText(e.Page, Page)) classes.push_back(e.Class);
  return classes;
}

bool GetComponentGlyph(TComponentClass AClass, std::vector<std::uint8_t>& Bitmap) {
  if (!AClass) return false;
  return FindResourceData(FindClassHInstance(AClass), rtBitmap, UpperCase(AClass->ClassName()), Bitmap);
}
