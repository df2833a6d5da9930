#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "components/OrvLinkLabel.h"
#include "components/OrvStylePanel.h"
#include "framework/Form.h"
#include "framework/FrameworkScope.h"
#include "framework/Mouse.h"
#include "framework/Panel.h"
#include "framework/Screen.h"
#include "tests/support/HeadlessPlatform.h"

namespace {

using Edge = platform::MoveSizeEdge;
using Button = platform::MouseButton;

// A shape the panel never sets, to see whether it touched Screen.Cursor.
constexpr TCursor kUntouched = crHourGlass;

// A borderless form, 228 × 69 unless a test resizes it, shown on the
// headless backend, with a style panel on it. Input goes through the form's
// own event handling; the backend records the move and size loops.
class StylePanelMouseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form_ = std::make_unique<TForm>(nullptr);
    form_->SetBorderStyle(bsNone);
    form_->SetBounds(100, 100, 228, 69);
    panel_ = new TOrvStylePanel(form_.get());
    panel_->SetParent(form_.get());
    panel_->SetBounds(0, 0, 228, 23);
    form_->Show();
  }

  platform::WindowId Window() const { return form_->WindowHandle(); }

  void Pump() {
    platform::Event event;
    while (backend_.PeekEvent(event)) form_->HandleEvent(event);
  }

  // Positions in the form's coordinates.
  void MoveTo(int x, int y) {
    backend_.MoveMouse(Window(), x, y);
    Pump();
  }
  void Press(int x, int y, Button button = Button::Left) {
    backend_.PressButton(Window(), x, y, button);
    Pump();
  }
  void Release(int x, int y, Button button = Button::Left) {
    backend_.ReleaseButton(Window(), x, y, button);
    Pump();
  }

  // The move and size loops started since `from`.
  std::vector<Edge> LoopsSince(std::size_t from) const {
    std::vector<Edge> edges;
    const auto& requests = backend_.MoveSizeRequests();
    for (std::size_t i = from; i < requests.size(); ++i) edges.push_back(requests[i].Edge);
    return edges;
  }

  HeadlessPlatform platform_;
  platform::HeadlessBackend& backend_ = platform_.Backend();
  TFrameworkScope framework_{platform_.Services()};
  std::unique_ptr<TForm> form_;
  TOrvStylePanel* panel_ = nullptr;
};

struct ZoneCase {
  int PanelLeft, PanelTop;
  int X, Y;  // in the panel
  TCursor Expected;
};

// The pointer takes the sizing shape of the edge zone it is in, measured
// against the form: 5 pixels at the top and left, 4 at the bottom and right.
TEST_F(StylePanelMouseTest, PointerShapesFollowTheEdgeZones) {
  panel_->SetFormResize(true);
  const ZoneCase cases[] = {
      {0, 0, 2, 2, crSizeNWSE},    {0, 0, 226, 2, crSizeNESW},   {0, 0, 223, 2, crSizeNS},
      {0, 0, 224, 2, crSizeNESW},  {0, 0, 2, 10, crSizeWE},      {0, 0, 224, 10, crSizeWE},
      {0, 0, 100, 10, crDefault},  {0, 0, 4, 4, crSizeNWSE},     {0, 0, 5, 5, crDefault},
      {0, 0, 223, 5, crDefault},   {10, 30, 0, 0, crDefault},    {10, 30, 0, 5, crDefault},
      {0, 46, 2, 19, crSizeNESW},  {0, 46, 226, 19, crSizeNWSE}, {0, 46, 100, 19, crSizeNS},
      {0, 46, 100, 18, crDefault}, {0, 46, 100, 10, crDefault},
  };
  for (const ZoneCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.PanelLeft) + "," + std::to_string(c.PanelTop) + " + " +
                 std::to_string(c.X) + "," + std::to_string(c.Y));
    panel_->SetBounds(c.PanelLeft, c.PanelTop, 228, 23);
    Screen->SetCursor(kUntouched);
    MoveTo(c.PanelLeft + c.X, c.PanelTop + c.Y);
    EXPECT_EQ(Screen->GetCursor(), c.Expected);
  }
}

TEST_F(StylePanelMouseTest, WithoutFormResizeThePointerIsLeftAlone) {
  panel_->SetFormMove(true);
  panel_->SetFormMaximize(true);
  Screen->SetCursor(kUntouched);
  MoveTo(2, 2);
  EXPECT_EQ(Screen->GetCursor(), kUntouched);
}

