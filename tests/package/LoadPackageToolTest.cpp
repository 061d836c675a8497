// The loadpackage tool run as a user runs it: what it prints and writes for the built
// package, and the one-line reason it exits with for what is no package.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/PngRead.h"
#include "support/TempDir.h"
#include "vcl/Packages.h"
#include "vcl/Resources.h"
#include "vcl/gfx/BmpCodec.h"

namespace {

// Status keeps -1 for a run that did not end by itself, a value no exit code can take.
struct TRun {
  int Status = -1;
  std::string Out, Err;
};

// Runs the tool through the shell with both output streams sent to files in Dir, then reads them
// back. The tool's own results go to the subdirectory "files", apart from the captured streams.
// Single quotes keep spaces in paths together, so a path must not contain a single quote itself.
TRun RunTool(const TTempDir& Dir, const std::string& Package) {
  const std::filesystem::path out = Dir / "stdout", err = Dir / "stderr";
  const std::string command = std::string("'") + LOADPACKAGE_TOOL + "' '" + Package + "' '" +
                              (Dir / "files").string() + "' >'" + out.string() + "' 2>'" + err.string() + "'";
  const int status = std::system(command.c_str());
  TRun r;
  // std::system returns a wait status, not an exit code. A tool killed by a signal gives -1 here
  // and so cannot pass for the orderly failure with status 1.
  r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.Out = ReadBytes(out);
  r.Err = ReadBytes(err);
  return r;
}

// What the tool itself said on standard error (a sanitizer build may add its own report).
std::vector<std::string> ToolLines(const std::string& Err) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < Err.size()) {
    std::size_t end = Err.find('\n', at);
    // A last line without a line break runs to the end of the text; the step past it then ends the
    // loop.
    if (end == std::string::npos) end = Err.size();
    if (Err.compare(at, 12, "loadpackage:") == 0) lines.push_back(Err.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

TEST(LoadPackageTool, ShowsThePackageAndWritesGlyphAndForm) {
  TTempDir dir;
  const TRun r = RunTool(dir, XELROWSCLIB);
  SCOPED_TRACE(r.Out + r.Err);
  ASSERT_EQ(r.Status, 0);
  EXPECT_TRUE(ToolLines(r.Err).empty());
  // Each piece is searched for on its own, so their order is not checked. Most end in a line
  // break, which rules out extra text after the value.
  for (const char* line :
       {"Description:  XEL-ROWSCOPE\n", "Usable:       design time and run time\n",
        "Version:      file 1.0.0.0, product 1.0.0.0, language 0409, code page 1252\n",
        "  ProductName      Rowscope\n", "Main icon:    32 x 32, 16 colours\n",
        "Contains:     SysInit XelRowsc xelrowsclib\n",
        "Palette:      Datensteuerung: TXelRowscope, glyph 24 x 24, 16 colours, ", "Unloaded.\n"})
    EXPECT_NE(r.Out.find(line), std::string::npos) << line;
  // The expected paths come from the modules loaded in this process, so the test does not depend
  // on where the build put them.
  const std::string vcl = GetModuleName(FindRuntimePackage("vcl50"));
  const std::string db = GetModuleName(FindRuntimePackage("Vcldb50"));
  EXPECT_NE(r.Out.find("Requires:     vcl50 (" + vcl + ") Vcldb50 (" + db + ")\n"), std::string::npos);

  // The glyph it wrote is the package's own, pixel for pixel.
  const vcl::Surface png = ReadPngFile((dir / "files" / "TXELROWSCOPE.png").string());
  EXPECT_EQ(png.Width(), 24);
  {
    // The tool ran as a process of its own, so the package has to be loaded here as well before
    // its glyph can be fetched. The picture is decoded and compared before the package is
    // unloaded.
    const HMODULE m = LoadPackage(XELROWSCLIB);
    std::vector<std::uint8_t> bmp;
    ASSERT_TRUE(GetComponentGlyph(GetPaletteClasses("Datensteuerung").at(0), bmp));
    EXPECT_EQ(png, vcl::DecodeBmp(bmp).pixels);
    UnloadPackage(m);
  }
  const std::string form = ReadBytes(dir / "files" / "Form1.dfm");
  // rfind with start position 0 can match only at the beginning, so this tests a prefix.
  EXPECT_EQ(form.rfind("object Form1: TForm\n", 0), 0u) << form;
  EXPECT_NE(form.find("\n  object XelRowscope1: TXelRowscope\n"), std::string::npos) << form;
}

TEST(LoadPackageTool, ExitsWithAOneLineReason) {
  TTempDir inputs;
  const std::string text = (inputs / "notes.so").string();
  WriteBytes(text, "object Form1: TForm\nend\n");
  // The cases fail at successively later stages: no file, a file that is no library, a library
  // without entry points, and a package that loads but fails while registering.
  const struct {
    const char* Name;
    std::string Path;
    const char* Reason;
  } cases[] = {
      {"missing", "/nonexistent/xelrowsclib.so", "The file does not exist"},
      {"no package", text, "The file is no shared library"},
      {"foreign library", GetModuleName(FindClassHInstance(TComponent::StaticClass())),
       "lacks the package entry points"},
      {"Register raises", FAULTY_PACKAGE, "Register of unit FaultyWidgets raised: The widget's licence"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    const TRun r = RunTool(dir, c.Path);
    EXPECT_EQ(r.Status, 1);
    const std::vector<std::string> said = ToolLines(r.Err);
    // Stops the test here if the count is wrong, because said[0] is read below.
    ASSERT_EQ(said.size(), 1u) << r.Err;
    EXPECT_EQ(r.Err.rfind(said[0] + "\n", 0), 0u) << "the reason comes first: " << r.Err;
    // The full stop after the path is followed by a space, so name and reason share the one line.
    EXPECT_EQ(said[0].rfind("loadpackage: Can't load package " + c.Path + ". ", 0), 0u) << said[0];
    EXPECT_NE(said[0].find(c.Reason), std::string::npos) << said[0];
  }
}

}  // namespace
