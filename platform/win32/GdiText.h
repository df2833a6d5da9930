#pragma once
// Text through GDI: fonts made from the FontSpec with CreateFontIndirectW,
// measured with the font's own text metrics and drawn with ExtTextOutW.
//
// A run is drawn into a 32-bit top-down DIB section the size of the visible
// part of the run, which holds a copy of the target's pixels there: GDI
// draws in the run's own colour over the real background, with the
// smoothing, gamma and ClearType it chooses for that pair, and the result
// goes back into the target.
//
// Fonts stay in a cache for the engine's life, one per FontSpec.

#include <map>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/TextEngine.h"

namespace platform {

class GdiText : public ITextEngine {
 public:
  GdiText();
  ~GdiText() override;
  GdiText(const GdiText&) = delete;
  GdiText& operator=(const GdiText&) = delete;

  FontMetrics GetMetrics(const FontSpec& font) override;
  int TextWidth(const FontSpec& font, std::string_view text) override;
  void DrawRun(const FontSpec& font, std::string_view text, int x, int y, std::uint32_t color,
               const PixelTarget& target, const Rect& clip) override;

  // How many fonts have been made, for tests of the cache.
  std::size_t FontsCreated() const { return fonts_.size(); }

 private:
  using FontKey = std::tuple<std::string, int, bool, bool>;
  struct CachedFont {
    void* Handle = nullptr;  // HFONT
    FontMetrics Metrics;
  };

  const CachedFont& Font(const FontSpec& wanted);
  // A DIB section of at least this size, selected into the drawing DC.
  bool EnsureSurface(int width, int height);

  void* measureDc_ = nullptr;  // HDC
  void* drawDc_ = nullptr;     // HDC holding the surface
  void* surface_ = nullptr;    // HBITMAP
  void* savedBitmap_ = nullptr;
  std::uint32_t* surfacePixels_ = nullptr;
  int surfaceWidth_ = 0;
  int surfaceHeight_ = 0;
  std::map<FontKey, CachedFont> fonts_;
};

}  // namespace platform
