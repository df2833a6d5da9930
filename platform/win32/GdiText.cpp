/*
 * Measures and draws text with GDI, one cached font per name, height, bold and italic. Font makes
 * a font on first use and reads its metrics through the measuring DC, which TextWidth also uses.
 * DrawRun clips the run's box, copies the target's pixels into a DIB section that EnsureSurface
 * keeps selected in the drawing DC, draws there and copies the colours back. Both DCs and the
 * surface are shared by all calls, so each call puts back the font it found selected.
 */
#include "platform/win32/GdiText.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/win32/Utf16.h"

namespace platform {

namespace {

HDC Dc(void* handle) {
  return static_cast<HDC>(handle);
}

}  // namespace

GdiText::GdiText() {
  measureDc_ = CreateCompatibleDC(nullptr);
  drawDc_ = CreateCompatibleDC(nullptr);
}

// The DC's first bitmap goes back in before the surface is deleted, because GDI does not delete a
// bitmap that is still selected into a DC. The fonts are free to go, as no method leaves one
// selected.
GdiText::~GdiText() {
  if (drawDc_ != nullptr) {
    if (savedBitmap_ != nullptr) SelectObject(Dc(drawDc_), savedBitmap_);
    DeleteDC(Dc(drawDc_));
  }
  if (surface_ != nullptr) DeleteObject(surface_);
  if (measureDc_ != nullptr) DeleteDC(Dc(measureDc_));
  for (auto& [key, font] : fonts_) DeleteObject(font.Handle);
}

// Returns a reference into the map, which stays valid as more fonts are added because map nodes do
// not move.
const GdiText::CachedFont& GdiText::Font(const FontSpec& wanted) {
  FontKey key{wanted.Name, wanted.Height, wanted.Bold, wanted.Italic};
  auto found = fonts_.find(key);
  if (found != fonts_.end()) return found->second;

  LOGFONTW description{};
  // Negative: the em height, as the framework's Height below zero means.
  description.lfHeight = BoundedFontHeight(wanted.Height);
  description.lfWeight = wanted.Bold ? FW_BOLD : FW_NORMAL;
  description.lfItalic = wanted.Italic ? TRUE : FALSE;
  description.lfCharSet = DEFAULT_CHARSET;
  description.lfOutPrecision = OUT_DEFAULT_PRECIS;
  description.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  description.lfQuality = DEFAULT_QUALITY;
  description.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
  const std::wstring name = Utf16(wanted.Name);
  // At most LF_FACESIZE - 1 units are copied, so a longer name is cut and the zeroed structure
  // still supplies the terminator.
  std::copy_n(name.begin(), std::min<std::size_t>(name.size(), LF_FACESIZE - 1),
              description.lfFaceName);

  CachedFont font;
  font.Handle = CreateFontIndirectW(&description);
  // A stock font stands in when creation fails, and it is cached under the wanted key, so the
  // failed creation is not tried again.
  if (font.Handle == nullptr) font.Handle = GetStockObject(DEFAULT_GUI_FONT);

  HGDIOBJ saved = SelectObject(Dc(measureDc_), font.Handle);
  TEXTMETRICW text{};
  if (GetTextMetricsW(Dc(measureDc_), &text) != 0) {
    font.Metrics.Ascent = text.tmAscent;
    font.Metrics.Descent = text.tmDescent;
    font.Metrics.AveCharWidth = text.tmAveCharWidth;
    // A first estimate, a third of the ascent above the baseline: an ascent of 12 gives 4. The
    // outline metrics below replace it when they hold a positive position.
    font.Metrics.StrikeOutPosition = text.tmAscent / 3;
  }
  OUTLINETEXTMETRICW outline{};
  outline.otmSize = sizeof(outline);
  // Fails for fonts without outlines, such as bitmap fonts; the underline values then keep the
  // defaults of FontMetrics.
  if (GetOutlineTextMetricsW(Dc(measureDc_), sizeof(outline), &outline) != 0) {
    FontMetrics& m = font.Metrics;
    m.UnderlineThickness = std::max(1, static_cast<int>(outline.otmsUnderscoreSize));
    // GDI counts this upwards from the baseline, so an underline below it is negative; the sign is
    // turned to count downwards. With a position of -4, a descent of 3 and a thickness of 1, it
    // becomes 4 here and then min(4, 2) = 2.
    m.UnderlinePosition = std::max(0, -static_cast<int>(outline.otmsUnderscorePosition));
    // The underline stays inside the cell.
    m.UnderlinePosition =
        std::min(m.UnderlinePosition, std::max(0, m.Descent - m.UnderlineThickness));
    if (outline.otmsStrikeoutPosition > 0) m.StrikeOutPosition = outline.otmsStrikeoutPosition;
  }
  SelectObject(Dc(measureDc_), saved);
  return fonts_.emplace(std::move(key), font).first->second;
}

FontMetrics GdiText::GetMetrics(const FontSpec& font) {
  return Font(font).Metrics;
}

int GdiText::TextWidth(const FontSpec& font, std::string_view text) {
  if (text.empty()) return 0;
  const std::wstring wide = Utf16(text);
  const CachedFont& cached = Font(font);
  HGDIOBJ saved = SelectObject(Dc(measureDc_), cached.Handle);
  // Starts at zero, so a failed measurement gives a width of 0.
  SIZE size{};
  GetTextExtentPoint32W(Dc(measureDc_), wide.data(), static_cast<int>(wide.size()), &size);
  SelectObject(Dc(measureDc_), saved);
  return size.cx;
}

// The surface only grows, each side separately: with 200 by 20 at hand, a request for 100 by 30
// makes 200 by 30. Its old contents are not kept, and on failure the old surface stays in use.
bool GdiText::EnsureSurface(int width, int height) {
  if (width <= surfaceWidth_ && height <= surfaceHeight_ && surface_ != nullptr) return true;
  width = std::max(width, surfaceWidth_);
  height = std::max(height, surfaceHeight_);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(Dc(drawDc_), &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap == nullptr) return false;
  // The new bitmap is selected before the old one is deleted, which frees the old one from the DC.
  // Only the first swap yields the DC's own bitmap, which the destructor needs.
  HGDIOBJ previous = SelectObject(Dc(drawDc_), bitmap);
  if (savedBitmap_ == nullptr) savedBitmap_ = previous;
  if (surface_ != nullptr) DeleteObject(surface_);
  surface_ = bitmap;
  surfacePixels_ = static_cast<std::uint32_t*>(bits);
  surfaceWidth_ = width;
  surfaceHeight_ = height;
  return true;
}

void GdiText::DrawRun(const FontSpec& font, std::string_view text, int x, int y,
                      std::uint32_t color, const PixelTarget& target, const Rect& clip) {
  if (text.empty() || target.Pixels == nullptr) return;
  // Still valid after TextWidth looks the same font up again below.
  const CachedFont& cached = Font(font);
  const std::wstring wide = Utf16(text);
  const int width = TextWidth(font, text);
  const int height = cached.Metrics.TextHeight();
  // Room for overhangs: italic slant on the right, glyphs that reach left of
  // their origin.
  const int slack = 2 + height / 2;
  Rect area{x - 2, y, x + width + slack, y + height};
  // Cut to the clip and the target, so the row copies below stay within the target's pixels.
  area.Left = std::max({area.Left, clip.Left, 0});
  area.Top = std::max({area.Top, clip.Top, 0});
  area.Right = std::min({area.Right, clip.Right, target.Width});
  area.Bottom = std::min({area.Bottom, clip.Bottom, target.Height});
  if (area.Width() <= 0 || area.Height() <= 0) return;
  if (!EnsureSurface(area.Width(), area.Height())) return;

  // GDI draws over the real background in the real colour: its smoothing
  // and gamma are tuned per pair of colours, so coverage taken from black on
  // white would thin light text on dark.
  HDC dc = Dc(drawDc_);
  // GDI may batch its drawing; flushing finishes it before the pixels are touched directly, here
  // and again after the text is drawn.
  GdiFlush();
  for (int row = 0; row < area.Height(); ++row) {
    const std::uint32_t* under =
        target.Pixels + static_cast<std::size_t>(area.Top + row) * target.Stride + area.Left;
    // Rows in the surface are surfaceWidth_ apart, not area.Width(), since the surface may be
    // wider than this run. At 32 bits per pixel the rows have no padding.
    std::copy_n(under, area.Width(),
                surfacePixels_ + static_cast<std::size_t>(row) * surfaceWidth_);
  }
  HGDIOBJ saved = SelectObject(dc, cached.Handle);
  // The colour is 0xRRGGBB, while GDI wants red in the lowest byte, so the channels are taken
  // apart and reordered.
  SetTextColor(dc, RGB((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF));
  SetBkMode(dc, TRANSPARENT);
  SetTextAlign(dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
  RECT bounds{0, 0, area.Width(), area.Height()};
  // The origin is relative to the cut area and may be negative: x = -5 with area.Left = 0 draws at
  // -5, and the part left of the edge is clipped.
  ExtTextOutW(dc, x - area.Left, y - area.Top, ETO_CLIPPED, &bounds, wide.data(),
              static_cast<UINT>(wide.size()), nullptr);
  SelectObject(dc, saved);
  GdiFlush();

  // Only the colour channels come back: GDI may clear the byte above them.
  for (int row = 0; row < area.Height(); ++row) {
    const std::uint32_t* drawn = surfacePixels_ + static_cast<std::size_t>(row) * surfaceWidth_;
    std::uint32_t* out =
        target.Pixels + static_cast<std::size_t>(area.Top + row) * target.Stride + area.Left;
    for (int column = 0; column < area.Width(); ++column) {
      // The target keeps its own top byte: 0xFF102030 with a drawn 0x00FFFFFF becomes 0xFFFFFFFF.
      out[column] = (out[column] & 0xFF000000u) | (drawn[column] & 0x00FFFFFFu);
    }
  }
}

}  // namespace platform
