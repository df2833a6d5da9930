# Text through fontconfig (face matching) and FreeType (glyphs). fontconfig is
# loaded with dlopen only when its answers are not cached (FontconfigLibrary),
# so only its header is used at build time.
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG REQUIRED fontconfig)

add_library(quellon_text_linux STATIC
  ${CMAKE_CURRENT_LIST_DIR}/FreeTypeText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FontconfigLibrary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FontMatchCache.cpp
)
target_include_directories(quellon_text_linux PRIVATE ${FONTCONFIG_INCLUDE_DIRS})
target_compile_options(quellon_text_linux PRIVATE ${FONTCONFIG_CFLAGS_OTHER})
# The header holds no FreeType type: users need only the interfaces.
target_link_libraries(quellon_text_linux
  PUBLIC quellon_platform_interfaces quellon_platform_headless
  PRIVATE PkgConfig::FREETYPE ${CMAKE_DL_LIBS})
