#pragma once
// The FreeType functions the text engine calls, looked up in libfreetype at
// run time instead of being linked. The text engine loads it on a thread of
// its own while the window system starts, so the library and the ones it
// brings (libpng, zlib, brotli) cost the first frame nothing.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

namespace platform {

// Every function looked up; a table holds all of them or is not made.
#define QUELLON_FREETYPE_FUNCTIONS(X) \
  X(FT_Init_FreeType)                 \
  X(FT_Done_FreeType)                 \
  X(FT_New_Face)                      \
  X(FT_Done_Face)                     \
  X(FT_Select_Charmap)                \
  X(FT_Get_Sfnt_Table)                \
  X(FT_New_Size)                      \
  X(FT_Done_Size)                     \
  X(FT_Activate_Size)                 \
  X(FT_Set_Char_Size)                 \
  X(FT_Get_Char_Index)                \
  X(FT_Load_Glyph)                    \
  X(FT_GlyphSlot_Oblique)             \
  X(FT_GlyphSlot_Embolden)            \
  X(FT_Render_Glyph)

struct FreeTypeLibrary {
  static constexpr const char* kSystemLibrary = "libfreetype.so.6";

  // The table of the system's FreeType, loaded by the first call; null when
  // the library or one of its functions is missing. Safe from any thread.
  // The library stays for the rest of the process.
  static const FreeTypeLibrary* Load();

#define QUELLON_FREETYPE_MEMBER(name) decltype(&::name) name = nullptr;
  QUELLON_FREETYPE_FUNCTIONS(QUELLON_FREETYPE_MEMBER)
#undef QUELLON_FREETYPE_MEMBER
};

}  // namespace platform
