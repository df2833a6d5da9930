#pragma once
// The text engine of Linux desktops: faces found by name through
// fontconfig, glyphs rendered by FreeType.
//
// fontconfig's answers are kept in a per-user cache; a start whose fonts and
// font configuration are unchanged takes them from there and never loads
// fontconfig (reading its configuration costs more than all the rest of the
// text engine's start). Beside it the glyphs rendered so far are kept with
// their faces' metrics (GlyphCache), so that such a start draws the text it
// drew before without loading FreeType either; a glyph, size or face not
// kept loads it then. What was added is written after the first draw that
// follows it and, if more came since, when the engine goes.
//
// Implements: face matching by family name with the system's substitutes
// (so "Tahoma" falls back to the best sans face, DejaVu Sans here), bold and
// italic (synthesised when the matched face has neither), Windows metrics
// (ascent and descent scaled from the face's OS/2 usWinAscent and
// usWinDescent and each rounded; hhea values for faces without OS/2),
// glyphs hinted by the face's own TrueType instructions as on Windows (faces
// without them are not hinted), whole-pixel advances, and anti-aliased
// glyphs blended over the target.
//
// Making the engine starts a thread of its own that reads the caches while
// the program connects to its display; when they answer, that is all of its
// start. Otherwise that thread goes on to start FreeType (and fontconfig,
// without the cache's answers) and open the faces the cache names. The
// first call waits for that start, and from then on the engine is used from
// one thread only.
// Leaves out: kerning, ligatures and shaping, glyph fallback to other faces
// for characters the face lacks (they show its missing-glyph box), and
// bitmap-only faces. A font that cannot be opened at all is measured and
// drawn by the fixed-metric engine, so text never disappears silently.

#include <memory>
#include <string>

#include "platform/TextEngine.h"

namespace platform {

class FreeTypeText : public ITextEngine {
 public:
  struct Options {
    // The file of the font-match cache (the glyph cache is kept beside it);
    // empty: no caches.
    std::string CacheFile;
    // Where fontconfig is loaded from when a font has to be matched.
    std::string FontconfigLibrary = "libfontconfig.so.1";
  };
  // The user's cache, as the environment names it, and the system's
  // fontconfig.
  static Options DefaultOptions();

  FreeTypeText();  // with DefaultOptions()
  explicit FreeTypeText(const Options& options);
  ~FreeTypeText() override;
  FreeTypeText(const FreeTypeText&) = delete;
  FreeTypeText& operator=(const FreeTypeText&) = delete;

  // False when FreeType could not start when no glyphs were kept, or
  // fontconfig could not when the cache did not answer; every font then
  // takes the fixed metrics.
  bool Ready() const;
  // Whether fontconfig was loaded: it is not when the cache answers every
  // font asked for.
  bool UsedFontconfig() const;
  // Whether FreeType was needed: it is not when the kept glyphs answer
  // everything asked for.
  bool UsedFreeType() const;
  // The family and file of the face a font is drawn with; empty when it
  // takes the fixed metrics.
  std::string FamilyOf(const FontSpec& font);
  std::string FileOf(const FontSpec& font);

  FontMetrics GetMetrics(const FontSpec& font) override;
  int TextWidth(const FontSpec& font, std::string_view text) override;
  void DrawRun(const FontSpec& font, std::string_view text, int x, int y, std::uint32_t color,
               const PixelTarget& target, const Rect& clip) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
