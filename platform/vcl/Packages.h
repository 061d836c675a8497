// Component packages and the component palette.
//
// A package is a shared library that describes itself with DEFINE_PACKAGE:
//
//   static const TPackageUnit Units[] = {
//     {"XelRowsc", nullptr, nullptr, &Register},   // name, initialisation, finalisation, Register
//   };
//   DEFINE_PACKAGE(Units, "XEL-ROWSCOPE", pfRunDesign)
//   (or DEFINE_PACKAGE_REQUIRES(Units, Requires, "XEL-ROWSCOPE", pfRunDesign) with
//    static const char* const Requires[] = {"vcl50", "Vcldb50"};)
//
// LoadPackage opens it (its classes register themselves while it loads), runs the
// initialisation of its units in order through its `Initialize` entry, then every unit's
// Register, which calls RegisterComponents. UnloadPackage runs `Finalize` (finalisations in
// reverse order), drops its classes from the palette and closes it.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "vcl/Classes.h"

struct TPackageUnit {
  const char* Name;
  void (*Initialization)();
  void (*Finalization)();
  void (*Register)();
};

enum TPackageFlags : Cardinal {
  pfRunDesign = 0,        // usable in a form designer and at run time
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

#define DEFINE_PACKAGE(UnitArray, DescriptionText, PackageFlags)                          \
  DEFINE_PACKAGE_INFO(UnitArray, DescriptionText, PackageFlags, nullptr, 0)
// The same with the names of the required run-time packages (an array of const char*).
#define DEFINE_PACKAGE_REQUIRES(UnitArray, RequiresArray, DescriptionText, PackageFlags)     \
  DEFINE_PACKAGE_INFO(UnitArray, DescriptionText, PackageFlags, RequiresArray,             \
                      static_cast<int>(sizeof(RequiresArray) / sizeof(RequiresArray[0])))
#define DEFINE_PACKAGE_INFO(UnitArray, DescriptionText, PackageFlags, RequiresPtr, RequiresN) \
  static const TPackageInfoTable PackageInfoTable_ = {                                    \
      PackageFlags, DescriptionText, UnitArray,                                           \
      static_cast<int>(sizeof(UnitArray) / sizeof(UnitArray[0])), RequiresPtr, RequiresN}; \
  extern "C" __attribute__((visibility("default"))) const TPackageInfoTable*              \
  GetPackageInfoTable() {                                                                 \
    return &PackageInfoTable_;                                                            \
  }                                                                                       \
  extern "C" __attribute__((visibility("default"))) void Initialize() {                   \
    for (int i = 0; i < PackageInfoTable_.UnitCount; ++i)                                 \
      if (UnitArray[i].Initialization) UnitArray[i].Initialization();                     \
  }                                                                                       \
  extern "C" __attribute__((visibility("default"))) void Finalize() {                     \
    for (int i = PackageInfoTable_.UnitCount - 1; i >= 0; --i)                            \
      if (UnitArray[i].Finalization) UnitArray[i].Finalization();                         \
  }

// Loads the package (a path, or a file name the dynamic loader finds); EPackageError
// "Can't load package <name>.\n<reason>" when it cannot be opened, is no package, or holds a
// unit that an already loaded package holds.
HMODULE LoadPackage(const String& Name);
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
