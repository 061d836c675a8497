# Graphics needs FreeType and fontconfig for text and libpng for snapshots.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VCL_GRAPHICS REQUIRED IMPORTED_TARGET freetype2 fontconfig libpng)
target_link_libraries(platform_vcl PUBLIC PkgConfig::VCL_GRAPHICS)
