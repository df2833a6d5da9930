# Text through fontconfig (face matching) and FreeType (glyphs). Both are
# loaded with dlopen, not linked, and only when their answers are not cached:
# FreeType when glyphs are not kept (FreeTypeLibrary, GlyphCache), fontconfig
# when font matches are not (FontconfigLibrary, FontMatchCache); only their
# headers are used at build time.
pkg_check_modules(FREETYPE REQUIRED freetype2)
pkg_check_modules(FONTCONFIG REQUIRED fontconfig)
find_package(Threads REQUIRED)

add_library(quellon_text_linux STATIC
  ${CMAKE_CURRENT_LIST_DIR}/FreeTypeText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FontconfigLibrary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FontMatchCache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FreeTypeLibrary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GlyphCache.cpp
)
target_include_directories(quellon_text_linux SYSTEM PRIVATE ${FREETYPE_INCLUDE_DIRS}
                           ${FONTCONFIG_INCLUDE_DIRS})
target_compile_options(quellon_text_linux PRIVATE ${FREETYPE_CFLAGS_OTHER}
                       ${FONTCONFIG_CFLAGS_OTHER})
# The header holds no FreeType type: users need only the interfaces. A face
# that cannot be opened is measured and drawn by the fixed-metric engine.
target_link_libraries(quellon_text_linux
  PUBLIC quellon_platform_interfaces
  PRIVATE quellon_platform_common ${CMAKE_DL_LIBS} Threads::Threads)
