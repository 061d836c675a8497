// Packages: a real shared library loaded with LoadPackage registers a class on a palette
// page; its resources are found through its module; unloading runs its finalisation and
// takes its classes away.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "vcl/Packages.h"
#include "vcl/Resources.h"

namespace {
// The order of calls made by the package, filled through VclTestPackageTrace. It is shared by the
// whole run, so a test clears it before the step it wants to observe.
std::vector<String> PackageTrace;
}

// C linkage gives the function an unmangled name, and default visibility keeps it exportable, so
// that a library loaded at run time can refer to it.
extern "C" __attribute__((visibility("default"))) void VclTestPackageTrace(const char* What) {
  PackageTrace.push_back(What);
}

namespace {

const unsigned char HostData[] = {1, 2, 3};
// A static object, so its constructor registers the bytes before the tests run. The last test
// finds them as "hostdata", in other case.
const TResourceRegistration HostResource(rtRCData, "HOSTDATA", HostData);

TEST(Packages, LoadRegistersOnThePaletteAndUnloadTakesItAway) {
  PackageTrace.clear();
  EXPECT_EQ(GetClass("TPackageWidget"), nullptr);
  HMODULE module = LoadPackage(VCL_TEST_PACKAGE);
  ASSERT_NE(module, 0u);
  // The package's initialisation has to come before it registers its classes.
  EXPECT_EQ(PackageTrace, (std::vector<String>{"initialization", "register"}));
  EXPECT_EQ(GetPackageDescription(module), "TEST WIDGETS");
  const TPackageInfoTable* info = GetPackageInfo(module);
  ASSERT_NE(info, nullptr);
  ASSERT_EQ(info->UnitCount, 1);
  EXPECT_STREQ(info->Units[0].Name, "PackageWidgets");
  ASSERT_EQ(info->RequiresCount, 1);
  EXPECT_STREQ(info->Requires[0], "vcl50");

  // The page is asked for in lower case here and listed as "Samples" below, so the lookup ignores
  // case.
  std::vector<TComponentClass> samples = GetPaletteClasses("samples");
  ASSERT_EQ(samples.size(), 1u);
  EXPECT_EQ(samples[0]->ClassName(), "TPackageWidget");
  std::vector<String> pages = GetPalettePages();
  EXPECT_NE(std::find(pages.begin(), pages.end(), "Samples"), pages.end());
  TComponentClass cls = GetClass("TPackageWidget");
  EXPECT_EQ(TClass(cls), TClass(samples[0]));
  EXPECT_EQ(FindClassHInstance(cls), module);

  {
    // The designer creates it through its virtual constructor.
    TComponent owner(nullptr);
    // The owner frees the component at the end of this block, while the package is still loaded.
    // An instance that outlived UnloadPackage would be destroyed by code that is gone.
    TComponent* made = cls.Create(&owner);
    EXPECT_EQ(made->Tag(), 42);
    EXPECT_EQ(GetOrdProp(made, "Level"), 3);
    EXPECT_EQ(made->Owner(), &owner);
  }

  std::vector<std::uint8_t> glyph;
  ASSERT_TRUE(FindResourceData(module, rtBitmap, "TPackageWidget", glyph));
  // The glyph is compared byte for byte with the bitmap file, so the resource must hold the file's
  // header as well, starting with 'B'.
  std::ifstream file(VCL_TEST_GLYPH, std::ios::binary);
  std::vector<std::uint8_t> expected((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(glyph, expected);
  ASSERT_GE(glyph.size(), 2u);
  EXPECT_EQ(glyph[0], 'B');
  std::vector<std::uint8_t> paletteGlyph;
  ASSERT_TRUE(GetComponentGlyph(cls, paletteGlyph));
  EXPECT_EQ(paletteGlyph, expected);
  // A class without a glyph of its own gets false.
  EXPECT_FALSE(GetComponentGlyph(TComponent::StaticClass(), paletteGlyph));
  EXPECT_EQ(LoadResourceString(module, "DESCRIPTION"), "TEST WIDGETS");
  TModuleVersionInfo version;
  ASSERT_TRUE(GetModuleVersionInfo(module, version));
  EXPECT_EQ(version.FileVersion, (std::array<Word, 4>{1, 0, 0, 0}));
  EXPECT_EQ(version.Language, 0x0409);
  EXPECT_EQ(version.CodePage, 1252);
  EXPECT_EQ(version.Value("ProductName"), "Rowscope");
  EXPECT_THROW(LoadResourceData(module, rtBitmap, "TNOSUCH"), EResNotFound);

  PackageTrace.clear();
  // From here on cls and samples refer to a class that was taken away and must not be used. The
  // old handle serves only to show that lookups fail and that a second unload raises.
  UnloadPackage(module);
  EXPECT_EQ(PackageTrace, (std::vector<String>{"finalization"}));
  EXPECT_TRUE(GetPaletteClasses("Samples").empty());
  EXPECT_EQ(GetClass("TPackageWidget"), nullptr);
  EXPECT_FALSE(FindResourceData(module, rtBitmap, "TPACKAGEWIDGET", glyph));
  EXPECT_FALSE(GetModuleVersionInfo(module, version));
  EXPECT_THROW(UnloadPackage(module), EPackageError);

  // And again: a package can come back.
  module = LoadPackage(VCL_TEST_PACKAGE);
  EXPECT_EQ(GetPaletteClasses("Samples").size(), 1u);
  UnloadPackage(module);
}

TEST(Packages, WhatIsNoPackageIsRefused) {
  try {
    LoadPackage("/nonexistent/nothing.so");
    FAIL();
  } catch (const EPackageError& e) {
    // rfind with position 0 tests for a prefix. Text may follow it, which the test leaves open.
    EXPECT_EQ(e.Message().rfind("Can't load package /nonexistent/nothing.so.", 0), 0u) << e.Message();
  }
  try {
    // This is a real shared library, so the refusal must come from its lack of package data and
    // not from a missing file.
    LoadPackage("libm.so.6");
    FAIL();
  } catch (const EPackageError& e) {
    EXPECT_NE(e.Message().find("no package"), String::npos);
  }
}

TEST(Resources, TheProgramsOwnResourcesAreFoundThroughItsModule) {
  std::vector<std::uint8_t> data;
  ASSERT_TRUE(FindResourceData(MainInstance(), rtRCData, "hostdata", data));
  EXPECT_EQ(data, (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(ModuleOfAddress(&HostData), MainInstance());
  // TComponent belongs to another module than the test program, so the lookup must go by the
  // class's own module and not simply return the main one.
  EXPECT_NE(FindClassHInstance(TComponent::StaticClass()), MainInstance());
}

}  // namespace
