// Modules and their named resources.
#include "vcl/Resources.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>

// A module is identified by the address it is loaded at. Null, or an address outside every loaded
// object, gives 0.
HMODULE ModuleOfAddress(const void* Address) {
  Dl_info info{};
  if (!Address || dladdr(Address, &info) == 0) return 0;
  return reinterpret_cast<HMODULE>(info.dli_fbase);
}

namespace {
// Callback for dl_iterate_phdr that stores the program's base address through Data, or 0 when it
// has no loaded segment.
int FirstModule(struct dl_phdr_info* Info, size_t, void* Data) {
  // The first object the loader reports is the program; its lowest loaded segment is the
  // base dladdr reports for addresses inside it.
  std::uintptr_t lowest = UINTPTR_MAX;
  // Segment addresses are relative to dlpi_addr. A program linked at a fixed address has dlpi_addr
  // 0 and, say, a lowest segment at 0x400000, giving 0x400000; a relocatable one with its lowest
  // segment at 0 gives dlpi_addr itself.
  for (int i = 0; i < Info->dlpi_phnum; ++i)
    if (Info->dlpi_phdr[i].p_type == PT_LOAD)
      lowest = std::min<std::uintptr_t>(lowest, Info->dlpi_addr + Info->dlpi_phdr[i].p_vaddr);
  *static_cast<std::uintptr_t*>(Data) = lowest == UINTPTR_MAX ? 0 : lowest;
  // A non-zero result ends the iteration, so the libraries after the program are not visited.
  return 1;
}
}  // namespace

HMODULE MainInstance() {
  // Worked out once, on the first call. Passing the base through ModuleOfAddress gives the same
  // handle that addresses inside the program give; the raw base serves only when dladdr does not
  // know it.
  static const HMODULE main = [] {
    std::uintptr_t base = 0;
    dl_iterate_phdr(&FirstModule, &base);
    HMODULE m = ModuleOfAddress(reinterpret_cast<const void*>(base));
    return m ? m : static_cast<HMODULE>(base);
  }();
  return main;
}

HMODULE FindClassHInstance(TClass AClass) { return AClass ? AClass->Module() : 0; }

// Gives the file name as the dynamic loader recorded it, or an empty string for 0 or an unknown
// module.
String GetModuleName(HMODULE Module) {
  Dl_info info{};
  if (!Module || dladdr(reinterpret_cast<const void*>(Module), &info) == 0 || !info.dli_fname) return String();
  return info.dli_fname;
}

namespace {
// A resource is identified by module, type and name together; the entry holds its own copy of the
// bytes.
struct TResourceEntry {
  HMODULE Module;
  TResourceType Type;
  String Name;
  std::vector<std::uint8_t> Data;
};
struct TVersionEntry {
  HMODULE Module;
  TModuleVersionInfo Info;
};
// Created on first use, so registration objects built during static initialisation find it in
// whatever order they run. It is not destroyed, so their destructors can still unregister at exit.
std::vector<TResourceEntry>& ResourceTable() {
  static auto* table = new std::vector<TResourceEntry>;  // lives as long as the process
  return *table;
}
std::vector<TVersionEntry>& VersionTable() {
  static auto* table = new std::vector<TVersionEntry>;
  return *table;
}
// Names match without regard to case. The pointer holds only until the table is next added to or
// erased from.
TResourceEntry* Find(HMODULE Module, TResourceType Type, std::string_view Name) {
  for (TResourceEntry& e : ResourceTable())
    if (e.Module == Module && e.Type == Type && SameText(e.Name, Name)) return &e;
  return nullptr;
}
}  // namespace

void RegisterResource(HMODULE Module, TResourceType Type, std::string_view Name,
                      std::span<const std::uint8_t> Data) {
  // Registering the same key again replaces the data in place, so a key has at most one entry.
  if (TResourceEntry* e = Find(Module, Type, Name)) {
    e->Data.assign(Data.begin(), Data.end());
    return;
  }
  ResourceTable().push_back(
      TResourceEntry{Module, Type, String(Name), std::vector<std::uint8_t>(Data.begin(), Data.end())});
}

