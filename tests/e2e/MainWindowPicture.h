#pragma once
// What the main window must show, pixel for pixel, built from the picture
// files in resources/ and the caption bar's colours: the picture a
// screenshot of the running program is held against.

#include <string>
#include <vector>

#include "graphics/PixelBuffer.h"

namespace e2e {

// Places on the main window (window coordinates).
inline constexpr int kWindowWidth = 228;
inline constexpr int kWindowHeight = 69;
inline constexpr int kCaptionHeight = 23;
inline constexpr int kCloseLeft = 207;
inline constexpr int kCloseTop = 5;
inline constexpr int kCloseSize = 16;
// The title's box: from its left and top to the close button, one text
// height tall. Its letters depend on the font, so it is checked apart.
inline constexpr int kTitleLeft = 7;
inline constexpr int kTitleTop = 6;
inline constexpr int kTitleHeight = 13;
// The button panel's frame is one pixel; the buttons count from inside it.
inline constexpr int kPanelTop = 23;
inline constexpr int kButtonTop = 4;
inline constexpr int kButtonSize = 36;
inline constexpr int kPictureSize = 32;

struct ButtonPlace {
  const char* Name;     // of its picture file, resources/buttons/<Name>.bmp
  int Left;             // within the panel's frame
  const char* Request;  // what logind receives for a click
};
// Left to right; "hibernate" overlaps "poweroff" at column 183 and lies on top.
extern const ButtonPlace kButtons[6];

// The window column of a panel column.
constexpr int PanelToWindowX(int panelX) {
  return panelX + 1;
}
constexpr int PanelToWindowY(int panelY) {
  return kPanelTop + 1 + panelY;
}

// The bar's pixel in row `y`, as 0x00RRGGBB: row 0 and 22 black, row 1 the
// 3-D light line, then two runs of ten grey levels, three apart.
std::uint32_t CaptionRowColor(int y);

struct ExpectedPicture {
  TPixelBuffer Pixels;
  std::vector<bool> Checked;  // per pixel, rows top to bottom
  int Tolerance = 0;          // by how many levels any channel of a checked pixel may differ
  bool IsChecked(int x, int y) const {
    return Checked[static_cast<std::size_t>(y) * Pixels.Width() + x];
  }
};

// The whole window at rest, the close button showing picture `closeState`
// (0 normal, 1 hot, 2 pressed). Every pixel is checked except the title's
// box. Throws std::runtime_error when a picture file cannot be read.
ExpectedPicture MainWindowPicture(const std::string& resourceDir, int closeState);

// The close button alone in state `closeState`, 16 × 16, over the bar.
ExpectedPicture ClosePicture(const std::string& resourceDir, int closeState);

// Empty when `actual` equals `expected` in every checked pixel (within its
// tolerance); otherwise
// how many differ and the first few, as "(x,y) is 0x.. not 0x..".
std::string Differences(const TPixelBuffer& actual, const ExpectedPicture& expected);

// Every pixel checked.
ExpectedPicture Exactly(const TPixelBuffer& pixels);

}  // namespace e2e
