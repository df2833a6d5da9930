/*
 * Computes the picture the main window should show from resource bitmaps and fixed colours, and
 * compares a real picture with it. MainWindowPicture paints from back to front: caption, close
 * button, panel, then button pictures, each step drawing over the one before. An ExpectedPicture
 * pairs the pixels with a flag for each that says whether it counts, which is how the title's
 * letters are left out. Differences reads both and returns an empty string for a match, so a test
 * can compare its result with "".
 */
#include "tests/e2e/MainWindowPicture.h"

#include <cstdio>

#include "framework/GraphicsClasses.h"
#include "platform/DefaultSystemColors.h"

namespace e2e {

// The name is the stem of the bitmap under buttons/, the number the left edge within the panel.
// The edges lie 36 pixels apart, except the last, which follows at 35.
const ButtonPlace kButtons[6] = {
    {"lock", 4, "LockSession"},  {"logoff", 40, "TerminateSession"}, {"restart", 76, "Reboot"},
    {"standby", 112, "Suspend"}, {"hibernate", 148, "Hibernate"},    {"poweroff", 183, "PowerOff"},
};

namespace {

constexpr int kColorWindowFrame = 6;
constexpr int kColorButtonFace = 15;

std::uint32_t SystemPixel(int index) {
  return RgbToPixel(platform::DefaultSysColor(index));
}

// Puts one level into all three channels: 0x43 gives 0x434343. The level must lie within 0 to 255,
// or it spills into the neighbouring channel.
std::uint32_t Grey(int level) {
  const auto value = static_cast<std::uint32_t>(level);
  return value << 16 | value << 8 | value;
}

TBitmap Load(const std::string& path) {
  TBitmap bitmap;
  bitmap.LoadFromFile(path);
  return bitmap;
}

// Draws picture `state` of the close button with its mask at (left, top).
void DrawClose(TPixelBuffer& pixels, const std::string& resourceDir, int state, int left, int top) {
  // Picture and mask share a stem: state 0 reads close0.bmp and close0_mask.bmp.
  const std::string stem = resourceDir + "/close/close" + std::to_string(state);
  const TBitmap picture = Load(stem + ".bmp");
  const TBitmap mask = Load(stem + "_mask.bmp");
  for (int y = 0; y < kCloseSize; ++y) {
    for (int x = 0; x < kCloseSize; ++x) {
      // Mask bit 1 lets the bar through.
      if (mask.IndexAt(x, y) == 0) pixels.Set(left + x, top + y, picture.Pixels().At(x, y));
    }
  }
}

// Each of the three low bytes may differ by up to `tolerance`, that value included; the top byte
// is ignored. With a tolerance of 1, 0x112030 passes for 0x102030 and 0x122030 does not.
bool Near(std::uint32_t pixel, std::uint32_t wanted, int tolerance) {
  for (int shift : {0, 8, 16}) {
    const int difference =
        static_cast<int>((pixel >> shift) & 0xFF) - static_cast<int>((wanted >> shift) & 0xFF);
    if (difference > tolerance || difference < -tolerance) return false;
  }
  return true;
}

}  // namespace

// The first and last rows are black and row 1 is a light line. Below it the grey falls by 3 a row,
// from 0x43 at row 2 to 0x28 at row 11, then starts again at 0x21 on row 12. That second slope
// reaches 0 at row 23, so a taller caption would take the level below zero.
std::uint32_t CaptionRowColor(int y) {
  if (y <= 0 || y >= kCaptionHeight - 1) return Grey(0);
  if (y == 1) return Grey(0x99);
  if (y < 12) return Grey(0x43 - 3 * (y - 2));
  return Grey(0x21 - 3 * (y - 12));
}

// Marks every pixel as checked and leaves the tolerance at its default.
ExpectedPicture Exactly(const TPixelBuffer& pixels) {
  return {pixels,
          std::vector<bool>(static_cast<std::size_t>(pixels.Width()) * pixels.Height(), true)};
}

// The close button alone, with its own corner at (0, 0). The caption rows behind it are still
// taken from kCloseTop down, because the mask lets them show through.
ExpectedPicture ClosePicture(const std::string& resourceDir, int closeState) {
  TPixelBuffer pixels(kCloseSize, kCloseSize);
  for (int y = 0; y < kCloseSize; ++y) {
    for (int x = 0; x < kCloseSize; ++x) pixels.Set(x, y, CaptionRowColor(kCloseTop + y));
  }
  DrawClose(pixels, resourceDir, closeState, 0, 0);
  return Exactly(pixels);
}

ExpectedPicture MainWindowPicture(const std::string& resourceDir, int closeState) {
  TPixelBuffer pixels(kWindowWidth, kWindowHeight);
  // The caption bar: the gradient rows with a black line on each side.
  for (int y = 0; y < kCaptionHeight; ++y) {
    for (int x = 0; x < kWindowWidth; ++x) {
      const bool side = x == 0 || x == kWindowWidth - 1;
      pixels.Set(x, y, side ? Grey(0) : CaptionRowColor(y));
    }
  }
  // Has to follow the gradient, which stays visible where the mask is 1.
  DrawClose(pixels, resourceDir, closeState, kCloseLeft, kCloseTop);

  // The button panel: a one-pixel frame around the face colour.
  const std::uint32_t frame = SystemPixel(kColorWindowFrame);
  const std::uint32_t face = SystemPixel(kColorButtonFace);
  for (int y = kPanelTop; y < kWindowHeight; ++y) {
    for (int x = 0; x < kWindowWidth; ++x) {
      const bool edge = y == kPanelTop || y == kWindowHeight - 1 || x == 0 || x == kWindowWidth - 1;
      pixels.Set(x, y, edge ? frame : face);
    }
  }
  // Each picture centred on its flat button; its lower-left colour is
  // transparent.
  const int inset = (kButtonSize - kPictureSize) / 2;
  for (const ButtonPlace& button : kButtons) {
    const TBitmap picture = Load(resourceDir + "/buttons/" + button.Name + ".bmp");
    // The lower-left pixel is the first of the bottom row. Its colour is skipped wherever it
    // occurs in the picture, not only at the edge.
    const std::uint32_t transparent = picture.Pixels().At(0, picture.Height() - 1);
    // Positions in the table count from the panel, so they are converted to window coordinates
    // before drawing.
    const int left = PanelToWindowX(button.Left + inset);
    const int top = PanelToWindowY(kButtonTop + inset);
    for (int y = 0; y < kPictureSize; ++y) {
      for (int x = 0; x < kPictureSize; ++x) {
        const std::uint32_t pixel = picture.Pixels().At(x, y);
        if (pixel != transparent) pixels.Set(left + x, top + y, pixel);
      }
    }
  }

  ExpectedPicture expected = Exactly(pixels);
  // Clears the flags from the title's left edge up to the close button, so letters of any width
  // are passed over. The flags lie row by row, pixel (x, y) at y * kWindowWidth + x.
  for (int y = kTitleTop; y < kTitleTop + kTitleHeight; ++y) {
    for (int x = kTitleLeft; x < kCloseLeft; ++x) {
      expected.Checked[static_cast<std::size_t>(y) * kWindowWidth + x] = false;
    }
  }
  return expected;
}

std::string Differences(const TPixelBuffer& actual, const ExpectedPicture& expected) {
  const TPixelBuffer& want = expected.Pixels;
  // Sizes come first, as the loops below read both pictures at the same coordinates.
  if (actual.Width() != want.Width() || actual.Height() != want.Height()) {
    return "the picture is " + std::to_string(actual.Width()) + " x " +
           std::to_string(actual.Height()) + ", not " + std::to_string(want.Width()) + " x " +
           std::to_string(want.Height());
  }
  std::string report;
  int count = 0;
  for (int y = 0; y < want.Height(); ++y) {
    for (int x = 0; x < want.Width(); ++x) {
      if (!expected.IsChecked(x, y) || Near(actual.At(x, y), want.At(x, y), expected.Tolerance)) {
        continue;
      }
      // Lists the first eight differing pixels; the count goes on, so the message gives the full
      // number.
      if (++count <= 8) {
        char line[80];
        std::snprintf(line, sizeof line, "\n  (%d,%d) is 0x%06X, not 0x%06X", x, y,
                      static_cast<unsigned>(actual.At(x, y)), static_cast<unsigned>(want.At(x, y)));
        report += line;
      }
    }
  }
  if (count == 0) return {};
  return std::to_string(count) + " pixels differ, among them:" + report;
}

}  // namespace e2e
