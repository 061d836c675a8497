// loadpackage: loads a component package the way a form designer does (load, initialise,
// Register, read the palette) and shows what it holds: description, version information,
// required packages, contained units, the palette pages and classes it added. Each class's
// glyph goes to <dir>/<CLASS>.png; one instance of each class is created on a form through its
// class reference and the form is written to <dir>/Form1.dfm as a text form resource. Then the
// package is unloaded.
//
//   loadpackage <package> [<dir>]      (dir: where the files go, default the current one)
//
// Exit status 0, or 1 with one line on standard error saying why (missing file, no package,
// missing entry points, Register raised, output not writable); 2 for a wrong command line.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "vcl/Forms.h"
#include "vcl/Packages.h"
#include "vcl/Resources.h"
#include "vcl/Streaming.h"
#include "vcl/gfx/BmpCodec.h"
#include "vcl/gfx/PngWriter.h"

namespace {

String OneLine(String Text) {
  for (char& c : Text)
    if (c == '\n' || c == '\r') c = ' ';
  return Text;
}

String Dotted(const std::array<Word, 4>& V) {
  return std::to_string(V[0]) + "." + std::to_string(V[1]) + "." + std::to_string(V[2]) + "." +
         std::to_string(V[3]);
}

String FlagsText(Cardinal Flags) {
  if (Flags & pfDesignOnly) return "design time only";
  if (Flags & pfRunOnly) return "run time only";
  return "design time and run time";
}

// Width, height and colours of the first image of an icon resource.
String IconText(const std::vector<std::uint8_t>& Ico) {
  if (Ico.size() < 22 || Ico[2] != 1 || Ico[4] == 0) return "damaged";
  const int w = Ico[6] ? Ico[6] : 256, h = Ico[7] ? Ico[7] : 256;
  const int bits = Ico[12] | Ico[13] << 8;
  return std::to_string(w) + " x " + std::to_string(h) + ", " +
         (Ico[8] ? std::to_string(Ico[8]) : std::to_string(1 << bits)) + " colours";
}

// The package stays loaded only as long as this lives.
struct TLoadedModule {
  HMODULE Module;
  ~TLoadedModule() {
    try {
      UnloadPackage(Module);
    } catch (...) {
      // Leaving anyway; what went wrong first has been reported.
    }
  }
};

// Everything the tool shows and writes of the loaded package.
void ShowPackage(HMODULE Module, const String& File, const std::filesystem::path& Dir) {
  const TPackageInfoTable* info = GetPackageInfo(Module);
  std::printf("Package:      %s\n", File.c_str());
  std::printf("Description:  %s\n", GetPackageDescription(Module).c_str());
  std::printf("Usable:       %s\n", FlagsText(info->Flags).c_str());
  TModuleVersionInfo version;
  if (GetModuleVersionInfo(Module, version)) {
    std::printf("Version:      file %s, product %s, language %04X, code page %u\n",
                Dotted(version.FileVersion).c_str(), Dotted(version.ProductVersion).c_str(), version.Language,
                version.CodePage);
    for (const auto& [key, value] : version.Strings) std::printf("  %-16s %s\n", key.c_str(), value.c_str());
  } else {
    std::printf("Version:      none\n");
  }
  std::vector<std::uint8_t> icon;
  std::printf("Main icon:    %s\n",
              FindResourceData(Module, rtIcon, "MAINICON", icon) ? IconText(icon).c_str() : "none");
  std::printf("Requires:    ");
  for (int i = 0; i < info->RequiresCount; ++i) {
    const HMODULE m = FindRuntimePackage(info->Requires[i]);
    std::printf(" %s (%s)", info->Requires[i], m ? GetModuleName(m).c_str() : "not found");
  }
  std::printf("\nContains:    ");
  for (int i = 0; i < info->UnitCount; ++i) std::printf(" %s", info->Units[i].Name);
  std::printf("\n");

  std::filesystem::create_directories(Dir);
  std::unique_ptr<TForm> form(new TForm(nullptr));
  form->SetName("Form1");
  form->SetDesigning(true);  // what the form's components are made in, as in a designer
  for (const String& page : GetPalettePages()) {
    for (TComponentClass cls : GetPaletteClasses(page)) {
      if (FindClassHInstance(cls) != Module) continue;
      std::printf("Palette:      %s: %s", page.c_str(), cls->ClassName().c_str());
      std::vector<std::uint8_t> glyph;
      if (GetComponentGlyph(cls, glyph)) {
        const vcl::BmpImage image = vcl::DecodeBmp(glyph);
        const std::filesystem::path png = Dir / (UpperCase(cls->ClassName()) + ".png");
        vcl::WritePng(image.pixels, png.string());
        const String colours = image.bitCount <= 8 ? std::to_string(1 << image.bitCount) + " colours"
                                                   : std::to_string(image.bitCount) + "-bit colour";
        std::printf(", glyph %d x %d, %s, %s", image.pixels.Width(), image.pixels.Height(), colours.c_str(),
                    png.string().c_str());
      } else {
        std::printf(", no glyph");
      }
      std::printf("\n");
      // As a designer does: through the class reference, named after the class.
      TComponent* made = cls.Create(form.get());
      const String& name = cls->ClassName();
      made->SetName((name.size() > 1 && (name[0] == 'T' || name[0] == 't') ? name.substr(1) : name) + "1");
      if (Is<TControl>(made)) As<TControl>(made)->SetParent(form.get());
    }
  }
  const std::filesystem::path dfm = Dir / "Form1.dfm";
  std::ofstream out(dfm, std::ios::binary | std::ios::trunc);
  out << WriteComponentResText(form.get());
  out.close();
  if (!out) throw EWriteError("Cannot write " + dfm.string());
  std::printf("Form:         %s\n", dfm.string().c_str());
  form.reset();  // its components' code goes with the package
}

void Show(const String& File, const std::filesystem::path& Dir) {
  TLoadedModule pkg{LoadPackage(File)};
  // What the package's own code raises is raised again as the tool's before the package goes:
  // the exception object's code may live in the package.
  std::optional<String> raised;
  try {
    ShowPackage(pkg.Module, File, Dir);
  } catch (const Exception& e) {
    raised = e.Message();
  } catch (const std::exception& e) {
    raised = e.what();
  }
  if (raised) throw Exception(*raised);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: loadpackage <package> [<dir>]\n");
    return 2;
  }
  String file = argv[1];
  // A file here is meant, not one the dynamic loader would search its directories for.
  if (file.find('/') == String::npos && std::filesystem::exists(file)) file = "./" + file;
  try {
    Show(file, argc == 3 ? argv[2] : ".");
    std::printf("Unloaded.\n");
    return 0;
  } catch (const Exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "loadpackage: %s\n", OneLine(e.Message()).c_str());
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "loadpackage: %s\n", OneLine(e.what()).c_str());
  }
  return 1;
}