// The shape stays application-wide after the pointer leaves the panel.
TEST_F(StylePanelMouseTest, TheSizingShapeOutlivesThePanel) {
  panel_->SetFormResize(true);
  MoveTo(2, 2);
  MoveTo(100, 50);
  EXPECT_EQ(Screen->GetCursor(), crSizeNWSE);
  EXPECT_EQ(backend_.Find(Window())->Cursor, platform::CursorShape::SizeNWSE);
  MoveTo(100, 10);
  EXPECT_EQ(Screen->GetCursor(), crDefault);
}

struct PressCase {
  bool Resize;
  bool Move;
  int X, Y;
  std::vector<Edge> Expected;
  bool CaptureKept;  // after a left press
};

// What one press does for each pair of switches, with every button alike.
TEST_F(StylePanelMouseTest, APressSizesOrMovesTheForm) {
  const PressCase cases[] = {
      {false, false, 2, 2, {}, true},
      {false, false, 100, 10, {}, true},
      {true, false, 2, 2, {Edge::TopLeft}, false},
      {true, false, 226, 10, {Edge::Right}, false},
      {true, false, 100, 2, {Edge::Top}, false},
      {true, false, 100, 10, {}, false},
      {false, true, 2, 2, {Edge::Move}, false},
      {false, true, 100, 10, {Edge::Move}, false},
      {true, true, 2, 10, {Edge::Left}, false},
      {true, true, 100, 10, {Edge::Move}, false},
  };
  for (const PressCase& c : cases) {
    for (Button button : {Button::Left, Button::Right, Button::Middle}) {
      SCOPED_TRACE(std::string(c.Resize ? "FormResize " : "") + (c.Move ? "FormMove " : "") +
                   "at " + std::to_string(c.X) + "," + std::to_string(c.Y) + " button " +
                   std::to_string(static_cast<int>(button)));
      panel_->SetFormResize(c.Resize);
      panel_->SetFormMove(c.Move);
      std::size_t before = backend_.MoveSizeRequests().size();
      MoveTo(c.X, c.Y);
      Press(c.X, c.Y, button);
      EXPECT_EQ(LoopsSince(before), c.Expected);
      if (button == Button::Left) {
        EXPECT_EQ(GetCaptureControl() == panel_, c.CaptureKept);
        EXPECT_EQ(backend_.GetCapture() != 0, c.CaptureKept);
      }
      Release(c.X, c.Y, button);
      // Well apart from the next press: no double click.
      backend_.AdvanceTime(1000);
    }
  }
}

// Each event is raised before the panel acts.
TEST_F(StylePanelMouseTest, RaisesItsMouseEventsFirst) {
  panel_->SetFormResize(true);
  panel_->SetFormMove(true);
  std::size_t loopsAtPress = 99;
  TCursor cursorAtMove = crDefault;
  panel_->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) {
    loopsAtPress = backend_.MoveSizeRequests().size();
  };
  panel_->OnMouseMove = [&](TObject*, TShiftState, int, int) {
    cursorAtMove = Screen->GetCursor();
  };
  Screen->SetCursor(kUntouched);
  MoveTo(2, 2);
  EXPECT_EQ(cursorAtMove, kUntouched);
  Press(100, 10);
  EXPECT_EQ(loopsAtPress, 0u);
  EXPECT_EQ(backend_.MoveSizeRequests().size(), 1u);
}

struct WidenCase {
  int Widen;
  std::vector<Edge> Expected;
};

// With both switches, a sizing that leaves the press point outside every
// edge zone of the resized form is followed by a move.
TEST_F(StylePanelMouseTest, AMoveFollowsASizingThatLeftTheEdge) {
  panel_->SetFormResize(true);
  panel_->SetFormMove(true);
  const WidenCase cases[] = {
      {0, {Edge::Right}},
      {2, {Edge::Right}},  // 226 > 230 - 5
      {3, {Edge::Right, Edge::Move}},
      {40, {Edge::Right, Edge::Move}},
  };
  for (const WidenCase& c : cases) {
    SCOPED_TRACE("widened by " + std::to_string(c.Widen));
    form_->SetBounds(100, 100, 228, 69);
    backend_.OnMoveSizeLoop = [&](const platform::HeadlessBackend::MoveSizeRequest& request,
                                  const platform::Rect& bounds) {
      platform::Rect result = bounds;
      if (request.Edge == Edge::Right) result.Right += c.Widen;
      return result;
    };
    std::size_t before = backend_.MoveSizeRequests().size();
    Press(226, 10);
    EXPECT_EQ(LoopsSince(before), c.Expected);
    EXPECT_EQ(form_->GetWidth(), 228 + c.Widen);
    Release(226, 10);
    backend_.AdvanceTime(1000);
  }
}

