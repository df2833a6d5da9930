#pragma once
// Glyphs rendered on earlier starts, so that a start whose fonts have not
// changed draws its text without FreeType: loading the library and the ones
// it brings costs more than all the rest of the text engine's start.
//
// Kept per face as matched (its file and index, and whether bold or italic
// is synthesised) and font height: the metrics the engine computed and every
// glyph rendered so far, by character.
//
// The file lives beside the font-match cache and is only as good as it: each
// face carries the stamp the match cache has of the face's file, and a face
// whose stamp differs (its file changed, or the match cache no longer
// vouches for it) loads nothing. The file also names the renderer as the
// engine describes it (its load flags and a version it bumps when rendering
// changes): a file of another renderer loads nothing. Neither does a file
// that is not whole, not this user's, too big or not in this format; saving
// replaces the file as the match cache does.

#include <compare>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/TextEngine.h"
#include "platform/linux/fonts/FontMatchCache.h"

namespace platform {

// A rendered glyph: its coverage and where it sits against the pen.
struct Glyph {
  int Advance = 0;
  int Left = 0;  // from the pen to the first column
  int Top = 0;   // from the baseline up to the first row
  int Width = 0;
  int Rows = 0;
  std::vector<std::uint8_t> Coverage;  // Rows lines of Width values, 0 to 255
  bool operator==(const Glyph&) const = default;
};

// A face as matched and as it is drawn.
struct GlyphFace {
  std::string File;
  int Index = 0;
  bool SynthBold = false;
  bool SynthItalic = false;
  auto operator<=>(const GlyphFace&) const = default;
};

// A face at one font height.
struct GlyphSize {
  FontMetrics Metrics;
  std::unordered_map<char32_t, Glyph> Glyphs;
};

class GlyphCache {
 public:
  // An empty `file` keeps nothing on disk. `renderer` names how glyphs are
  // rendered; a file written by another renderer is not taken.
  GlyphCache(std::string file, std::string renderer);

  // The file beside a font-match cache file; empty without one.
  static std::string BesideMatches(const std::string& matchFile);
  static constexpr const char* kFileName = "glyphs";

  const std::string& File() const { return file_; }

  // Takes the file's faces whose stamps `matches` (as loaded) has too.
  // False, with nothing taken, when the file cannot be read or is not whole,
  // ours, this renderer's and in this format.
  bool Load(const FontMatchCache& matches);
  // Load's checks on a file's text as FontMatchCache::ReadSealed gives it;
  // what Load does once the file is read.
  bool LoadText(std::string_view text, const FontMatchCache& matches);

  bool Empty() const { return sizes_.empty(); }
  // Whether any size of the face is kept.
  bool Has(const GlyphFace& face) const;
  GlyphSize* Find(const GlyphFace& face, int height);
  // Keeps a new size with its metrics and no glyph yet.
  GlyphSize& AddSize(const GlyphFace& face, int height, const FontMetrics& metrics);
  const Glyph& AddGlyph(GlyphSize& size, char32_t code, Glyph glyph);
  // Whether anything was added since the last load or save.
  bool Added() const { return added_; }

  // Writes every face whose file `matches` has a stamp for (a face it does
  // not vouch for could not be trusted on loading) and forgets what was
  // added, written or not. False when nothing could be written.
  bool Save(const FontMatchCache& matches);

 private:
  struct SizeKey {
    GlyphFace Face;
    int Height = 0;
    auto operator<=>(const SizeKey&) const = default;
  };

  std::string file_;
  std::string renderer_;
  std::map<SizeKey, GlyphSize> sizes_;
  bool added_ = false;
};

}  // namespace platform
