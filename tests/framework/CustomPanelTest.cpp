#include "framework/CustomPanel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/Form.h"
#include "framework/LayoutReader.h"
#include "framework/Panel.h"
#include "framework/StandardClasses.h"
#include "tests/support/HeadlessPlatform.h"

namespace {

constexpr TColor kFormColor = 0x00123456;
constexpr TColor kPanelColor = 0x00C0FFEE;

// A control that records the mouse presses it receives.
class TPressProbe : public TGraphicControl {
 public:
  explicit TPressProbe(TComponent* owner) : TGraphicControl(owner) {}
  std::vector<TPoint> Presses;

 protected:
  void MouseDown(TMouseButton, TShiftState, int x, int y) override { Presses.push_back({x, y}); }
  void Paint() override {
    Canvas.Brush.Color = clBlack;
    Canvas.FillRect(GetClientRect());
  }
};

class CustomPanelTest : public ::testing::Test {
 protected:
  CustomPanelTest() {
    form_ = std::make_unique<TForm>(nullptr);
    form_->SetBorderStyle(bsNone);
    form_->SetColor(kFormColor);
    form_->SetBounds(0, 0, 20, 12);
  }

  TPanel* AddPanel(int left, int top, int width, int height) {
    auto* panel = new TPanel(form_.get());
    panel->SetParent(form_.get());
    panel->SetBounds(left, top, width, height);
    panel->SetColor(kPanelColor);
    return panel;
  }

  // The form's pixels in rows x1..x2-1, y1..y2-1: 'H' button highlight,
  // 'S' button shadow, 'W' window frame, 'D' 3-D dark shadow, 'L' 3-D light,
  // 'p' the panel's colour, '.' the form's colour, 'k' black, '?' other.
  std::vector<std::string> Picture(TRect area) {
    form_->PaintAll();
    std::vector<std::string> rows;
    for (int y = area.Top; y < area.Bottom; ++y) {
      std::string row;
      for (int x = area.Left; x < area.Right; ++x) {
        TColor c = PixelToRgb(form_->Buffer().At(x, y));
        row += c == ColorToRGB(clBtnHighlight)  ? 'H'
               : c == ColorToRGB(clBtnShadow)   ? 'S'
               : c == ColorToRGB(clWindowFrame) ? 'W'
               : c == ColorToRGB(cl3DDkShadow)  ? 'D'
               : c == ColorToRGB(cl3DLight)     ? 'L'
               : c == kPanelColor               ? 'p'
               : c == kFormColor                ? '.'
               : c == clBlack                   ? 'k'
                                                : '?';
      }
      rows.push_back(row);
    }
    return rows;
  }

