// Loading and unloading packages; the component palette.
#include "vcl/Packages.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <exception>
#include <optional>

#include "vcl/PackageFile.h"
#include "vcl/RegistryInternal.h"
#include "vcl/Resources.h"

namespace {
// One entry per module, holding a single loader reference. Info comes from the package's own entry
// point, so it must not be used once the module is closed.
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

// The units initialised so far: which package, which of its units.
struct TInitializedUnit {
  // Packages are told apart by the address of their table, not by name.
  const TPackageInfoTable* Package;
  int Unit;
};
std::vector<TInitializedUnit>& InitializedUnits() {
  static auto* list = new std::vector<TInitializedUnit>;
  return *list;
}
// Created on first use and never destroyed, so TRuntimePackage objects with static lifetime can
// register before this file's own statics exist and sign off while the process ends.
std::vector<const char*>& RuntimePackages() {
  static auto* list = new std::vector<const char*>;
  return *list;
}

// What a package file is refused for before the dynamic loader sees it; "" when it may try.
String PackageFileFault(const String& Name) {
  if (Name.find('/') == String::npos) return "";  // a name the dynamic loader searches for
  struct stat st {};
  if (stat(Name.c_str(), &st) != 0) return "The file does not exist";
  if (!S_ISREG(st.st_mode)) return "The file is no shared library";
  return vcl_internal::SharedLibraryFault(Name);
}

// The message of whatever a package's code raised.
String CurrentExceptionText() {
  // Rethrows the exception being handled to sort it by type, so this may only be called from
  // inside a catch block; elsewhere the bare throw ends the process.
  try {
    throw;
  } catch (const Exception& e) {
    return e.Message();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "an exception of unknown type";
  }
}

// Strips directory, ".so" and "lib": "/opt/x/libgrids.so" gives "grids". Without a slash, npos + 1
// wraps to 0 and the whole name is kept. The length tests keep a bare ".so" or "lib" from becoming
// empty.
String BaseName(std::string_view Path) {
  std::string_view s = Path.substr(Path.find_last_of('/') + 1);
  if (s.size() > 3 && s.substr(s.size() - 3) == ".so") s.remove_suffix(3);
  if (s.size() > 3 && s.substr(0, 3) == "lib") s.remove_prefix(3);
  return String(s);
}
}  // namespace

// Units already on the list are skipped, so a second call runs nothing twice.
void InitializePackageUnits(const TPackageInfoTable& Package) {
  auto& done = InitializedUnits();
  for (int i = 0; i < Package.UnitCount; ++i) {
    if (std::any_of(done.begin(), done.end(),
                    [&](const TInitializedUnit& u) { return u.Package == &Package && u.Unit == i; }))
      continue;
    if (Package.Units[i].Initialization) Package.Units[i].Initialization();
    // Recorded only after the initialisation has returned: a unit that raised is not finalised
    // later, while the ones before it are.
    done.push_back(TInitializedUnit{&Package, i});
  }
}

