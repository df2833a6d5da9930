#pragma once
// Ready-made colour schemes for the gradient style panel.
//
// ThemeTable holds one row per theme. It is zero until the unit's start-up
// fills rows 1 to 17 (the thCustom row stays zero), read-only afterwards,
// and its font-name strings are released at the unit's shut-down.

#include <array>
#include <cstdint>
#include <string>

#include "framework/TypeInfo.h"
#include "graphics/Color.h"
#include "graphics/Font.h"

enum TOrvThemeTypes : std::uint8_t {
  thCustom,
  thHorizontalDark,
  thHorizontalMedium,
  thHorizontalLight,
  thVerticalDark,
  thVerticalDarkDisabled,
  thVerticalMedium,
  thVerticalLight,
  thVerticalLightWhite,
  thVerticalAquaDark,
  thVerticalAquaLight,
  thVerticalGreen,
  thVerticalRed,
  thVerticalYellow,
  thVerticalBlue,
  thVerticalWhite,
  thXPDark,
  thXPLight,
};
inline constexpr int kThemeCount = 18;
const EnumInfo& GetEnumInfo(TOrvThemeTypes*);

struct TOrvTheme {
  TColor LineColor = 0;
  TColor ExtraColor1 = 0;
  TColor ExtraColor2 = 0;
  TColor GradientColor1 = 0;
  TColor GradientColor2 = 0;
  TColor GradientColor3 = 0;
  TColor GradientColor4 = 0;
  TColor GradientColor3DLight = 0;
  TColor GradientColor3DDark = 0;
  TColor TextColor1 = 0;
  TFontStyles TextStyle1;
  std::string TextFontName1;
  TColor TextColor2 = 0;
  TFontStyles TextStyle2;
  std::string TextFontName2;
  TColor TextColor3 = 0;
  TFontStyles TextStyle3;
  std::string TextFontName3;
  TColor ExtraColor3 = 0;
  TColor ExtraColor4 = 0;
  TColor ExtraColor5 = 0;
  bool GradientVertical = false;
};

extern std::array<TOrvTheme, kThemeCount> ThemeTable;

// Unit start-up: fills rows 1 to 17.
void OrvThemesInitialize();
// Unit shut-down: releases the font-name strings of every row.
void OrvThemesFinalize();
