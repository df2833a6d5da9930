// Labels with the fixed-metric engine: 6 pixels a character, 13 a line at
// Height -11; a character's ink is columns 1..4, rows 2..10 of its cell.

#include "framework/Label.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/Form.h"
#include "framework/LayoutReader.h"
#include "framework/StandardClasses.h"
#include "graphics/DrawText.h"
#include "tests/support/HeadlessPlatform.h"

namespace {

// No label colour used in these tests equals this one, so a pixel of it proves that the form shows
// through.
constexpr TColor kFormColor = 0x00203040;

class LabelTest : public ::testing::Test {
 protected:
  LabelTest() {
    form_ = std::make_unique<TForm>(nullptr);
    form_->SetBorderStyle(bsNone);
    form_->SetColor(kFormColor);
    form_->SetBounds(0, 0, 100, 60);
  }

  // The form is passed as owner and also set as parent, which is what makes the label paint. The
  // caption is set last, so the label is measured when it already has its parent and position.
  TLabel* AddLabel(const std::string& caption, int left = 0, int top = 0) {
    auto* label = new TLabel(form_.get());
    label->SetParent(form_.get());
    label->SetLeft(left);
    label->SetTop(top);
    label->SetCaption(caption);
    return label;
  }

  // Every call repaints the whole form first, so a property changed since the last call shows
  // without any invalidation. With bsNone there is no border to shift the coordinates: (0, 0) is
  // the form's top left pixel.
  TColor PixelAt(int x, int y) {
    form_->PaintAll();
    return PixelToRgb(form_->Buffer().At(x, y));
  }

