/*
 * Keeps the theme table and fills it at start-up from a compact constant table, so that the panel
 * can copy a row by its theme ordinal. OrvThemesInitialize joins the colours that vary by theme
 * with text settings that are the same for each named theme. It must run before a named theme is
 * set, because until then a row gives only zeros, which paint black.
 */
#include "components/OrvThemes.h"

std::array<TOrvTheme, kThemeCount> ThemeTable{};

const EnumInfo& GetEnumInfo(TOrvThemeTypes*) {
  // The parameter only picks this overload by its type and is not read. The names stand in the
  // order of the enumeration, so a new theme needs its name at the matching position.
  static const EnumInfo info{
      "TOrvThemeTypes",
      {"thCustom", "thHorizontalDark", "thHorizontalMedium", "thHorizontalLight", "thVerticalDark",
       "thVerticalDarkDisabled", "thVerticalMedium", "thVerticalLight", "thVerticalLightWhite",
       "thVerticalAquaDark", "thVerticalAquaLight", "thVerticalGreen", "thVerticalRed",
       "thVerticalYellow", "thVerticalBlue", "thVerticalWhite", "thXPDark", "thXPLight"}};
  return info;
}

namespace {

// The colours that vary from row to row, in field order.
struct ThemeColors {
  // The rows of kRows fill these fields by position. Swapping two colours here would compile and
  // silently exchange them in every theme.
  TColor Line, Gradient1, Gradient2, Gradient3, Gradient4, Light3D, Dark3D;
  bool Vertical;
  TColor Extra1, Extra2, Text1, Extra3, Extra4, Extra5;
};

constexpr TColor kExtraGrey = 0x08888888;

// Row n belongs to ordinal n + 1, since thCustom has no row: kRows[3] is thVerticalDark, ordinal
// 4. Colours are written blue, green, red, so 0x2222BB in the thVerticalRed row has red 0xBB and
// the other two at 0x22. A missing row would still compile and leave the last theme all zero.
constexpr ThemeColors kRows[kThemeCount - 1] = {
    // Line, gradient 1..4, 3-D light, 3-D dark, vertical; extra 1, 2, text 1, extra 3..5
    {0x555555, 0x000000, 0x666666, 0x666666, 0x000000, 0x999999, 0x333333, false,  //
     0xFFFFFF, 0xCCCCCC, 0xFFFFFF, clInactiveCaption, 0x000000, 0xFFFFFF},
    {0x555555, 0x666666, 0xBBBBBB, 0xBBBBBB, 0x666666, 0xEEEEEE, 0x999999, false,  //
     0xFFFFFF, 0xCCCCCC, 0xFFFFFF, clInactiveCaption, 0x000000, 0xFFFFFF},
    {0x888888, 0xBBBBBB, 0xFFFFFF, 0xFFFFFF, 0xBBBBBB, 0xFFFFFF, 0x999999, false,  //
     0xFFFFFF, 0xDDDDDD, 0x000000, clInactiveCaption, kExtraGrey, 0xFFFFFF},
    {0x000000, 0x444444, 0x222222, 0x222222, 0x000000, 0x999999, 0x000000, true,  //
     0xFFFFFF, 0xDDDDDD, 0xFFFFFF, clInactiveCaption, 0x000000, 0x999999},
    {0x000000, 0x555555, 0x333333, 0x333333, 0x111111, 0x999999, 0x000000, true,  //
     0xFFFFFF, 0xDDDDDD, 0xFFFFFF, clInactiveCaption, 0x000000, 0x999999},
    {0x000000, 0x999999, 0x777777, 0x777777, 0x555555, 0xCCCCCC, 0x000000, true,  //
     0xFFFFFF, 0xDDDDDD, 0xFFFFFF, clInactiveCaption, 0x000000, 0xBBBBBB},
    {0x888888, 0xEEEEEE, 0xDDDDDD, 0xDDDDDD, 0xCCCCCC, 0xFFFFFF, 0x808080, true,  //
     0xEEEEEE, 0xDDDDDD, 0x000000, clInactiveCaption, kExtraGrey, 0xFFFFFF},
    {0x888888, 0xFFFFFF, 0xEEEEEE, 0xEEEEEE, 0xDDDDDD, 0xFFFFFF, 0x808080, true,  //
     0xFFFFFF, 0xEEEEEE, 0x000000, clInactiveCaption, kExtraGrey, 0xFFFFFF},
    {0x000000, 0x666666, 0x333333, 0x181818, 0x000000, 0x666666, 0x000000, true,  //
     0xFFFFFF, 0xDDDDDD, 0xFFFFFF, clInactiveCaption, 0x000000, 0x999999},
    {0x888888, 0xFFFFFF, 0xDDDDDD, 0xD4D4D4, 0xCCCCCC, 0xFFFFFF, 0x808080, true,  //
     0xFFFFFF, 0xDDDDDD, 0x000000, clInactiveCaption, kExtraGrey, 0xFFFFFF},
    {0xC0C0C0, 0xAADDBB, 0x33BB66, 0x33BB66, 0x66DDAA, 0xAADDBB, 0x999999, true,  //
     0xFFFFFF, 0xDDDDDD, 0x000000, clInactiveCaption, kExtraGrey, 0xFFFFFF},
    {0xC0C0C0, 0xCCCCEE, 0x2222BB, 0x2222BB, 0x9999EE, 0xCCCCEE, 0x999999, true,  //
     0xFFFFFF, 0xDDDDDD, 0x000000, clInactiveCaption, kExtraGrey, 0xFFFFFF},
    {0xC0C0C0, 0xCCEEFF, 0x00BBDD, 0x00BBDD, 0x88EEFF, 0xCCEEFF, 0x999999, true,  //
     0xFFFFFF, 0xDDDDDD, 0x000000, clInactiveCaption, kExtraGrey, 0xFFFFFF},
    {0xC0C0C0, 0xFFCCBB, 0xCC2200, 0xCC2200, 0xFF8888, 0xFFCCBB, 0x999999, true,  //
     0xFFFFFF, 0xDDDDDD, 0x000000, clInactiveCaption, kExtraGrey, 0xFFFFFF},
    {0xC0C0C0, 0xFFFFFF, 0xDDDDDD, 0xDDDDDD, 0xEEEEEE, 0xFFFFFF, 0x999999, true,  //
     0xFFFFFF, 0xDDDDDD, 0x000000, clInactiveCaption, kExtraGrey, 0xFFFFFF},
    {0x962D00, 0xD68759, 0xB75B2D, 0xB75B2D, 0x962D00, 0xD28153, 0x999999, true,  //
     0xFADAC4, 0xF5BFA0, 0xFFFFFF, 0x962D00, 0x000000, 0xFFFFFF},
    {0x962D00, 0xD68759, 0xB75B2D, 0xB75B2D, 0x962D00, 0xD28153, 0x999999, true,  //
     0xFADAC4, 0xF5BFA0, 0xFFFFFF, 0x962D00, 0x000000, 0xFFFFFF},
};

}  // namespace