// Walks the shared list backwards, so this package's units end in the reverse of the order they
// started in; entries of other packages stay.
void FinalizePackageUnits(const TPackageInfoTable& Package) {
  auto& done = InitializedUnits();
  std::exception_ptr first;
  for (std::size_t k = done.size(); k-- > 0;) {
    if (done[k].Package != &Package) continue;
    const int unit = done[k].Unit;
    // Taken off the list before its code runs, so a finalisation that raises is not tried again.
    done.erase(done.begin() + static_cast<std::ptrdiff_t>(k));
    try {
      if (Package.Units[unit].Finalization) Package.Units[unit].Finalization();
    } catch (...) {
      // Later units are still finalised after a failure; only the first exception reaches the
      // caller.
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

std::vector<String> GetInitializedUnits() {
  std::vector<String> names;
  for (const TInitializedUnit& u : InitializedUnits()) names.push_back(u.Package->Units[u.Unit].Name);
  return names;
}

// The pointer itself is stored, and FindRuntimePackage uses its address to find the module. The
// name must therefore be a string that lives in the registering module, such as a literal.
TRuntimePackage::TRuntimePackage(const char* Name) : FName(Name) { RuntimePackages().push_back(Name); }

TRuntimePackage::~TRuntimePackage() {
  auto& list = RuntimePackages();
  list.erase(std::remove(list.begin(), list.end(), FName), list.end());
}

// The base library is the run-time package the others require as "vcl50".
static const TRuntimePackage VclPackage("vcl50");

// Run-time packages are searched before loaded ones, and a loaded package is matched by its bare
// file name. Returns 0 if neither list knows the name.
HMODULE FindRuntimePackage(std::string_view Name) {
  for (const char* p : RuntimePackages())
    if (SameText(p, Name)) return ModuleOfAddress(p);
  for (const TLoadedPackage& p : Loaded())
    if (SameText(BaseName(p.Name), Name)) return p.Module;
  return 0;
}

namespace vcl_internal {
void PaletteForgetClass(TClass AClass) {
  auto& p = Palette();
  p.erase(std::remove_if(p.begin(), p.end(), [&](const TPaletteEntry& e) { return TClass(e.Class) == AClass; }),
          p.end());
}
}  // namespace vcl_internal

HMODULE LoadPackage(const String& Name) {
  if (String fault = PackageFileFault(Name); !fault.empty()) LoadError(Name, fault);
  // RTLD_NOW makes unresolved functions fail here instead of at their first call; RTLD_LOCAL keeps
  // the package's symbols from serving libraries loaded later.
  void* handle = dlopen(Name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* err = dlerror();
    LoadError(Name, err ? err : "The module could not be opened");
  }
  using TInfoProc = const TPackageInfoTable* (*)();
  using TProc = void (*)();
  auto infoProc = reinterpret_cast<TInfoProc>(dlsym(handle, "GetPackageInfoTable"));
  auto init = reinterpret_cast<TProc>(dlsym(handle, "Initialize"));
  auto fin = reinterpret_cast<TProc>(dlsym(handle, "Finalize"));
  if (!infoProc || !init || !fin) {
    String missing;
    for (auto [proc, entry] : {std::pair<bool, const char*>{infoProc != nullptr, "GetPackageInfoTable"},
                               {init != nullptr, "Initialize"},
                               {fin != nullptr, "Finalize"}})
      if (!proc) missing += (missing.empty() ? "" : ", ") + String(entry);
    dlclose(handle);
    LoadError(Name, "The module is no package: it lacks the package entry points " + missing);
  }
  const TPackageInfoTable* info = infoProc();
  if (!info) {
    dlclose(handle);
    LoadError(Name, "The module is no package: it has no package information");
  }
  // The module is identified by where its entry point lies, so the same library reached under two
  // paths is still recognised as loaded.
  HMODULE module = ModuleOfAddress(reinterpret_cast<const void*>(infoProc));
  for (const TLoadedPackage& p : Loaded()) {
    if (p.Module == module) {  // loaded before: dlopen only counted one more reference
      dlclose(handle);
      return module;
    }
    // Two packages must not contain the same unit, apart from the SysInit unit. This is checked
    // before any of the package's units are initialised or registered.
    for (int i = 0; i < info->UnitCount; ++i)
      for (int k = 0; k < p.Info->UnitCount; ++k)
        if (!SameText(info->Units[i].Name, SysInitUnit.Name) &&
            SameText(info->Units[i].Name, p.Info->Units[k].Name)) {
          // Copied before dlclose, because the name's characters may lie in the module being
          // closed.
          String unit = info->Units[i].Name;
          dlclose(handle);
          LoadError(Name, "It contains unit " + unit + ", which is also contained in package " + p.Name);
        }
  }
  // Entered before the package's code runs, so that UnloadPackage can find it and undo a failed
  // start.
  Loaded().push_back(TLoadedPackage{module, handle, Name, info});
  // What the package raised is taken apart before the package goes: the exception object's
  // code may live in the package.
  String stage = "The initialisation of the package", reason;
  try {
    init();
    for (int i = 0; i < info->UnitCount; ++i)
      if (info->Units[i].Register) {
        // Kept up to date so that the error names the unit whose Register raised.
        stage = "Register of unit " + String(info->Units[i].Name);
        info->Units[i].Register();
      }
  } catch (...) {
    reason = stage + " raised: " + CurrentExceptionText();
  }
  // The unload waits until the catch block has ended, because only then has the exception object
  // been released, with the package's code still mapped.
  if (!reason.empty()) {
    try {
      UnloadPackage(module);
    } catch (const EPackageError&) {
      // What the finalisation raised adds nothing to the reason the load failed for.
    }
    LoadError(Name, reason);
  }
  return module;
}

void UnloadPackage(HMODULE Module) {
  auto& list = Loaded();
  auto it = std::find_if(list.begin(), list.end(), [&](const TLoadedPackage& p) { return p.Module == Module; });
  if (it == list.end()) throw EPackageError("Module is no loaded package");
  // Copied because the erase destroys the list entry, while the handle and name are needed to the
  // end.
  TLoadedPackage pkg = *it;
  list.erase(it);
  using TProc = void (*)();
  std::optional<String> raised;  // only the text: the exception object's code may go with the package
  try {
    if (auto fin = reinterpret_cast<TProc>(dlsym(pkg.Handle, "Finalize"))) fin();
  } catch (...) {
    raised = CurrentExceptionText();
  }
  // Has to come before dlclose: the palette is filtered by asking each class for its module, and
  // the class data of this package goes with it.
  UnRegisterModuleClasses(Module);
  // Releases the one reference LoadPackage kept; repeated loads gave theirs back at once.
  dlclose(pkg.Handle);
  // Reported last, so the package is gone even when its finalisation failed.
  if (raised) throw EPackageError("The finalisation of package " + pkg.Name + " raised: " + *raised);
}

const TPackageInfoTable* GetPackageInfo(HMODULE Module) {
  for (const TLoadedPackage& p : Loaded())
    if (p.Module == Module) return p.Info;
  return nullptr;
}

// An unknown module and a package without a description both give an empty string.
String GetPackageDescription(HMODULE Module) {
  const TPackageInfoTable* info = GetPackageInfo(Module);
  return info && info->Description ? String(info->Description) : String();
}

void RegisterComponents(const String& Page, std::initializer_list<TComponentClass> Classes) {
  for (TComponentClass c : Classes) {
    if (!c) continue;
    RegisterClass(c);
    auto& p = Palette();
    auto same =
        std::find_if(p.begin(), p.end(), [&](const TPaletteEntry& e) { return TClass(e.Class) == TClass(c); });
    // A class appears on the palette once: registering it again moves it to the new page, at the
    // end of the list.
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

// Pages come in the order they were first used, ignoring case: "Data", "Extra", "data" gives
// "Data" and "Extra".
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

// The glyph is a bitmap resource in the class's own module, named after the class in upper case:
// TMyButton looks for "TMYBUTTON".
bool GetComponentGlyph(TComponentClass AClass, std::vector<std::uint8_t>& Bitmap) {
  if (!AClass) return false;
  return FindResourceData(FindClassHInstance(AClass), rtBitmap, UpperCase(AClass->ClassName()), Bitmap);
}