  HeadlessPlatform platform_;
  std::unique_ptr<TForm> form_;
};

TEST_F(CustomPanelTest, StartsWithThePanelDefaults) {
  TPanel panel(nullptr);
  EXPECT_EQ(panel.GetWidth(), 185);
  EXPECT_EQ(panel.GetHeight(), 41);
  EXPECT_EQ(panel.GetAlignment(), taCenter);
  EXPECT_EQ(panel.GetBevelOuter(), bvRaised);
  EXPECT_EQ(panel.GetBevelInner(), bvNone);
  EXPECT_EQ(panel.GetBevelWidth(), 1);
  EXPECT_EQ(panel.GetBorderWidth(), 0);
  EXPECT_EQ(panel.GetBorderStyle(), bsNone);
  EXPECT_EQ(panel.GetColor(), clBtnFace);
  EXPECT_TRUE(panel.GetFullRepaint());
  EXPECT_TRUE(panel.GetParentBackground());
  EXPECT_FALSE(panel.GetLocked());
  EXPECT_EQ(panel.GetClientRect(), (TRect{0, 0, 185, 41}));
}

struct BevelCase {
  const char* Name;
  TPanelBevel Outer;
  TPanelBevel Inner;
  int BevelWidth;
  int BorderWidth;
  bool ParentBackground;
  std::vector<std::string> Expected;
};

// Bevels are drawn from the outside in; the top and left edges take the
// first colour, the bottom and right edges (with both far corners) the
// second. The rest shows the panel's colour, or the parent through it.
TEST_F(CustomPanelTest, PaintsItsBevelsFromTheOutsideIn) {
  const BevelCase cases[] = {
      {"raised", bvRaised, bvNone, 1, 0, true, {"HHHHHS", "H....S", "H....S", "SSSSSS"}},
      {"lowered, own colour",
       bvLowered,
       bvNone,
       1,
       0,
       false,
       {"SSSSSH", "SppppH", "SppppH", "HHHHHH"}},
      {"two wide",
       bvRaised,
       bvNone,
       2,
       0,
       false,
       {"HHHHHHHS", "HHHHHHSS", "HHppppSS", "HHppppSS", "HSSSSSSS", "SSSSSSSS"}},
      {"border band and inner bevel",
       bvRaised,
       bvLowered,
       1,
       1,
       false,
       {"HHHHHHHS", "HppppppS", "HpSSSHpS", "HpSppHpS", "HpHHHHpS", "HppppppS", "SSSSSSSS"}},
      {"none", bvNone, bvNone, 1, 0, false, {"pppppp", "pppppp", "pppppp", "pppppp"}},
  };
  for (const BevelCase& c : cases) {
    SCOPED_TRACE(c.Name);
    int width = static_cast<int>(c.Expected[0].size());
    int height = static_cast<int>(c.Expected.size());
    TPanel* panel = AddPanel(2, 1, width, height);
    panel->SetBevelOuter(c.Outer);
    panel->SetBevelInner(c.Inner);
    panel->SetBevelWidth(c.BevelWidth);
    panel->SetBorderWidth(c.BorderWidth);
    panel->SetParentBackground(c.ParentBackground);
    EXPECT_EQ(Picture({2, 1, 2 + width, 1 + height}), c.Expected);
    delete panel;
  }
}

// A single border is a frame around the client area: a line in the window
// frame colour without Ctl3D, a sunken edge two pixels deep with it.
// Children, alignment and mouse positions count from inside the frame.
TEST_F(CustomPanelTest, ASingleBorderFramesTheClientArea) {
  TPanel* panel = AddPanel(1, 1, 8, 6);
  panel->SetBevelOuter(bvNone);
  panel->SetParentBackground(false);
  panel->SetBorderStyle(bsSingle);
  panel->SetCtl3D(false);
  EXPECT_EQ(panel->GetClientRect(), (TRect{0, 0, 6, 4}));
  auto* child = new TPressProbe(form_.get());
  child->SetParent(panel);
  child->SetBounds(0, 0, 2, 1);
  EXPECT_EQ(Picture({1, 1, 9, 7}), (std::vector<std::string>{
                                       "WWWWWWWW",
                                       "WkkppppW",
                                       "WppppppW",
                                       "WppppppW",
                                       "WppppppW",
                                       "WWWWWWWW",
                                   }));

  form_->Show();
  platform_.Backend().PressButton(form_->WindowHandle(), 3, 2);
  platform::Event event;
  while (platform_.Backend().PeekEvent(event)) form_->HandleEvent(event);
  EXPECT_EQ(child->Presses, (std::vector<TPoint>{{1, 0}}));

  panel->SetCtl3D(true);
  EXPECT_EQ(panel->GetClientRect(), (TRect{0, 0, 4, 2}));
  child->SetAlign(alClient);
  EXPECT_EQ(Picture({1, 1, 9, 7}), (std::vector<std::string>{
                                       "SSSSSSSH",
                                       "SDDDDDLH",
                                       "SDkkkkLH",
                                       "SDkkkkLH",
                                       "SLLLLLLH",
                                       "HHHHHHHH",
                                   }));
}

// Children are painted inside their parent only, and the paint cycle
// touches nothing outside the area it was asked to paint.
TEST_F(CustomPanelTest, ChildrenAreClippedToTheirParent) {
  TPanel* outer = AddPanel(1, 1, 6, 4);
  outer->SetBevelOuter(bvNone);
  outer->SetParentBackground(false);
  auto* child = new TPressProbe(form_.get());
  child->SetParent(outer);
  child->SetBounds(3, 2, 10, 10);
  EXPECT_EQ(Picture({0, 0, 9, 6}), (std::vector<std::string>{
                                       ".........",
                                       ".pppppp..",
                                       ".pppppp..",
                                       ".pppkkk..",
                                       ".pppkkk..",
                                       ".........",
                                   }));
}

struct CaptionCase {
  TAlignment Alignment;
  TBiDiMode BiDiMode;
  std::string Row;  // row 10 of the panel, columns 0 to 39
};

// The caption is one line in the panel's font, centred vertically in the
// area the bevels leave; the fixed-metric font inks columns 1 to 4 of each
// six-pixel cell. Right-to-left alignment swaps left and right.
TEST_F(CustomPanelTest, DrawsItsCaptionAligned) {
  const CaptionCase cases[] = {
      {taLeftJustify, bdLeftToRight, "H.kkkk..kkkk...........................S"},
      {taCenter, bdLeftToRight, "H..............kkkk..kkkk..............S"},
      {taRightJustify, bdLeftToRight, "H...........................kkkk..kkkk.S"},
      {taLeftJustify, bdRightToLeft, "H...........................kkkk..kkkk.S"},
  };
  form_->SetBounds(0, 0, 40, 21);
  TPanel* panel = AddPanel(0, 0, 40, 21);
  panel->SetCaption("AB");
  panel->GetFont()->SetColor(clBlack);
  for (const CaptionCase& c : cases) {
    SCOPED_TRACE(c.Row);
    panel->SetAlignment(c.Alignment);
    panel->SetBiDiMode(c.BiDiMode);
    EXPECT_EQ(Picture({0, 10, 40, 11})[0], c.Row);
    // The text's cell: rows 4 to 16, inked from its row 2 to its ascent.
    EXPECT_EQ(Picture({0, 5, 40, 6})[0], "H......................................S");
    EXPECT_EQ(Picture({0, 15, 40, 16})[0], "H......................................S");
  }
}

class PanelLayoutTest : public CustomPanelTest {
 protected:
  void SetUp() override { RegisterStandardClasses(); }