void OrvThemesInitialize() {
  // Starts at 1 because ordinal 0 would read kRows at index -1.
  for (int ordinal = 1; ordinal < kThemeCount; ++ordinal) {
    const ThemeColors& c = kRows[ordinal - 1];
    TOrvTheme& row = ThemeTable[static_cast<std::size_t>(ordinal)];
    row.LineColor = c.Line;
    row.ExtraColor1 = c.Extra1;
    row.ExtraColor2 = c.Extra2;
    row.GradientColor1 = c.Gradient1;
    row.GradientColor2 = c.Gradient2;
    row.GradientColor3 = c.Gradient3;
    row.GradientColor4 = c.Gradient4;
    row.GradientColor3DLight = c.Light3D;
    row.GradientColor3DDark = c.Dark3D;
    row.TextColor1 = c.Text1;
    row.TextStyle1 = {fsBold};
    row.TextFontName1 = "Tahoma";
    // The second and third text settings are the same in each filled row and so have no column in
    // kRows; only the first text colour varies.
    row.TextColor2 = 0x000000;
    row.TextStyle2 = {fsBold};
    row.TextFontName2 = "Tahoma";
    row.TextColor3 = 0x000000;
    row.TextStyle3 = {};
    row.TextFontName3 = "Tahoma";
    row.ExtraColor3 = c.Extra3;
    row.ExtraColor4 = c.Extra4;
    row.ExtraColor5 = c.Extra5;
    row.GradientVertical = c.Vertical;
  }
}

void OrvThemesFinalize() {
  for (TOrvTheme& row : ThemeTable) {
    // Swapping hands the old buffer to the temporary, which frees it at the end of the statement;
    // clear() could keep the memory allocated. The colours stay in the row.
    std::string().swap(row.TextFontName1);
    std::string().swap(row.TextFontName2);
    std::string().swap(row.TextFontName3);
  }
}