// In a form 8 pixels high the top zone wins where it overlaps the bottom.
TEST_F(StylePanelMouseTest, TopBeatsBottomInALowForm) {
  form_->SetBounds(100, 100, 228, 8);
  panel_->SetBounds(0, 0, 228, 8);
  panel_->SetFormResize(true);
  const Edge rows[8] = {Edge::Top, Edge::Top,    Edge::Top,    Edge::Top,
                        Edge::Top, Edge::Bottom, Edge::Bottom, Edge::Bottom};
  for (int y = 0; y < 8; ++y) {
    std::size_t before = backend_.MoveSizeRequests().size();
    Press(100, y);
    EXPECT_EQ(LoopsSince(before), std::vector<Edge>{rows[y]}) << "row " << y;
    Release(100, y);
    backend_.AdvanceTime(1000);
  }
}

struct StateCase {
  TWindowState Before;
  TWindowState After;
};

TEST_F(StylePanelMouseTest, ADoubleClickMaximizesOrRestores) {
  panel_->SetFormMaximize(true);
  const StateCase cases[] = {
      {wsNormal, wsMaximized}, {wsMaximized, wsNormal}, {wsMinimized, wsNormal}};
  for (const StateCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Before));
    form_->SetWindowState(c.Before);
    Press(50, 10);
    Release(50, 10);
    Press(50, 10);
    Release(50, 10);
    EXPECT_EQ(form_->GetWindowState(), c.After);
    EXPECT_EQ(backend_.GetWindowState(Window()), c.After == wsMaximized
                                                     ? platform::WindowState::Maximized
                                                     : platform::WindowState::Normal);
    backend_.AdvanceTime(1000);
  }
}

// The second press of a double click first toggles the state, then moves.
TEST_F(StylePanelMouseTest, ADoubleClickWithFormMoveMaximizesAndMoves) {
  panel_->SetFormMaximize(true);
  panel_->SetFormMove(true);
  Press(50, 10);
  Release(50, 10);
  EXPECT_EQ(form_->GetWindowState(), wsNormal);
  Press(50, 10);
  Release(50, 10);
  EXPECT_EQ(form_->GetWindowState(), wsMaximized);
  EXPECT_EQ(LoopsSince(0), (std::vector<Edge>{Edge::Move, Edge::Move}));
}

TEST_F(StylePanelMouseTest, WithoutFormMaximizeADoubleClickChangesNothing) {
  Press(50, 10);
  Release(50, 10);
  Press(50, 10);
  Release(50, 10);
  EXPECT_EQ(form_->GetWindowState(), wsNormal);
}

// A press on the panel dragged onto its link label and released there: the
// label hears its enter once the capture ends, so it takes its hot look and
// gives back the colour it had when the pointer leaves; the panel, which
// also hears its children's enter and leave, hears them in turn.
TEST_F(StylePanelMouseTest, ALinkLabelReachedWithTheButtonHeldLightsUpWhenReleased) {
  auto* label = new TOrvLinkLabel(form_.get());
  label->SetParent(panel_);
  label->SetBounds(150, 4, 40, 16);
  label->SetColorHot(clRed);
  const TColor rest = ColorToRGB(label->Font().GetColor());
  std::vector<std::string> heard;
  panel_->SetOnMouseEnter(TNotifyEvent([&](TObject*) { heard.push_back("enter"); }));
  panel_->SetOnMouseLeave(TNotifyEvent([&](TObject*) { heard.push_back("leave"); }));
  MoveTo(50, 10);
  Press(50, 10);
  MoveTo(160, 10);
  EXPECT_FALSE(label->GetHot());
  Release(160, 10);
  EXPECT_TRUE(label->GetHot());
  EXPECT_EQ(label->Font().GetColor(), clRed);
  MoveTo(100, 50);
  EXPECT_FALSE(label->GetHot());
  EXPECT_EQ(label->Font().GetColor(), rest);
  EXPECT_EQ(heard, (std::vector<std::string>{"enter", "leave", "enter", "leave"}));
}

// On a panel that lies on another control the switches do nothing.
TEST_F(StylePanelMouseTest, APanelThatIsNotOnAFormDoesNothing) {
  auto* holder = new TPanel(form_.get());
  holder->SetParent(form_.get());
  holder->SetBounds(0, 0, 228, 69);
  panel_->SetParent(holder);
  panel_->SetBounds(0, 0, 228, 23);
  panel_->SetFormResize(true);
  panel_->SetFormMove(true);
  panel_->SetFormMaximize(true);
  Screen->SetCursor(kUntouched);
  MoveTo(2, 2);
  EXPECT_EQ(Screen->GetCursor(), kUntouched);
  Press(2, 2);
  Release(2, 2);
  Press(2, 2);
  Release(2, 2);
  EXPECT_TRUE(backend_.MoveSizeRequests().empty());
  EXPECT_EQ(form_->GetWindowState(), wsNormal);
}

}  // namespace
