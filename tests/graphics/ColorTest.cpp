/*
 * Checks that ColorToRGB asks the installed source for system colours, falls back to black when
 * there is none, and treats literal colours the same either way.
 */
#include "graphics/Color.h"

#include <gtest/gtest.h>

namespace {

// A source that tells its indexes apart: index i gives 0x00i0i0i.
TColor Tinted(int index) {
  return static_cast<TColor>(index) * 0x010101;
}

struct ColorCase {
  const char* Name;
  TColor Color;
  TColor FromTheSource;
  TColor WithoutASource;
};

TEST(ColorTest, SystemColoursComeFromTheInstalledSource) {
  const ColorCase cases[] = {
      {"literal", 0x00123456, 0x00123456, 0x00123456},
      {"literal with a stray top byte", 0x07123456, 0x00123456, 0x00123456},
      {"clNone is no system colour", clNone, 0x00FFFFFF, 0x00FFFFFF},
      {"button face", clBtnFace, 0x000F0F0F, clBlack},
      {"hot light", clHotLight, 0x001A1A1A, clBlack},
      {"first index", clScrollBar, 0x00000000, clBlack},
  };
  for (const ColorCase& c : cases) {
    SetSystemColorSource(Tinted);
    EXPECT_EQ(ColorToRGB(c.Color), c.FromTheSource) << c.Name;
    // Running the case without a source last also leaves none installed for the tests that follow
    // in this process.
    SetSystemColorSource(nullptr);
    EXPECT_EQ(ColorToRGB(c.Color), c.WithoutASource) << c.Name;
  }
}

}  // namespace