void UnregisterResource(HMODULE Module, TResourceType Type, std::string_view Name) {
  auto& t = ResourceTable();
  t.erase(std::remove_if(t.begin(), t.end(),
                         [&](const TResourceEntry& e) {
                           return e.Module == Module && e.Type == Type && SameText(e.Name, Name);
                         }),
          t.end());
}

// Copies the bytes out, so the result outlives the registration. Data is left untouched when
// nothing is found.
bool FindResourceData(HMODULE Module, TResourceType Type, std::string_view Name, std::vector<std::uint8_t>& Data) {
  const TResourceEntry* e = Find(Module, Type, Name);
  if (!e) return false;
  Data = e->Data;
  return true;
}

std::vector<std::uint8_t> LoadResourceData(HMODULE Module, TResourceType Type, std::string_view Name) {
  std::vector<std::uint8_t> data;
  if (!FindResourceData(Module, Type, Name, data)) throw EResNotFound("Resource " + String(Name) + " not found");
  return data;
}

// The string's length is the size of the data; no terminating zero is expected or removed.
String LoadResourceString(HMODULE Module, std::string_view Name) {
  std::vector<std::uint8_t> data = LoadResourceData(Module, rtString, Name);
  return String(data.begin(), data.end());
}

// The first matching key wins. A missing key and an empty value look the same to the caller.
String TModuleVersionInfo::Value(std::string_view Key) const {
  for (const auto& [k, v] : Strings)
    if (SameText(k, Key)) return v;
  return String();
}

// A module has one version record; a later registration replaces it whole.
void RegisterVersionInfo(HMODULE Module, const TModuleVersionInfo& Info) {
  for (TVersionEntry& e : VersionTable())
    if (e.Module == Module) {
      e.Info = Info;
      return;
    }
  VersionTable().push_back(TVersionEntry{Module, Info});
}

void UnregisterVersionInfo(HMODULE Module) {
  auto& t = VersionTable();
  t.erase(std::remove_if(t.begin(), t.end(), [&](const TVersionEntry& e) { return e.Module == Module; }), t.end());
}

bool GetModuleVersionInfo(HMODULE Module, TModuleVersionInfo& Info) {
  for (const TVersionEntry& e : VersionTable())
    if (e.Module == Module) {
      Info = e.Info;
      return true;
    }
  return false;
}

// The module is found from the address of this object, so the object must be a static one inside
// the library or program that owns the resource. On the heap or the stack, no module would be
// found and the resource would be filed under 0.
TResourceRegistration::TResourceRegistration(TResourceType Type, std::string_view Name,
                                             std::span<const std::uint8_t> Data)
    : FModule(ModuleOfAddress(this)), FType(Type), FName(Name) {
  RegisterResource(FModule, FType, FName, Data);
}

TResourceRegistration::~TResourceRegistration() { UnregisterResource(FModule, FType, FName); }

TStringResource::TStringResource(std::string_view Name, std::string_view Value)
    : FModule(ModuleOfAddress(this)), FName(Name) {
  // Only the characters are stored, without a terminating zero, as LoadResourceString expects.
  RegisterResource(
      FModule, rtString, FName,
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(Value.data()), Value.size()));
}

TStringResource::~TStringResource() { UnregisterResource(FModule, rtString, FName); }

TVersionResource::TVersionResource(std::array<Word, 4> FileVersion, std::array<Word, 4> ProductVersion,
                                   std::initializer_list<std::pair<const char*, const char*>> Strings,
                                   Word Language, Word CodePage)
    : FModule(ModuleOfAddress(this)) {
  TModuleVersionInfo info;
  info.FileVersion = FileVersion;
  info.ProductVersion = ProductVersion;
  info.Language = Language;
  info.CodePage = CodePage;
  // The keys and values are copied, so the list need not outlive the constructor.
  for (const auto& [k, v] : Strings) info.Strings.emplace_back(k, v);
  RegisterVersionInfo(FModule, info);
}

TVersionResource::~TVersionResource() { UnregisterVersionInfo(FModule); }
