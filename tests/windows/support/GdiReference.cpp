/*
 * Copies the caller's pixels into a DIB section, lets GDI draw the text over them and copies the
 * result back. The text and font are prepared first, and the pixels change only once the DC,
 * bitmap and font all exist. A false return therefore leaves them as they were.
 */
#include "tests/windows/support/GdiReference.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace testsupport {

bool DrawWithGdi(std::vector<std::uint32_t>& pixels, int width, int height,
                 const platform::FontSpec& font, std::string_view text, int x, int y,
                 std::uint32_t color) {
  if (width <= 0 || height <= 0 || pixels.size() != static_cast<std::size_t>(width) * height) {
    return false;
  }
  // UTF-8 never needs more UTF-16 units than it has bytes, so this is room enough; empty text
  // converts to length 0.
  std::wstring wide(text.size() + 1, L'\0');
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         wide.data(), static_cast<int>(wide.size()));
  wide.resize(static_cast<std::size_t>(std::max(length, 0)));

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  // A negative height makes the rows run top to bottom, as they do in `pixels`.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  HDC dc = CreateCompatibleDC(nullptr);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  const std::wstring face(font.Name.begin(), font.Name.end());
  HFONT handle = CreateFontW(font.Height, 0, 0, 0, font.Bold ? FW_BOLD : FW_NORMAL, font.Italic,
                             FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face.c_str());
  const bool made = dc != nullptr && bitmap != nullptr && handle != nullptr;
  if (made) {
    std::memcpy(bits, pixels.data(), pixels.size() * sizeof(std::uint32_t));
    HGDIOBJ savedBitmap = SelectObject(dc, bitmap);
    HGDIOBJ savedFont = SelectObject(dc, handle);
    SetTextColor(dc, RGB((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF));
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
    ExtTextOutW(dc, x, y, 0, nullptr, wide.data(), static_cast<UINT>(wide.size()), nullptr);
    // GDI may batch calls, so the drawing must be flushed before the bits are read directly.
    GdiFlush();
    const auto* drawn = static_cast<const std::uint32_t*>(bits);
    // The top byte is cleared to keep the 0x00RRGGBB form.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = drawn[i] & 0x00FFFFFFu;
    // A font or bitmap still selected into a DC can't be deleted properly, so the old ones go back
    // first.
    SelectObject(dc, savedFont);
    SelectObject(dc, savedBitmap);
  }
  if (handle != nullptr) DeleteObject(handle);
  if (bitmap != nullptr) DeleteObject(bitmap);
  if (dc != nullptr) DeleteDC(dc);
  return made;
}

}  // namespace testsupport
