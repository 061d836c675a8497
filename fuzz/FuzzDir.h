// A directory of the fuzz target's own for the files it writes, made on first use and
// removed with everything in it when the process ends (after the run, not after a crash,
// which keeps its files for a look).
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

inline const std::filesystem::path& FuzzDir() {
  struct TDir {
    std::filesystem::path Path;
    TDir() {
      std::string templ = (std::filesystem::temp_directory_path() / "ri-fuzz-XXXXXX").string();
      if (!mkdtemp(templ.data())) abort();
      Path = templ;
    }
    ~TDir() {
      std::error_code ec;
      std::filesystem::remove_all(Path, ec);
    }
  };
  static const TDir dir;
  return dir.Path;
}
