/*
 * Checks the shared ThemeTable, which OrvThemesInitialize fills, against values written out by
 * hand. The fixture fills the table before each of its tests, which then read rows by theme
 * ordinal and change nothing. One test compares the colours and direction listed in kPanelColors;
 * others check rules that hold across rows, such as the all-zero custom row. The last test stands
 * outside the fixture because it drives startup, shutdown and a second startup itself, and it
 * leaves the table filled.
 */
#include "components/OrvThemes.h"

#include <gtest/gtest.h>

namespace {

class ThemeTableTest : public ::testing::Test {
 protected:
  // Runs before each test, so within one process the table is initialised again over rows already
  // filled; the expected values must survive that.
  void SetUp() override { OrvThemesInitialize(); }
};

// One expected row: G1 to G4 are compared with GradientColor1 to GradientColor4, Light and Dark
// with the two 3-D colours. Rows are filled by position, so a reordered member would still compile
// but compare the wrong fields.
struct PanelColors {
  TOrvThemeTypes Theme;
  TColor Line, G1, G2, G3, G4, Light, Dark;
  bool Vertical;
};

// The fields the style panel copies, row by row.
const PanelColors kPanelColors[] = {
    {thHorizontalDark, 0x555555, 0x000000, 0x666666, 0x666666, 0x000000, 0x999999, 0x333333, false},
    {thHorizontalMedium, 0x555555, 0x666666, 0xBBBBBB, 0xBBBBBB, 0x666666, 0xEEEEEE, 0x999999,
     false},
    {thHorizontalLight, 0x888888, 0xBBBBBB, 0xFFFFFF, 0xFFFFFF, 0xBBBBBB, 0xFFFFFF, 0x999999,
     false},
    {thVerticalDark, 0x000000, 0x444444, 0x222222, 0x222222, 0x000000, 0x999999, 0x000000, true},
    {thVerticalDarkDisabled, 0x000000, 0x555555, 0x333333, 0x333333, 0x111111, 0x999999, 0x000000,
     true},
    {thVerticalMedium, 0x000000, 0x999999, 0x777777, 0x777777, 0x555555, 0xCCCCCC, 0x000000, true},
    {thVerticalLight, 0x888888, 0xEEEEEE, 0xDDDDDD, 0xDDDDDD, 0xCCCCCC, 0xFFFFFF, 0x808080, true},
    {thVerticalLightWhite, 0x888888, 0xFFFFFF, 0xEEEEEE, 0xEEEEEE, 0xDDDDDD, 0xFFFFFF, 0x808080,
     true},
    {thVerticalAquaDark, 0x000000, 0x666666, 0x333333, 0x181818, 0x000000, 0x666666, 0x000000,
     true},
    {thVerticalAquaLight, 0x888888, 0xFFFFFF, 0xDDDDDD, 0xD4D4D4, 0xCCCCCC, 0xFFFFFF, 0x808080,
     true},
    {thVerticalGreen, 0xC0C0C0, 0xAADDBB, 0x33BB66, 0x33BB66, 0x66DDAA, 0xAADDBB, 0x999999, true},
    {thVerticalRed, 0xC0C0C0, 0xCCCCEE, 0x2222BB, 0x2222BB, 0x9999EE, 0xCCCCEE, 0x999999, true},
    {thVerticalYellow, 0xC0C0C0, 0xCCEEFF, 0x00BBDD, 0x00BBDD, 0x88EEFF, 0xCCEEFF, 0x999999, true},
    {thVerticalBlue, 0xC0C0C0, 0xFFCCBB, 0xCC2200, 0xCC2200, 0xFF8888, 0xFFCCBB, 0x999999, true},
    {thVerticalWhite, 0xC0C0C0, 0xFFFFFF, 0xDDDDDD, 0xDDDDDD, 0xEEEEEE, 0xFFFFFF, 0x999999, true},
    {thXPDark, 0x962D00, 0xD68759, 0xB75B2D, 0xB75B2D, 0x962D00, 0xD28153, 0x999999, true},
    {thXPLight, 0x962D00, 0xD68759, 0xB75B2D, 0xB75B2D, 0x962D00, 0xD28153, 0x999999, true},
};

TEST_F(ThemeTableTest, RowsHoldTheColoursThePanelCopies) {
  // Rows are looked up by Theme, so the order of kPanelColors is free, but a theme left out of it
  // goes unchecked here.
  for (const PanelColors& expected : kPanelColors) {
    // The null pointer serves only to pass the enum's type; the trace then names the failing
    // theme.
    SCOPED_TRACE(GetEnumInfo(static_cast<TOrvThemeTypes*>(nullptr)).Names[expected.Theme]);
    const TOrvTheme& row = ThemeTable[expected.Theme];
    EXPECT_EQ(row.LineColor, expected.Line);
    EXPECT_EQ(row.GradientColor1, expected.G1);
    EXPECT_EQ(row.GradientColor2, expected.G2);
    EXPECT_EQ(row.GradientColor3, expected.G3);
    EXPECT_EQ(row.GradientColor4, expected.G4);
    EXPECT_EQ(row.GradientColor3DLight, expected.Light);
    EXPECT_EQ(row.GradientColor3DDark, expected.Dark);
    EXPECT_EQ(row.GradientVertical, expected.Vertical);
  }
}

TEST_F(ThemeTableTest, UnreadFieldsFollowTheirRules) {
  // Row 0 is left out; thCustom has its own test, where names and styles are empty.
  for (int ordinal = 1; ordinal < kThemeCount; ++ordinal) {
    SCOPED_TRACE(ordinal);
    const TOrvTheme& row = ThemeTable[ordinal];
    // Dark-text rows carry the grey with the high byte 0x08, the others zero.
    bool darkText = row.TextColor1 == 0x000000;
    // The flag comes from the row itself, so this ties two fields together without saying which
    // rows have dark text.
    EXPECT_EQ(row.ExtraColor4, darkText ? 0x08888888u : 0u);
    EXPECT_EQ(row.TextStyle1, TFontStyles{fsBold});
    EXPECT_EQ(row.TextStyle2, TFontStyles{fsBold});
    EXPECT_TRUE(row.TextStyle3.Empty());
    EXPECT_EQ(row.TextFontName1, "Tahoma");
    EXPECT_EQ(row.TextFontName2, "Tahoma");
    EXPECT_EQ(row.TextFontName3, "Tahoma");
    EXPECT_EQ(row.TextColor2, 0u);
    EXPECT_EQ(row.TextColor3, 0u);
    bool xp = ordinal == thXPDark || ordinal == thXPLight;
    // For the XP rows this equals their line colour, 0x962D00; the others are compared with the
    // constant itself, not with a resolved RGB value.
    EXPECT_EQ(row.ExtraColor3, xp ? 0x00962D00u : clInactiveCaption);
  }
  // These are ordinals, so renumbering TOrvThemeTypes means changing this list. The loop above
  // accepts any non-black text colour; this pins these rows to white.
  const int lightText[] = {1, 2, 4, 5, 6, 9, 16, 17};
  for (int ordinal : lightText) EXPECT_EQ(ThemeTable[ordinal].TextColor1, 0xFFFFFFu) << ordinal;
  EXPECT_EQ(ThemeTable[thVerticalLight].ExtraColor1, 0xEEEEEEu);
  EXPECT_EQ(ThemeTable[thVerticalLightWhite].ExtraColor2, 0xEEEEEEu);
  EXPECT_EQ(ThemeTable[thHorizontalMedium].ExtraColor2, 0xCCCCCCu);
  EXPECT_EQ(ThemeTable[thVerticalMedium].ExtraColor5, 0xBBBBBBu);
  EXPECT_EQ(ThemeTable[thXPDark].ExtraColor1, 0xFADAC4u);
}

TEST_F(ThemeTableTest, CustomRowStaysZero) {
  const TOrvTheme& row = ThemeTable[thCustom];
  for (TColor color :
       {row.LineColor, row.ExtraColor1, row.ExtraColor2, row.GradientColor1, row.GradientColor2,
        row.GradientColor3, row.GradientColor4, row.GradientColor3DLight, row.GradientColor3DDark,
        row.TextColor1, row.TextColor2, row.TextColor3, row.ExtraColor3, row.ExtraColor4,
        row.ExtraColor5}) {
    EXPECT_EQ(color, 0u);
  }
  EXPECT_FALSE(row.GradientVertical);
  EXPECT_TRUE(row.TextStyle1.Empty() && row.TextStyle2.Empty() && row.TextStyle3.Empty());
  EXPECT_TRUE(row.TextFontName1.empty() && row.TextFontName2.empty() && row.TextFontName3.empty());
}

// Styles, font names, TextColor2 and TextColor3 are not compared here, since
// UnreadFieldsFollowTheirRules already holds them to one value for both rows.
TEST_F(ThemeTableTest, XPLightRepeatsXPDarkInEveryField) {
  const TOrvTheme& dark = ThemeTable[thXPDark];
  const TOrvTheme& light = ThemeTable[thXPLight];
  EXPECT_EQ(dark.LineColor, light.LineColor);
  EXPECT_EQ(dark.ExtraColor1, light.ExtraColor1);
  EXPECT_EQ(dark.ExtraColor2, light.ExtraColor2);
  EXPECT_EQ(dark.GradientColor1, light.GradientColor1);
  EXPECT_EQ(dark.GradientColor2, light.GradientColor2);
  EXPECT_EQ(dark.GradientColor3, light.GradientColor3);
  EXPECT_EQ(dark.GradientColor4, light.GradientColor4);
  EXPECT_EQ(dark.GradientColor3DLight, light.GradientColor3DLight);
  EXPECT_EQ(dark.GradientColor3DDark, light.GradientColor3DDark);
  EXPECT_EQ(dark.TextColor1, light.TextColor1);
  EXPECT_EQ(dark.ExtraColor3, light.ExtraColor3);
  EXPECT_EQ(dark.ExtraColor4, light.ExtraColor4);
  EXPECT_EQ(dark.ExtraColor5, light.ExtraColor5);
  EXPECT_EQ(dark.GradientVertical, light.GradientVertical);
}

TEST_F(ThemeTableTest, OnlyTheAquaRowsHaveDifferentMiddleColours) {
  for (int ordinal = 1; ordinal < kThemeCount; ++ordinal) {
    bool aqua = ordinal == thVerticalAquaDark || ordinal == thVerticalAquaLight;
    // Checks both directions: thVerticalAquaDark must differ (0x333333 against 0x181818), while
    // thVerticalDark must match (0x222222 twice).
    EXPECT_EQ(ThemeTable[ordinal].GradientColor2 != ThemeTable[ordinal].GradientColor3, aqua)
        << ordinal;
  }
}

TEST(ThemeTableLifecycle, ShutdownReleasesTheNamesAndStartupRefillsThem) {
  OrvThemesInitialize();
  OrvThemesFinalize();
  for (const TOrvTheme& row : ThemeTable) {
    EXPECT_TRUE(row.TextFontName1.empty());
    EXPECT_TRUE(row.TextFontName3.empty());
  }
  // Filling again proves that a shutdown is not final, and leaves the names in place for whatever
  // test runs next in this process.
  OrvThemesInitialize();
  EXPECT_EQ(ThemeTable[thVerticalGreen].TextFontName2, "Tahoma");
}

}  // namespace
