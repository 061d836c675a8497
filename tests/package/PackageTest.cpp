// The built xelrowsclib in a host that does not contain the unit, loaded as a form designer
// loads it: its initialisation, what Register puts on the palette, its resources, a control
// made through the palette's class reference, and unloading.
#include <gtest/gtest.h>

#include <memory>

#include "PackageSupport.h"
#include "db/DB.h"
#include "support/PngRead.h"
#include "support/TempDir.h"
#include "vcl/Forms.h"
#include "vcl/Graphics.h"
#include "vcl/ListBox.h"
#include "vcl/Resources.h"
#include "vcl/Streaming.h"
#include "vcl/gfx/BmpCodec.h"
#include "vcl/gfx/PngWriter.h"

namespace {

const std::vector<String> PackageUnits{"SysInit", "XelRowsc", "xelrowsclib"};

TEST(XelrowsclibLoad, InitialisesEachUnitOnceInDependencyOrder) {
  ASSERT_TRUE(GetInitializedUnits().empty());
  TPackageScope pkg(XELROWSCLIB);
  EXPECT_EQ(GetInitializedUnits(), PackageUnits);

  // A designer that loads it again, or calls its entry point again, initialises nothing twice.
  EXPECT_EQ(LoadPackage(XELROWSCLIB), pkg.Module());
  void* handle = dlopen(XELROWSCLIB, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(handle, nullptr);
  auto initialize = reinterpret_cast<void (*)()>(dlsym(handle, "Initialize"));
  ASSERT_NE(initialize, nullptr);
  initialize();
  dlclose(handle);
  EXPECT_EQ(GetInitializedUnits(), PackageUnits);

  const TPackageInfoTable* info = GetPackageInfo(pkg.Module());
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->Flags & (pfDesignOnly | pfRunOnly), 0u) << "neither design-only nor run-only";
  std::vector<String> contained;
  for (int i = 0; i < info->UnitCount; ++i) contained.push_back(info->Units[i].Name);
  EXPECT_EQ(contained, PackageUnits);
  ASSERT_EQ(info->RequiresCount, 2);
  // The required packages are the framework libraries the unit's base classes come from.
  EXPECT_STREQ(info->Requires[0], "vcl50");
  EXPECT_STREQ(info->Requires[1], "Vcldb50");
  EXPECT_EQ(FindRuntimePackage(info->Requires[0]), FindClassHInstance(TCustomListBox::StaticClass()));
  EXPECT_EQ(FindRuntimePackage(info->Requires[1]), FindClassHInstance(TDataLink::StaticClass()));
}

TEST(XelrowsclibPalette, RegisterPutsExactlyTheInspectorOnDatensteuerung) {
  ASSERT_TRUE(GetPalette().empty());
  TPackageScope pkg(XELROWSCLIB);
  const std::vector<TPaletteEntry> palette = GetPalette();
  ASSERT_EQ(palette.size(), 1u);
  EXPECT_EQ(palette[0].Page, "Datensteuerung");
  EXPECT_EQ(palette[0].Class->ClassName(), "TXelRowscope");
  EXPECT_EQ(FindClassHInstance(palette[0].Class), pkg.Module());

  // The class is exported under its own name, so a designer may also reach it by symbol.
  void* handle = dlopen(XELROWSCLIB, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(handle, nullptr);
  auto staticClass = reinterpret_cast<TClass (*)()>(dlsym(handle, "_ZN12TXelRowscope11StaticClassEv"));
  ASSERT_NE(staticClass, nullptr);
  EXPECT_EQ(staticClass(), TClass(palette[0].Class));
  EXPECT_NE(dlsym(handle, "_ZN8XelRowsc8RegisterEv"), nullptr);
  EXPECT_NE(dlsym(handle, "_ZTV12TXelRowscope"), nullptr);
  dlclose(handle);

  std::vector<std::uint8_t> bmp;
  ASSERT_TRUE(GetComponentGlyph(palette[0].Class, bmp));
  const vcl::BmpImage glyph = vcl::DecodeBmp(bmp);
  EXPECT_EQ(glyph.pixels.Width(), 24);
  EXPECT_EQ(glyph.pixels.Height(), 24);
  EXPECT_EQ(glyph.bitCount, 4);
  EXPECT_EQ(glyph.palette.size(), 16u);
  // More than a blank: the picture uses several of its colours.
  std::vector<vcl::Pixel> used;
  for (vcl::Pixel p : glyph.pixels.Pixels())
    if (std::find(used.begin(), used.end(), p) == used.end()) used.push_back(p);
  EXPECT_GE(used.size(), 4u);

  TTempDir dir;
  const std::string png = (dir / "TXELROWSCOPE.png").string();
  vcl::WritePng(glyph.pixels, png);
  EXPECT_EQ(ReadPngFile(png), glyph.pixels);
}

// The main icon: one 32 x 32 image of 16 colours.
void ExpectIcon(const std::vector<std::uint8_t>& ico) {
  ASSERT_GE(ico.size(), 22u + 40u);
  auto word = [&](std::size_t at) { return ico[at] | ico[at + 1] << 8; };
  auto dword = [&](std::size_t at) { return static_cast<std::uint32_t>(word(at) | word(at + 2) << 16); };
  EXPECT_EQ(word(2), 1) << "an icon";
  ASSERT_EQ(word(4), 1) << "one image";
  EXPECT_EQ(ico[6], 32);
  EXPECT_EQ(ico[7], 32);
  EXPECT_EQ(ico[8], 16);
  const std::uint32_t size = dword(14), at = dword(18);
  ASSERT_LE(std::uint64_t{at} + size, ico.size());
  EXPECT_EQ(dword(at + 4), 32u) << "width";
  EXPECT_EQ(dword(at + 8), 64u) << "height of image and mask";
  EXPECT_EQ(word(at + 14), 4) << "bits per pixel";
  // header, 16 colours, 32 rows of 16 bytes, 32 mask rows of 4 bytes
  EXPECT_EQ(size, 40u + 16 * 4 + 32 * 16 + 32 * 4);
}

TEST(XelrowsclibResources, DescriptionIconAndVersion) {
  TPackageScope pkg(XELROWSCLIB);
  EXPECT_EQ(GetPackageDescription(pkg.Module()), "XEL-ROWSCOPE");
  EXPECT_EQ(LoadResourceString(pkg.Module(), "DESCRIPTION"), "XEL-ROWSCOPE");
  ExpectIcon(LoadResourceData(pkg.Module(), rtIcon, "MAINICON"));

  TModuleVersionInfo version;
  ASSERT_TRUE(GetModuleVersionInfo(pkg.Module(), version));
  EXPECT_EQ(version.FileVersion, (std::array<Word, 4>{1, 0, 0, 0}));
  EXPECT_EQ(version.ProductVersion, (std::array<Word, 4>{1, 0, 0, 0}));
  EXPECT_EQ(version.Language, 0x0409);
  EXPECT_EQ(version.CodePage, 1252);
  for (const char* key : {"FileDescription", "InternalName", "ProductName"})
    EXPECT_EQ(version.Value(key), "Rowscope") << key;
  for (const char* key : {"CompanyName", "LegalCopyright"}) EXPECT_NE(version.Value(key), "") << key;
}

TEST(XelrowsclibDesign, ControlMadeThroughThePaletteStreamsToAFormAndBack) {
  TPackageScope pkg(XELROWSCLIB);
  const std::vector<TComponentClass> classes = GetPaletteClasses("Datensteuerung");
  ASSERT_EQ(classes.size(), 1u);
  String text;
  {
    TForm form(nullptr);
    form.SetName("Form1");
    form.SetDesigning(true);  // as a form designer makes its components
    TComponent* made = classes[0].Create(&form);
    ASSERT_EQ(made->ClassType(), TClass(classes[0]));
    EXPECT_EQ(made->Owner(), &form);
    made->SetName("XelRowscope1");
    As<TControl>(made)->SetParent(&form);
    // As a designer's object inspector sets them: through the type information.
    SetOrdProp(made, "AutoCalcSep", false);
    SetOrdProp(made, "EditColor", clYellow);
    SetOrdProp(made, "LabelAlignment", 2);  // taCenter
    SetOrdProp(made, "Showhiddenfields", true);
    SetOrdProp(made, "Width", 241);
    SetOrdProp(GetObjectProp(made, "HighLightAttr"), "Color", clAqua);
    text = WriteComponentResText(&form);
  }
  SCOPED_TRACE(text);
  EXPECT_NE(text.find("  object XelRowscope1: TXelRowscope\n"), String::npos);

  std::unique_ptr<TComponent> back(ReadComponentResText(text));
  TComponent* rows = back->FindComponent("XelRowscope1");
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(rows->ClassType(), TClass(classes[0]));
  EXPECT_EQ(As<TControl>(rows)->Parent(), back.get());
  EXPECT_EQ(GetOrdProp(rows, "AutoCalcSep"), 0);
  EXPECT_EQ(GetOrdProp(rows, "EditColor"), clYellow);
  EXPECT_EQ(GetOrdProp(rows, "LabelAlignment"), 2);
  EXPECT_EQ(GetOrdProp(rows, "Showhiddenfields"), 1);
  EXPECT_EQ(GetOrdProp(rows, "Width"), 241);
  EXPECT_EQ(GetOrdProp(GetObjectProp(rows, "HighLightAttr"), "Color"), clAqua);
  // Every other published value came back too.
  EXPECT_EQ(WriteComponentResText(back.get()), text);
}

TEST(XelrowsclibUnload, RunsTheFinalisationAndTakesTheClassAway) {
  TPackageScope pkg(XELROWSCLIB);
  const HMODULE module = pkg.Module();
  String text;
  {
    TForm form(nullptr);
    form.SetName("Form1");
    TComponent* made = GetPaletteClasses("Datensteuerung").at(0).Create(&form);
    made->SetName("XelRowscope1");
    As<TControl>(made)->SetParent(&form);
    text = WriteComponentResText(&form);
  }
  pkg.Unload();
  EXPECT_TRUE(GetInitializedUnits().empty());
  EXPECT_TRUE(GetPalette().empty());
  EXPECT_TRUE(GetPalettePages().empty());
  EXPECT_EQ(GetClass("TXelRowscope"), nullptr);
  EXPECT_FALSE(IsMapped(XELROWSCLIB)) << "the package's code is still in the process";
  std::vector<std::uint8_t> data;
  EXPECT_FALSE(FindResourceData(module, rtBitmap, "TXELROWSCOPE", data));
  // A form that holds the control now gives a clear error instead of using unloaded code.
  try {
    std::unique_ptr<TComponent>(ReadComponentResText(text));
    ADD_FAILURE() << "read a class that is gone";
  } catch (const EReadError& e) {
    EXPECT_NE(e.Message().find("Class TXelRowscope not found"), String::npos) << e.Message();
  }

  // And the designer may load it again.
  TPackageScope again(XELROWSCLIB);
  EXPECT_EQ(GetInitializedUnits(), PackageUnits);
  ASSERT_EQ(GetPaletteClasses("Datensteuerung").size(), 1u);
  std::unique_ptr<TComponent> back(ReadComponentResText(text));
  EXPECT_NE(back->FindComponent("XelRowscope1"), nullptr);
}

}  // namespace
