# The display backend: SDL2, linked only for display_sdl.cpp's sake.
find_package(PkgConfig REQUIRED)
pkg_check_modules(RI_SDL2 REQUIRED IMPORTED_TARGET sdl2)
target_link_libraries(platform_vcl PRIVATE PkgConfig::RI_SDL2)