  static std::string Layout(const std::string& property) {
    return "object Form1: TForm\n"
           "  object Panel1: TPanel\n"
           "    " +
           property +
           "\n"
           "  end\n"
           "end\n";
  }
};

TEST_F(PanelLayoutTest, ReadsItsPropertiesFromALayout) {
  std::unique_ptr<TComponent> root(CreateComponentFromLayout(
      Layout("BevelOuter = bvLowered\n BevelWidth = 3\n BorderStyle = bsSingle\n"
             "Alignment = taLeftJustify\n Constraints.MinWidth = 40\n"
             "DragCursor = crDrag\n Locked = True"),
      nullptr));
  auto* panel = static_cast<TPanel*>(root->FindComponent("Panel1"));
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->GetBevelOuter(), bvLowered);
  EXPECT_EQ(panel->GetBevelWidth(), 3);
  EXPECT_EQ(panel->GetBorderStyle(), bsSingle);
  EXPECT_EQ(panel->GetAlignment(), taLeftJustify);
  EXPECT_EQ(panel->GetConstraints()->GetMinWidth(), 40);
  EXPECT_TRUE(panel->GetLocked());
}

struct BadValueCase {
  const char* Property;
  const char* Mentions;
};

TEST_F(PanelLayoutTest, RejectsValuesAPanelCannotTake) {
  const BadValueCase cases[] = {
      {"BevelWidth = 0", "BevelWidth"},
      {"BorderWidth = -1", "BorderWidth"},
      {"BorderStyle = bsSizeable", "bsSizeable"},
      {"Constraints.MaxHeight = -4", "negative"},
  };
  for (const BadValueCase& c : cases) {
    SCOPED_TRACE(c.Property);
    try {
      delete CreateComponentFromLayout(Layout(c.Property), nullptr);
      ADD_FAILURE() << "accepted";
    } catch (const ELayoutError& error) {
      EXPECT_EQ(error.Line(), 3);
      EXPECT_NE(std::string(error.what()).find(c.Mentions), std::string::npos) << error.what();
    }
  }
}

}  // namespace
