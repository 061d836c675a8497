// Pins the faces that text tests see: only DejaVu, with "MS Sans Serif" mapped to DejaVu
// Sans, whatever else the machine has installed. Call before the first text call of a
// process (each test case runs in a process of its own).
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

inline void PinTestFonts() {
  static const bool pinned = [] {
    const std::string path = "/tmp/ri-graphics-fonts-" + std::to_string(getpid()) + ".conf";
    if (std::FILE* f = std::fopen(path.c_str(), "w")) {
      std::fputs(
          "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
          "  <dir>/usr/share/fonts/truetype/dejavu</dir>\n"
          "  <alias binding=\"same\"><family>MS Sans Serif</family>"
          "<prefer><family>DejaVu Sans</family></prefer></alias>\n"
          "  <alias><family>sans-serif</family><prefer><family>DejaVu Sans</family></prefer></alias>\n"
          "  <alias><family>monospace</family><prefer><family>DejaVu Sans Mono</family></prefer></alias>\n"
          "</fontconfig>\n",
          f);
      std::fclose(f);
    }
    setenv("FONTCONFIG_FILE", path.c_str(), 1);
    std::atexit([] { std::remove(("/tmp/ri-graphics-fonts-" + std::to_string(getpid()) + ".conf").c_str()); });
    return true;
  }();
  (void)pinned;
}
