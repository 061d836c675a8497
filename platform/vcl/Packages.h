// Component packages and the component palette.
//
// A package is a shared library that describes itself with DEFINE_PACKAGE:
//
//   static const TPackageUnit Units[] = {        // in dependency order
//     SysInitUnit,                                // the framework's start-up unit for libraries
//     {"XelRowsc", nullptr, nullptr, &XelRowsc::Register},  // name, init, finalisation, Register
//     {"xelrowsclib", nullptr, nullptr, nullptr},           // the package's own unit
//   };
//   DEFINE_PACKAGE(Units, "XEL-ROWSCOPE", pfRunDesign)
//   (or DEFINE_PACKAGE_REQUIRES(Units, Requires, "XEL-ROWSCOPE", pfRunDesign) with
//    static const char* const Requires[] = {"vcl50", "Vcldb50"};)
//
// LoadPackage checks the file, opens it (its classes register themselves while it loads),
// runs the initialisation of its units in order through its `Initialize` entry, then every
// unit's Register, which calls RegisterComponents. The units of the required packages were
// initialised before, when the dynamic loader brought those libraries in. UnloadPackage runs
// `Finalize` (finalisations in reverse order), drops its classes from the palette and closes
// it. Each unit is initialised once however often `Initialize` is called, and finalised only
// after it was initialised.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "vcl/Classes.h"

struct TPackageUnit {
  const char* Name;
  void (*Initialization)();
  void (*Finalization)();
  void (*Register)();
};

enum TPackageFlags : Cardinal {
  pfRunDesign = 0,  // usable in a form designer and at run time
  pfDesignOnly = 0x2,
  pfRunOnly = 0x1,
};

struct TPackageInfoTable {
  Cardinal Flags;
  const char* Description;
  const TPackageUnit* Units;
  int UnitCount;
  const char* const* Requires = nullptr;  // run-time packages it was built against
  int RequiresCount = 0;
};

#define DEFINE_PACKAGE(UnitArray, DescriptionText, PackageFlags) \
  DEFINE_PACKAGE_INFO(UnitArray, DescriptionText, PackageFlags, nullptr, 0)
// The same with the names of the required run-time packages (an array of const char*).
#define DEFINE_PACKAGE_REQUIRES(UnitArray, RequiresArray, DescriptionText, PackageFlags) \
  DEFINE_PACKAGE_INFO(UnitArray, DescriptionText, PackageFlags, RequiresArray,           \
                      static_cast<int>(sizeof(RequiresArray) / sizeof(RequiresArray[0])))
#define DEFINE_PACKAGE_INFO(UnitArray, DescriptionText, PackageFlags, RequiresPtr, RequiresN)               \
  static const TPackageInfoTable PackageInfoTable_ = {                                                      \
      PackageFlags, DescriptionText, UnitArray, static_cast<int>(sizeof(UnitArray) / sizeof(UnitArray[0])), \
      RequiresPtr,  RequiresN};                                                                             \
  extern "C" __attribute__((visibility("default"))) const TPackageInfoTable* GetPackageInfoTable() {        \
    return &PackageInfoTable_;                                                                              \
  }                                                                                                         \
  extern "C" __attribute__((visibility("default"))) void Initialize() {                                     \
    InitializePackageUnits(PackageInfoTable_);                                                              \
  }                                                                                                         \
  extern "C" __attribute__((visibility("default"))) void Finalize() { FinalizePackageUnits(PackageInfoTable_); }

// The framework's start-up unit for libraries; every package contains it, first.
inline constexpr TPackageUnit SysInitUnit{"SysInit", nullptr, nullptr, nullptr};

// What a package's entry points call: initialisations of the units not yet initialised, in
// order; finalisations of the initialised ones in reverse order (all of them run even when
// one raises; the first exception is raised again afterwards).
void InitializePackageUnits(const TPackageInfoTable& Package);
void FinalizePackageUnits(const TPackageInfoTable& Package);
// Units of packages whose initialisation has run and whose finalisation has not, in the
// order they were initialised.
std::vector<String> GetInitializedUnits();

// The framework's own libraries are run-time packages that component packages require by
// name; each library names itself with one of these.
class TRuntimePackage {
public:
  explicit TRuntimePackage(const char* Name);
  ~TRuntimePackage();
  TRuntimePackage(const TRuntimePackage&) = delete;
  TRuntimePackage& operator=(const TRuntimePackage&) = delete;

private:
  const char* FName;
};
// The module of a framework run-time package or of a loaded package of that name (its file
// name without directory, "lib" and ".so"); 0 when there is none.
HMODULE FindRuntimePackage(std::string_view Name);

// Loads the package (a path, or a file name the dynamic loader finds); EPackageError
// "Can't load package <name>.\n<reason>" when the file does not exist, is no shared library
// of this machine, is damaged (cut short), lacks the package entry points, holds a unit that
// an already loaded package holds, or when an initialisation or a Register raises (then the
// package is unloaded again). Loading a loaded package again returns its module.
HMODULE LoadPackage(const String& Name);
// Finalises, unregisters and closes the package; EPackageError when Module is no loaded package
// or when its finalisation raised (it is unloaded all the same).
void UnloadPackage(HMODULE Module);
const TPackageInfoTable* GetPackageInfo(HMODULE Module);  // nullptr when not loaded by us
String GetPackageDescription(HMODULE Module);

// The palette: pages in order of first registration, classes in order of registration.
void RegisterComponents(const String& Page, std::initializer_list<TComponentClass> Classes);
void UnRegisterModuleClasses(HMODULE Module);  // classes of Module leave palette and registry
struct TPaletteEntry {
  String Page;
  TComponentClass Class;
};
std::vector<TPaletteEntry> GetPalette();
std::vector<String> GetPalettePages();
std::vector<TComponentClass> GetPaletteClasses(std::string_view Page);  // case-insensitive
// The palette glyph of a class: the bitmap resource named after the class in capitals in the
// module that defines the class (BMP file bytes); false when it has none.
bool GetComponentGlyph(TComponentClass AClass, std::vector<std::uint8_t>& Bitmap);