  // Declared before form_, so the platform is there when the form is constructed and outlives it
  // on destruction. Swapping the two members would break both.
  HeadlessPlatform platform_;
  std::unique_ptr<TForm> form_;
};

struct SizeCase {
  // Becomes part of the test's name, so it must be unique and hold nothing but letters, digits and
  // underscores.
  const char* Name;
  std::string Caption;
  bool ShowAccelChar;
  int Width;
  int Height;
};

class LabelAutoSizeTest : public LabelTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(LabelAutoSizeTest, TakesTheSizeOfItsCaption) {
  const SizeCase& c = GetParam();
  // No case uses "x" as its caption, so the SetCaption below is a real change in every one, even
  // for the empty string.
  TLabel* label = AddLabel("x");
  label->SetShowAccelChar(c.ShowAccelChar);
  label->SetCaption(c.Caption);
  label->GetFont()->SetHeight(-11);  // a font change re-measures as well
  EXPECT_EQ(label->GetWidth(), c.Width);
  EXPECT_EQ(label->GetHeight(), c.Height);
}

// Widths are characters drawn times 6. "a&&b" draws as "a&b" with accelerators on, 3 * 6 = 18, and
// as all four characters with them off, 24. In "a\tb" the tab runs to column 8 and b makes the
// ninth column, 9 * 6 = 54. "two\nlines" takes its longer line, 5 * 6 = 30, and two lines of 13.
INSTANTIATE_TEST_SUITE_P(
    Cases, LabelAutoSizeTest,
    ::testing::Values(SizeCase{"Text", "abc", true, 18, 13},
                      SizeCase{"EmptyMeasuresOneBlank", "", true, 6, 13},
                      SizeCase{"LoneAmpersandMeasuresOneBlank", "&", true, 6, 13},
                      SizeCase{"LoneAmpersandShown", "&", false, 6, 13},
                      SizeCase{"EscapedAmpersand", "a&&b", true, 18, 13},
                      SizeCase{"AmpersandsShown", "a&&b", false, 24, 13},
                      SizeCase{"TabsExpand", "a\tb", true, 54, 13},
                      SizeCase{"TwoLines", "two\nlines", true, 30, 26}),
    [](const ::testing::TestParamInfo<SizeCase>& info) { return info.param.Name; });

TEST_F(LabelTest, StartsAtItsClassicSizeAndRemeasuresOnFontChange) {
  TLabel label(nullptr);
  // This size is a starting value and not a measurement: AutoSize is already on, yet nothing is
  // measured until a caption or font change.
  EXPECT_EQ(label.GetWidth(), 65);
  EXPECT_EQ(label.GetHeight(), 17);
  EXPECT_TRUE(label.GetAutoSize());
  EXPECT_FALSE(label.GetTransparent());
  label.SetCaption("ab");
  label.GetFont()->SetHeight(-20);
  EXPECT_EQ(label.GetHeight(), 22);
  // Only the line height follows the font in the fixed-metric engine; the width stays at 2 * 6.
  EXPECT_EQ(label.GetWidth(), 12);
}

TEST_F(LabelTest, RightJustifiedLabelKeepsItsRightEdge) {
  TLabel* label = AddLabel("abc", 50);
  label->SetAlignment(taRightJustify);
  label->SetCaption("abcdef");
  // The right edge starts at 50 + 18 = 68, so the longer caption has to grow leftwards, to 68 - 36
  // = 32.
  EXPECT_EQ(label->GetLeft(), 50 + 18 - 36);
  EXPECT_EQ(label->GetWidth(), 36);
  // Right-to-left alignment mirrors a left-justified label.
  TLabel* mirrored = AddLabel("abc", 50);
  mirrored->SetBiDiMode(bdRightToLeft);
  mirrored->SetCaption("a");
  // Shrinking from 18 to 6 pixels keeps the edge at 68 as well, so the left side moves from 50 to
  // 62.
  EXPECT_EQ(mirrored->GetLeft() + mirrored->GetWidth(), 68);
}

TEST_F(LabelTest, WithoutAutoSizeTheSizeStays) {
  TLabel* label = AddLabel("abc");
  label->SetAutoSize(false);
  label->SetBounds(0, 0, 40, 30);
  label->SetCaption("a much longer caption");
  label->GetFont()->SetHeight(-30);
  label->SetWordWrap(true);
  // The caption, font and word wrap changes would each re-measure an auto-sizing label; here none
  // may touch the bounds.
  EXPECT_EQ(label->BoundsRect(), (TRect{0, 0, 40, 30}));
  label->SetAutoSize(true);
  // Switching AutoSize on measures at once, without waiting for another change.
  EXPECT_NE(label->BoundsRect(), (TRect{0, 0, 40, 30}));
}

TEST_F(LabelTest, WordWrapBreaksAtTheCurrentWidth) {
  TLabel* label = AddLabel("x");
  // AutoSize stays off until the end. Left on, the caption would be measured as one line of 13 * 6
  // = 78 pixels and the width of 50 to wrap at would be lost.
  label->SetAutoSize(false);
  label->SetWidth(50);
  label->SetCaption("one two three");
  label->SetWordWrap(true);
  label->SetAutoSize(true);
  // In 50 pixels "one two" fits with 42, while "one two three" would need 78. That leaves two
  // lines, and the label narrows to the longer one.
  EXPECT_EQ(label->GetWidth(), 42);
  EXPECT_EQ(label->GetHeight(), 26);
}

TEST_F(LabelTest, OpaqueLabelFillsItsColourTransparentOneShowsTheParent) {
  TLabel* label = AddLabel("a", 10, 10);
  label->SetColor(clLime);
  // (10, 10) is column 0, row 0 of the character cell, where there is no ink, so it shows the
  // background. (11, 12) is column 1, row 2, the first inked pixel.
  EXPECT_EQ(PixelAt(10, 10), clLime);
  EXPECT_EQ(PixelAt(11, 12), ColorToRGB(clWindowText));
  label->SetTransparent(true);
  EXPECT_EQ(PixelAt(10, 10), kFormColor);
  EXPECT_EQ(PixelAt(11, 12), ColorToRGB(clWindowText));
}

TEST_F(LabelTest, FollowsTheParentsColourAndFontUntilGivenItsOwn) {
  TLabel* label = AddLabel("a");
  EXPECT_EQ(label->GetColor(), kFormColor);
  form_->GetFont()->SetHeight(-20);
  EXPECT_EQ(label->Font().GetHeight(), -20);
  EXPECT_EQ(label->GetHeight(), 22);
  // Changing the label's own font, if only its colour, ends the following, so the form's return to
  // -11 below must not reach it.
  label->GetFont()->SetColor(clRed);
  EXPECT_FALSE(label->GetParentFont());
  form_->GetFont()->SetHeight(-11);
  EXPECT_EQ(label->Font().GetHeight(), -20);
}

TEST_F(LabelTest, LayoutMovesTheCaptionDown) {
  struct Case {
    TTextLayout Layout;
    int FirstInkRow;
  };
  for (Case c : {Case{tlTop, 2}, Case{tlCenter, 10 + 2}, Case{tlBottom, 20 + 2}}) {
    TLabel* label = AddLabel("a");
    label->SetAutoSize(false);
    label->SetBounds(0, 0, 20, 33);
    label->SetLayout(c.Layout);
    label->SetColor(clWhite);
    int first = -1;
    for (int y = 0; y < 33 && first < 0; ++y) {
      // Column 1 is the leftmost column with ink, and the label is filled with white, so the first
      // pixel that isn't white is the top of the letter.
      if (PixelAt(1, y) != clWhite) first = y;
    }
    EXPECT_EQ(first, c.FirstInkRow) << c.Layout;
    // All three labels cover the same spot, so each is removed before the next one is added and
    // the form is painted again.
    delete label;
  }
}

TEST_F(LabelTest, DisabledCaptionIsEmbossed) {
  TLabel* label = AddLabel("a");
  label->SetEnabled(false);
  // The caption is drawn twice, the highlight copy one pixel right and down of the shadow one. (1,
  // 2) is the first ink of the shadow copy, and (5, 11) is the last ink of the shifted copy, which
  // the shadow copy doesn't reach.
  EXPECT_EQ(PixelAt(1, 2), ColorToRGB(clBtnShadow));
  EXPECT_EQ(PixelAt(5, 11), ColorToRGB(clBtnHighlight));
  // Painting in the two system colours must not leave the font changed.
  EXPECT_EQ(label->Font().GetColor(), clWindowText);
}

TEST(LabelBiDiTest, DrawTextFlagsFollowTheReadingAndAlignment) {
  struct Case {
    TBiDiMode Mode;
    std::uint32_t In;
    std::uint32_t Out;
  };
  // Only bdRightToLeft swaps left and right. The other two right-to-left modes add the reading
  // flag and keep the alignment, and centred text is never swapped.
  const Case cases[] = {
      {bdLeftToRight, dtLeft, dtLeft},
      {bdLeftToRight, dtRight, dtRight},
      {bdRightToLeft, dtLeft, dtRight | dtRtlReading},
      {bdRightToLeft, dtRight, dtLeft | dtRtlReading},
      {bdRightToLeft, dtCenter, dtCenter | dtRtlReading},
      {bdRightToLeftReadingOnly, dtLeft, dtLeft | dtRtlReading},
      {bdRightToLeftNoAlign, dtRight, dtRight | dtRtlReading},
  };
  TLabel label(nullptr);
  for (const Case& c : cases) {
    label.SetBiDiMode(c.Mode);
    // dtExpandTabs goes in with each case to show that flags unrelated to direction pass through.
    EXPECT_EQ(label.DrawTextBiDiModeFlags(c.In | dtExpandTabs), c.Out | dtExpandTabs)
        << c.Mode << " " << c.In;
  }
  TAlignment alignment = taLeftJustify;
  // The alignment is changed in place, and a second call undoes the first.
  ChangeBiDiModeAlignment(alignment);
  EXPECT_EQ(alignment, taRightJustify);
  ChangeBiDiModeAlignment(alignment);
  EXPECT_EQ(alignment, taLeftJustify);
  alignment = taCenter;
  ChangeBiDiModeAlignment(alignment);
  EXPECT_EQ(alignment, taCenter);
}

TEST_F(LabelTest, ReadFromALayoutItSizesOnceLoaded) {
  // The reader creates Label1 from its class name, so the classes have to be registered first.
  RegisterStandardClasses();
  TForm form(nullptr);
  ReadComponentLayout(form,
                      "object Form1: TForm\n"
                      "  object Label1: TLabel\n"
                      "    Left = 7\n"
                      "    Top = 6\n"
                      "    Height = 13\n"
                      "    Caption = 'Quellon 2007'\n"
                      "    Font.Charset = DEFAULT_CHARSET\n"
                      "    Font.Color = clWhite\n"
                      "    Font.Height = -11\n"
                      "    Font.Name = 'Tahoma'\n"
                      "    Font.Style = [fsBold]\n"
                      "    ParentFont = False\n"
                      "    Transparent = True\n"
                      "    Constraints.MaxWidth = 200\n"
                      "    DragMode = dmAutomatic\n"
                      "  end\n"
                      "end\n");
  auto* label = static_cast<TLabel*>(form.FindComponent("Label1"));
  ASSERT_NE(label, nullptr);
  // The layout gives no Width, so it comes from measuring the 12 characters of the caption, 12 * 6
  // = 72. Bold doesn't widen them in this engine.
  EXPECT_EQ(label->BoundsRect(), (TRect{7, 6, 7 + 72, 6 + 13}));
  EXPECT_TRUE(label->GetTransparent());
  EXPECT_FALSE(label->GetParentFont());
  EXPECT_TRUE(label->Font().GetStyle().Contains(fsBold));
  EXPECT_EQ(label->Font().GetColor(), clWhite);
  EXPECT_EQ(label->GetDragMode(), dmAutomatic);
  EXPECT_EQ(label->GetConstraints()->GetMaxWidth(), 200);
}

}  // namespace
