// Files a designer may be handed instead of a good package: each is refused with a clear
// error naming the file and the reason, nothing of it stays registered, and the process goes
// on to load the real package.
#include <elf.h>
#include <gtest/gtest.h>
#include <link.h>

#include <cstring>
#include <functional>

#include "PackageSupport.h"
#include "support/TempDir.h"
#include "vcl/Resources.h"

namespace {

std::string Package() { return ReadBytes(XELROWSCLIB); }

// The package with a field of its ELF header changed.
template <class F>
std::string PackageWithHeader(F Change) {
  std::string bytes = Package();
  ElfW(Ehdr) h;
  std::memcpy(&h, bytes.data(), sizeof h);
  Change(h);
  std::memcpy(bytes.data(), &h, sizeof h);
  return bytes;
}

struct TFaultCase {
  const char* Name;
  std::function<std::string(const TTempDir&)> Path;  // the file to load
  const char* Reason;                                // what the message says after the name
};

std::string Written(const TTempDir& Dir, const std::string& Bytes) {
  const std::filesystem::path p = Dir / "package.so";
  WriteBytes(p, Bytes);
  return p.string();
}

const TFaultCase FaultCases[] = {
    {"missing file", [](const TTempDir& d) { return (d / "nothing.so").string(); }, "The file does not exist"},
    {"empty file", [](const TTempDir& d) { return Written(d, ""); }, "The file is no shared library"},
    {"form resource", [](const TTempDir& d) { return Written(d, "object Form1: TForm\nend\n"); },
     "The file is no shared library"},
    {"directory", [](const TTempDir& d) { return d.Path().string(); }, "The file is no shared library"},
    {"cut in its header", [](const TTempDir& d) { return Written(d, Package().substr(0, 40)); },
     "The file is damaged: it ends inside its header"},
    {"cut in half",
     [](const TTempDir& d) {
       const std::string p = Package();
       return Written(d, p.substr(0, p.size() / 2));
     },
     "The file is damaged"},
    {"program headers out of reach",
     [](const TTempDir& d) { return Written(d, PackageWithHeader([](ElfW(Ehdr) & h) { h.e_phoff = 1u << 30; })); },
     "The file is damaged: its program headers lie outside it"},
    {"another machine",
     [](const TTempDir& d) {
       return Written(
           d, PackageWithHeader([](ElfW(Ehdr) & h) { h.e_machine = h.e_machine == EM_ARM ? EM_386 : EM_ARM; }));
     },
     "The file is a shared library for another machine"},
    {"foreign shared library",
     [](const TTempDir&) { return std::string(GetModuleName(FindClassHInstance(TComponent::StaticClass()))); },
     "The module is no package: it lacks the package entry points GetPackageInfoTable, Initialize, Finalize"},
    {"Register raises", [](const TTempDir&) { return std::string(FAULTY_PACKAGE); },
     "Register of unit FaultyWidgets raised: The widget's licence has run out"},
};

TEST(PackageFaults, AreRefusedWithTheirReasonAndLeaveNothingBehind) {
  for (const TFaultCase& c : FaultCases) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    const std::string path = c.Path(dir);
    try {
      LoadPackage(path);
      ADD_FAILURE() << "loaded";
    } catch (const EPackageError& e) {
      const String head = "Can't load package " + path + ".\n";
      EXPECT_EQ(e.Message().substr(0, head.size()), head) << e.Message();
      EXPECT_NE(e.Message().find(c.Reason, head.size()), String::npos) << e.Message();
    }
    EXPECT_TRUE(GetPalette().empty());
    EXPECT_TRUE(GetInitializedUnits().empty());
    EXPECT_EQ(GetClass("TFaultyWidget"), nullptr);
    EXPECT_FALSE(IsMapped(FAULTY_PACKAGE));
  }
  // The process goes on, and the real package still loads.
  TPackageScope pkg(XELROWSCLIB);
  EXPECT_EQ(GetPaletteClasses("Datensteuerung").size(), 1u);
}

}  // namespace
