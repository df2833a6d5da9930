# Text through fontconfig (face matching) and FreeType (glyphs).
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)

add_library(quellon_text_linux STATIC
  ${CMAKE_CURRENT_LIST_DIR}/FreeTypeText.cpp
)
# The header holds no FreeType type: users need only the interfaces.
target_link_libraries(quellon_text_linux
  PUBLIC quellon_platform_interfaces quellon_platform_headless
  PRIVATE PkgConfig::FREETYPE PkgConfig::FONTCONFIG)
