/*
 * Paints a style panel on a headless form and compares the pixels with what they should be. Tests
 * describe the wanted appearance in a Look, Apply hands it to the panel through its setters, and
 * Paint renders the form and copies its buffer into a Picture. The first tests hold hand-worked
 * rows and columns; the last one draws the same Look a second time with Reference, an independent
 * painter built on ReferenceRun, and compares the two pictures over many sizes and random looks.
 * The form and the panel share one size, so picture coordinates are panel coordinates.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "components/OrvStylePanel.h"
#include "components/OrvThemes.h"
#include "framework/Form.h"
#include "tests/support/HeadlessPlatform.h"

namespace {

// Magenta, unlike the colours of the fixed cases, so a pixel the panel leaves out shows the form
// behind it and fails the comparison.
constexpr TColor kFormColor = 0x00FF00FF;

// Everything Paint reads.
struct Look {
  // The colours and switches equal the panel's own initial ones, so a test has to name just the
  // values it changes. The size is that of the caption bar, not the panel's initial 185 × 41.
  int Width = 228;
  int Height = 23;
  TColor Color1 = 0x00666666;
  TColor Color2 = 0x00BBBBBB;
  TColor Color3 = 0x00BBBBBB;
  TColor Color4 = 0x00666666;
  TColor Light = 0x00EEEEEE;
  TColor Dark = 0x00999999;
  TColor Line = clBlack;
  TColor Fill = clBtnFace;
  bool Vertical = false;
  bool Gradient = true;
  bool Top = false;
  bool Bottom = false;
  bool Left = false;
  bool Right = false;
};

std::string Describe(const Look& look) {
  char text[256];
  // The digit counts are minimum widths: a system colour with a high byte in one of the %06X
  // places still prints in full. snprintf cuts at the buffer size and always ends the text.
  std::snprintf(text, sizeof text,
                "%dx%d %s runs %06X-%06X %06X-%06X 3-D %06X/%06X line %06X%s%s%s%s%s fill %08X",
                look.Width, look.Height, look.Vertical ? "vertical" : "horizontal", look.Color1,
                look.Color2, look.Color3, look.Color4, look.Light, look.Dark, look.Line,
                look.Gradient ? "" : " plain", look.Top ? " top" : "", look.Bottom ? " bottom" : "",
                look.Left ? " left" : "", look.Right ? " right" : "", look.Fill);
  return text;
}

// Colours as 0x00BBGGRR, row by row.
struct Picture {
  int Width = 0;
  int Height = 0;
  std::vector<TColor> Pixels;
  // Row-major, so y is widened before the product. Nothing checks the range: x must be below Width
  // and y below Height.
  TColor At(int x, int y) const { return Pixels[static_cast<std::size_t>(y) * Width + x]; }
};

// A borderless form exactly the panel's size, the panel on it at (0, 0).
class StylePanelPaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes first because tests of this fixture set themes and read ThemeTable. The form is never
    // shown; PaintAll fills its buffer without a window on screen.
    OrvThemesInitialize();
    form_ = std::make_unique<TForm>(nullptr);
    form_->SetBorderStyle(bsNone);
    form_->SetColor(kFormColor);
    panel_ = new TOrvStylePanel(form_.get());
    panel_->SetParent(form_.get());
  }

  void Size(int width, int height) {
    form_->SetBounds(0, 0, width, height);
    panel_->SetBounds(0, 0, width, height);
  }

  // Writes every field of the Look, because several cases share one panel and a value left out
  // here would leak from one case into the next.
  void Apply(const Look& look) {
    Size(look.Width, look.Height);
    panel_->SetGradientColor1(look.Color1);
    panel_->SetGradientColor2(look.Color2);
    panel_->SetGradientColor3(look.Color3);
    panel_->SetGradientColor4(look.Color4);
    panel_->SetGradientColor3DLight(look.Light);
    panel_->SetGradientColor3DDark(look.Dark);
    panel_->SetLineColor(look.Line);
    panel_->SetColor(look.Fill);
    panel_->SetGradientVertical(look.Vertical);
    panel_->SetGradient(look.Gradient);
    panel_->SetLineTop(look.Top);
    panel_->SetLineBottom(look.Bottom);
    panel_->SetLineLeft(look.Left);
    panel_->SetLineRight(look.Right);
  }

  Picture Paint() {
    form_->PaintAll();
    Picture picture;
    picture.Width = form_->Buffer().Width();
    picture.Height = form_->Buffer().Height();
    for (int y = 0; y < picture.Height; ++y) {
      for (int x = 0; x < picture.Width; ++x) {
        // Pushed row by row, the order At expects. The conversion brings buffer pixels to
        // 0x00BBGGRR, so they compare directly with TColor values.
        picture.Pixels.push_back(PixelToRgb(form_->Buffer().At(x, y)));
      }
    }
    return picture;
  }

  Picture Paint(const Look& look) {
    Apply(look);
    return Paint();
  }

  // Declared before the form so that it is destroyed after it; the form still needs the platform
  // while it goes down. The panel belongs to the form, hence the plain pointer.
  HeadlessPlatform platform_;
  std::unique_ptr<TForm> form_;
  TOrvStylePanel* panel_ = nullptr;
};

constexpr TColor Grey(unsigned level) {
  // Repeats the level in all three channels: 0x43 gives 0x434343. A level above 0xFF would carry
  // into the next channel.
  return level * 0x010101u;
}

// The main window's caption bar: one-row bands, the second pass from row
// 12, its last bands under the bottom border line and below the panel.
TEST_F(StylePanelPaintTest, CaptionBarRows) {
  Size(228, 23);
  panel_->SetTheme(thVerticalDark);
  panel_->SetLineTop(true);
  panel_->SetLineBottom(true);
  panel_->SetLineLeft(true);
  panel_->SetLineRight(true);
  Picture picture = Paint();
  // Row 0 is the top line and row 1 the 3-D line. The first run falls by 3 a row from row 2. The
  // second starts at 2 + 12 - 2 = 12, since 23 / 2 = 11.5 rounds to the even 12, and paints over
  // the rest of the first. Row 22 is the bottom line.
  const unsigned rows[23] = {0x00, 0x99, 0x43, 0x40, 0x3D, 0x3A, 0x37, 0x34, 0x31, 0x2E, 0x2B, 0x28,
                             0x21, 0x1E, 0x1B, 0x18, 0x15, 0x12, 0x0F, 0x0C, 0x09, 0x06, 0x00};
  for (int y = 0; y < 23; ++y) {
    EXPECT_EQ(picture.At(0, y), clBlack) << "row " << y;
    EXPECT_EQ(picture.At(227, y), clBlack) << "row " << y;
    for (int x = 1; x < 227; ++x) {
      ASSERT_EQ(picture.At(x, y), Grey(rows[y])) << "row " << y << " column " << x;
    }
  }
}

struct ColumnCase {
  int X;
  unsigned Level;
};

// Two-column bands, and the 3-D line shaded dark-light-dark.
TEST_F(StylePanelPaintTest, HorizontalDarkTheme) {
  Size(228, 23);
  panel_->SetTheme(thHorizontalDark);
  Picture picture = Paint();
  // The line climbs from 0x33 to 0x99 in 102 bands. 228 / 204 rounds to 1, so a band ends at its
  // rounded offset plus 2 and begins where the last one ended: band 0 takes columns 0 and 1, band
  // 1 column 2, band 2 column 3. The falling half starts at column 114.
  const ColumnCase line[] = {{0, 0x33},   {1, 0x33},   {2, 0x34},   {3, 0x35},  {113, 0x97},
                             {114, 0x99}, {115, 0x99}, {116, 0x98}, {227, 0x35}};
  for (const ColumnCase& c : line) EXPECT_EQ(picture.At(c.X, 0), Grey(c.Level)) << "column " << c.X;
  // Below the line each band starts at its own offset and paints over the tail of the one before.
  // Band 4 starts at 4.47, rounded to 4, and band 5 at 5.59, rounded to 6, so column 5 keeps level
  // 4. Column 113 stops at 0x65 because a run never reaches its end colour; the second run brings
  // 0x66.
  const ColumnCase body[] = {{0, 0},      {1, 0x01},   {4, 0x04},   {5, 0x04},
                             {113, 0x65}, {114, 0x66}, {115, 0x65}, {227, 0x01}};
  for (const ColumnCase& c : body) {
    for (int y = 1; y < 23; ++y) {
      ASSERT_EQ(picture.At(c.X, y), Grey(c.Level)) << "column " << c.X << " row " << y;
    }
  }
}

struct RowsCase {
  const char* Name;
  Look Panel;
  std::vector<TColor> Rows;  // the colour of each row, across the whole width
};

constexpr TColor kC = 0x00204060;
constexpr TColor kD = 0x00A0C0E0;
constexpr TColor kLight = 0x00EEEEEE;
constexpr TColor kLine = 0x00123456;

// Both ends of each run are equal, so each pass is a single band of half the height plus one. Dark
// stays unset because the vertical 3-D line uses Light alone.
Look Vertical(int height, TColor first, TColor second) {
  Look look;
  look.Width = 7;
  look.Height = height;
  look.Vertical = true;
  look.Color1 = look.Color2 = first;
  look.Color3 = look.Color4 = second;
  look.Light = kLight;
  look.Line = kLine;
  return look;
}

Look With(Look look, bool top, bool bottom) {
  look.Top = top;
  look.Bottom = bottom;
  return look;
}

// Expands run lengths: {1, kLight}, {10, kC}, {12, kD} becomes 23 entries. The counts must add up
// to the panel's height, which the test checks before it indexes the rows.
std::vector<TColor> Rows(std::initializer_list<std::pair<int, TColor>> runs) {
  std::vector<TColor> rows;
  for (const auto& [count, color] : runs) rows.insert(rows.end(), count, color);
  return rows;
}

// Runs of one colour, and the small heights where the passes and the last
// row's fill overlap the 3-D line and each other.
TEST_F(StylePanelPaintTest, VerticalRowsAtSmallAndEqualColourRuns) {
  // At height 5 a band is 2 + 1 = 3 rows and both passes start at row 1, so the second hides the
  // first and ends before row 4, which the last row's fill covers. At height 2 the second pass
  // starts at 1 + 1 - 2 = 0 and hides the 3-D line too.
  const RowsCase cases[] = {
      {"equal colours, height 23", Vertical(23, kC, kD), Rows({{1, kLight}, {10, kC}, {12, kD}})},
      {"height 5", Vertical(5, kC, kD), Rows({{1, kLight}, {4, kD}})},
      {"height 5, bottom line", With(Vertical(5, kC, kD), false, true),
       Rows({{1, kLight}, {3, kD}, {1, kLine}})},
      {"height 2", Vertical(2, kC, kD), Rows({{2, kD}})},
      {"height 2, top line", With(Vertical(2, kC, kD), true, false), Rows({{1, kLine}, {1, kD}})},
      {"height 1", Vertical(1, kC, kD), Rows({{1, kD}})},
      {"height 1, top line", With(Vertical(1, kC, kD), true, false), Rows({{1, kLine}})},
      {"top line alone", With(Vertical(23, kC, kD), true, false),
       Rows({{1, kLine}, {1, kLight}, {10, kC}, {11, kD}})},
  };
  for (const RowsCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Picture picture = Paint(c.Panel);
    ASSERT_EQ(picture.Height, static_cast<int>(c.Rows.size()));
    for (int y = 0; y < picture.Height; ++y) {
      for (int x = 0; x < picture.Width; ++x) {
        ASSERT_EQ(picture.At(x, y), c.Rows[static_cast<std::size_t>(y)])
            << "row " << y << " column " << x;
      }
    }
  }
}

struct BandCase {
  const char* Name;
  TColor From;
  TColor To;
  int Width;
  // Runs parallel to Colors; the test indexes both with one counter, so the lengths must match.
  std::vector<int> Columns;  // one column of each band
  std::vector<TColor> Colors;
};

// Band colours round i × step from its exact value, halves to even: a
// double-precision product would give band 5 of the second case green 0.
TEST_F(StylePanelPaintTest, BandColoursRoundTheExactProducts) {
  // In the first case green moves 0.5 a band: 0.5 gives 0, 1.5 gives 2 and 2.5 gives 2. In the
  // second the step is the double nearest to 0.1, which lies slightly above it, so five exact
  // steps pass 0.5 and give 1. Bands are 2 columns apart in both, so column 10 shows band 5.
  const BandCase cases[] = {
      {"halves go to even",
       0x000000,
       0x000306,
       24,
       {0, 2, 4, 6, 8, 10},
       {0x000000, 0x000001, 0x000102, 0x000203, 0x000204, 0x000205}},
      {"exact products", 0x000000, 0x00010A, 40, {8, 10, 12}, {0x000004, 0x000105, 0x000106}},
  };
  for (const BandCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Look look;
    look.Width = c.Width;
    look.Height = 2;
    look.Color1 = c.From;
    look.Color2 = c.To;
    // The second run starts at half the width, column 12 or 20, beyond the last column sampled,
    // and its white cannot be mistaken for a band of the first.
    look.Color3 = look.Color4 = 0x00FFFFFF;
    Picture picture = Paint(look);
    for (std::size_t i = 0; i < c.Columns.size(); ++i) {
      EXPECT_EQ(picture.At(c.Columns[i], 1), c.Colors[i]) << "column " << c.Columns[i];
    }
  }
}

TEST_F(StylePanelPaintTest, ShadedLineOfTenPixels) {
  Look look;
  look.Width = 10;
  look.Height = 3;
  look.Dark = 0x000000;
  look.Light = 0x000004;
  Picture picture = Paint(look);
  // Four bands with offsets 0, 1.25, 2.5 and 3.75 round to 0, 1, 2 and 4, so they end at 2, 3, 4
  // and 6. The falling half starts at column 5 and takes over there, which is why level 3 shows in
  // one column only.
  const TColor reds[10] = {0, 0, 1, 2, 3, 4, 4, 3, 2, 1};
  for (int x = 0; x < 10; ++x) EXPECT_EQ(picture.At(x, 0), reds[x]) << "column " << x;
}

// The plain fill and the border lines hand system colours to the canvas;
// the gradient arithmetic reads a system colour by its low bytes.
TEST_F(StylePanelPaintTest, SystemColours) {
  Look plain;
  plain.Width = 6;
  plain.Height = 4;
  plain.Gradient = false;
  plain.Fill = clBtnFace;
  plain.Line = clBtnShadow;
  plain.Left = true;
  Picture picture = Paint(plain);
  for (int y = 0; y < 4; ++y) {
    EXPECT_EQ(picture.At(0, y), ColorToRGB(clBtnShadow));
    for (int x = 1; x < 6; ++x) EXPECT_EQ(picture.At(x, y), ColorToRGB(clBtnFace));
  }

  Look runs = Vertical(23, clBtnFace, kD);
  // Equal to the low bytes of clBtnFace, so the first run has equal ends and becomes one flat
  // band.
  runs.Color2 = 0x0000000F;
  runs.Light = clBtnHighlight;
  picture = Paint(runs);
  EXPECT_EQ(picture.At(3, 0), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(picture.At(3, 1), TColor{0x00000F});
  // Keeps the check above meaningful: if the resolved colour equalled the low bytes, it could not
  // tell the two readings apart.
  EXPECT_NE(ColorToRGB(clBtnFace), TColor{0x00000F});
}

// ---------------------------------------------------------------------------
// The rules, restated as plainly as possible, for any size, colours, lines
// and direction.

// The integer nearest to x, halves to even: the default rounding mode.
std::int64_t Nearest(double x) {
  return static_cast<std::int64_t>(std::nearbyint(x));
}

// The integer nearest to the exact product n × x. The rounded product p and
// its exact error e (a fused multiply-add) sum to the product; only when p
// is a half does e decide.
std::int64_t NearestProduct(std::int64_t n, double x) {
  double f = static_cast<double>(n);
  double p = f * x;
  double e = std::fma(f, x, -p);
  // Rounding the product can land on a half but not cross it, so away from a half p alone is
  // enough. For 5 × 0.1, p is 0.5 and e is positive, which gives 1 where plain rounding gives 0.
  if (p - std::floor(p) != 0.5) return Nearest(p);
  auto below = static_cast<std::int64_t>(std::floor(p));
  if (e > 0) return below + 1;
  if (e < 0) return below;
  return below % 2 == 0 ? below : below + 1;
}

// One colour run over half of the extent. The channel that changes most sets the number of bands
// N, so it moves by one level a band while the others move by fractions.
struct ReferenceRun {
  ReferenceRun(TColor from, TColor to, int extent) {
    for (int c = 0; c < 3; ++c) {
      // The mask drops the high byte, so a system colour counts by its low three bytes here.
      Start[c] = static_cast<int>((from >> (8 * c)) & 0xFF);
      Delta[c] = static_cast<int>((to >> (8 * c)) & 0xFF) - Start[c];
      N = std::max(N, std::abs(Delta[c]));
    }
    // Equal ends still need one band, and S and Band divide by N.
    if (N == 0) N = 1;
    S = extent / (2.0 * N);
  }
  TColor Band(int i) const {
    TColor color = 0;
    for (int c = 0; c < 3; ++c) {
      double step = static_cast<double>(Delta[c]) / N;
      color |= static_cast<TColor>(Start[c] + NearestProduct(i, step)) << (8 * c);
    }
    return color;
  }
  int Offset(int i) const { return static_cast<int>(NearestProduct(i, S)); }
  // The extra pixel closes gaps: with S = 1.12 neighbouring offsets can lie 2 apart although S
  // rounds to 1.
  int Thickness() const { return static_cast<int>(Nearest(S)) + 1; }

  int Start[3] = {};
  int Delta[3] = {};
  int N = 0;
  double S = 0;
};

constexpr TColor kUnpainted = 0xFFFFFFFF;

// Paints in layers, later ones over earlier ones: the 3-D line, the first pass, the second pass,
// then the border lines. The order decides the result wherever they overlap.
Picture Reference(const Look& look) {
  const int w = look.Width;
  const int h = look.Height;
  Picture picture{w, h, std::vector<TColor>(static_cast<std::size_t>(w) * h, kUnpainted)};
  // Left and top are included, right and bottom are not. Clipping is needed because bands run past
  // the far edge, and at height 1 the second pass starts at row -1.
  auto block = [&](int x1, int y1, int x2, int y2, TColor color) {
    for (int y = std::max(0, y1); y < std::min(h, y2); ++y) {
      for (int x = std::max(0, x1); x < std::min(w, x2); ++x) {
        picture.Pixels[static_cast<std::size_t>(y) * w + x] = color;
      }
    }
  };
  // A line from (from, y) to (to, y), its end left out.
  auto row = [&](int from, int to, int y, TColor color) {
    if (to > from) block(from, y, to, y + 1, color);
    if (to < from) block(to + 1, y, from + 1, y + 1, color);
  };
  const int top = look.Top ? 2 : 1;
  if (!look.Gradient) {
    block(0, 0, w, h, ColorToRGB(look.Fill));
  } else {
    if (look.Vertical) {
      row(0, w, top - 1, ColorToRGB(look.Light));
    } else {
      ReferenceRun left(look.Dark, look.Light, w);
      int at = 0;
      for (int i = 0; i < left.N; ++i) {
        int end = left.Offset(i) + left.Thickness();
        row(at, end, top - 1, left.Band(i));
        // Segments join end to end, unlike the body bands. A band whose end does not advance draws
        // nothing.
        at = end;
      }
      ReferenceRun right(look.Light, look.Dark, w);
      int middle = static_cast<int>(Nearest(w / 2.0));
      at = middle;
      for (int i = 0; i < right.N; ++i) {
        int end = middle + right.Offset(i) + right.Thickness();
        row(at, end, top - 1, right.Band(i));
        at = end;
      }
    }
    const int extent = look.Vertical ? h : w;
    ReferenceRun first(look.Color1, look.Color2, extent);
    ReferenceRun second(look.Color3, look.Color4, extent);
    int lastEdge = 0;
    TColor lastColor = 0;
    for (int pass = 0; pass < 2; ++pass) {
      const ReferenceRun& run = pass == 0 ? first : second;
      int base = look.Vertical ? (pass == 0 ? top : top + static_cast<int>(Nearest(h / 2.0)) - 2)
                               : (pass == 0 ? 0 : static_cast<int>(Nearest(w / 2.0)));
      for (int i = 0; i < run.N; ++i) {
        int from = base + run.Offset(i);
        int to = from + run.Thickness();
        if (look.Vertical) {
          block(0, from, w, to, run.Band(i));
        } else {
          block(from, top, to, h, run.Band(i));
        }
        lastEdge = to;
        lastColor = run.Band(i);
      }
    }
    // When the last band stops just short of the last row, that row takes its colour. The bottom
    // line would cover the row anyway, so the fill is left out with it.
    if (look.Vertical && lastEdge == h - 1 && !look.Bottom) block(0, h - 1, w, h, lastColor);
  }
  TColor line = ColorToRGB(look.Line);
  if (look.Top) row(0, w, 0, line);
  if (look.Bottom) row(0, w, h - 1, line);
  if (look.Left) block(0, 0, 1, h, line);
  if (look.Right) block(w - 1, 0, w, h, line);
  return picture;
}

TColor RandomColor(std::mt19937& random) {
  std::uniform_int_distribution<int> kind(0, 9);
  std::uniform_int_distribution<std::uint32_t> any(0, 0x00FFFFFF);
  switch (kind(random)) {
    case 0:
      return clBtnFace;  // a system colour
    case 1:
      return clBtnShadow;
    case 2:
      return 0x00666666;  // equal ends are likely
    default:
      return any(random);
  }
}

// Every size, direction, theme, colour and line combination paints as the
// rules say, and covers every pixel of the panel.
TEST_F(StylePanelPaintTest, AgreesWithTheRulesEverywhere) {
  const int widths[] = {1, 2, 3, 4, 5, 7, 10, 16, 33, 228, 301};
  const int heights[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 22, 23, 24, 41, 69, 100};
  // A fixed seed repeats the same looks on each run with a given standard library, so a failure
  // can be reproduced.
  std::mt19937 random(2007);
  std::uniform_int_distribution<int> theme(1, kThemeCount - 1);
  std::uniform_int_distribution<int> bits(0, 15);
  std::uniform_int_distribution<int> percent(0, 99);
  for (int width : widths) {
    for (int height : heights) {
      for (int round = 0; round < 8; ++round) {
        Look look;
        look.Width = width;
        look.Height = height;
        // Three rounds take their colours from theme rows and five from random values, which gives
        // 11 × 16 × 8 = 1408 looks.
        if (round < 3) {
          const TOrvTheme& row = ThemeTable[static_cast<std::size_t>(theme(random))];
          look.Color1 = row.GradientColor1;
          look.Color2 = row.GradientColor2;
          look.Color3 = row.GradientColor3;
          look.Color4 = row.GradientColor4;
          look.Light = row.GradientColor3DLight;
          look.Dark = row.GradientColor3DDark;
          look.Line = row.LineColor;
          look.Vertical = row.GradientVertical;
        } else {
          look.Color1 = RandomColor(random);
          look.Color2 = RandomColor(random);
          look.Color3 = RandomColor(random);
          look.Color4 = RandomColor(random);
          look.Light = RandomColor(random);
          look.Dark = RandomColor(random);
          look.Line = RandomColor(random);
          look.Fill = RandomColor(random);
          look.Vertical = round % 2 == 0;
          look.Gradient = percent(random) >= 10;
        }
        // One draw picks all four sides: 5 is top and left.
        int lines = bits(random);
        look.Top = (lines & 1) != 0;
        look.Bottom = (lines & 2) != 0;
        look.Left = (lines & 4) != 0;
        look.Right = (lines & 8) != 0;

        Picture expected = Reference(look);
        Picture actual = Paint(look);
        ASSERT_EQ(actual.Width, width);
        ASSERT_EQ(actual.Height, height);
        for (int y = 0; y < height; ++y) {
          for (int x = 0; x < width; ++x) {
            // Checks the reference itself: its rules have to cover the whole panel before its
            // colours can judge the real painting.
            ASSERT_NE(expected.At(x, y), kUnpainted)
                << Describe(look) << ": the rules leave " << x << "," << y << " unpainted";
            ASSERT_EQ(actual.At(x, y), expected.At(x, y))
                << Describe(look) << " at " << x << "," << y;
          }
        }
      }
    }
  }
}

}  // namespace
