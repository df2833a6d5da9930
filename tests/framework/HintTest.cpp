// Tool tips and the application's timers, driven through the headless
// backend's clock. The fixed-metric engine makes text 6 pixels a character
// and 13 a line, its ink in columns 1..4 and rows 2..10 of each cell.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/Application.h"
#include "framework/Form.h"
#include "framework/FrameworkScope.h"
#include "framework/HintWindow.h"
#include "framework/SpeedButton.h"
#include "tests/support/HeadlessPlatform.h"

namespace {

// Resolves system colours such as clInfoBk to their RGB value first, then packs that the way
// PixelAt reports a pixel, so the two can be compared directly.
std::uint32_t Px(TColor color) {
  return RgbToPixel(ColorToRGB(color));
}

class HintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = new TForm(Application);
    form->SetBorderStyle(bsNone);
    // Without a border the client area starts at the window's corner, so a pointer at (10, 10) in
    // the form is at (110, 210) on the screen.
    form->SetBounds(100, 200, 228, 46);
    form->Show();
    lock = AddButton(4, "Lock Console");
    logoff = AddButton(40, "Logoff User");
  }

 public:
  // A flat 36 × 36 button in the row at the top of the form.
  TSpeedButton* AddButton(int left, const std::string& hint) {
    auto* button = new TSpeedButton(form);
    button->SetParent(form);
    button->SetBounds(left, 4, 36, 36);
    button->SetFlat(true);
    button->SetHint(hint);
    // The button's own ShowHint then counts rather than the form's, which stays off unless a test
    // turns it on.
    button->SetParentShowHint(false);
    button->SetShowHint(true);
    return button;
  }

  // Takes form coordinates. The move is delivered before this returns, and the clock stands still,
  // so a test counts its pauses from here.
  void Move(int x, int y) {
    backend.MoveMouse(form->WindowHandle(), x, y);
    Application->ProcessMessages();
  }
  // Moves the clock in one jump and then runs what has come due, so 499 followed by 1 pins an
  // event to the millisecond.
  void Advance(std::uint32_t ms) {
    backend.AdvanceTime(ms);
    Application->ProcessMessages();
  }

  // The application may have no hint window yet, hence the null check. Otherwise the framework's
  // own state and the backend's window must both say the hint is visible.
  bool HintShowing() const {
    THintWindow* hint = Application->HintWindow();
    if (hint == nullptr || !hint->IsShowing()) return false;
    const auto* window = backend.Find(hint->WindowHandle());
    return window != nullptr && window->Visible;
  }
  // Empty while no hint shows, so comparing with a caption also checks that the hint is up.
  std::string HintText() const {
    return HintShowing() ? Application->HintWindow()->GetCaption() : std::string();
  }
  // In screen coordinates. Call it only once a hint window exists, since the pointer is not
  // checked here.
  platform::Rect HintBounds() const {
    return backend.GetWindowBounds(Application->HintWindow()->WindowHandle());
  }

  // The order of these members matters: the scope is built on the platform's services, before
  // SetUp uses Application, and is destroyed first, while those services still exist.
  HeadlessPlatform platform_;
  platform::HeadlessBackend& backend = platform_.Backend();
  TFrameworkScope framework{platform_.Services()};
  TForm* form = nullptr;
  TSpeedButton* lock = nullptr;
  TSpeedButton* logoff = nullptr;
};

TEST_F(HintTest, ShowsTheHintBelowThePointerAfterThePause) {
  Move(10, 10);
  Advance(499);
  EXPECT_FALSE(HintShowing());
  Advance(1);
  ASSERT_TRUE(HintShowing());
  EXPECT_EQ(HintText(), "Lock Console");
  // Pointer at (110, 210) on the screen; 12 characters and one line, plus a
  // frame and a two-pixel margin on each side.
  EXPECT_EQ(HintBounds(), (platform::Rect{110, 230, 110 + 78, 230 + 19}));

  const auto* window = backend.Find(Application->HintWindow()->WindowHandle());
  EXPECT_EQ(window->Params.Style, platform::kStylePopup);
  EXPECT_EQ(window->Params.ExStyle, platform::kExStyleToolWindow | platform::kExStyleTopmost);
  platform::WindowId id = Application->HintWindow()->WindowHandle();
  EXPECT_EQ(backend.PixelAt(id, 0, 0), Px(clWindowFrame));
  // The window is 12 × 6 + 2 × 3 = 78 wide and 13 + 2 × 3 = 19 high, so (77, 18) is its last
  // pixel.
  EXPECT_EQ(backend.PixelAt(id, 77, 18), Px(clWindowFrame));
  EXPECT_EQ(backend.PixelAt(id, 1, 1), Px(clInfoBk));
  // The first letter's cell starts at (3, 3) and its ink one column in.
  EXPECT_EQ(backend.PixelAt(id, 3, 5), Px(clInfoBk));
  // Column 1, row 2 of the cell at (3, 3), the first pixel that can hold ink.
  EXPECT_EQ(backend.PixelAt(id, 4, 5), Px(clInfoText));
  EXPECT_EQ(backend.PixelAt(id, 76, 17), Px(clInfoBk));
}

TEST_F(HintTest, TheHintFollowsTheScaleOfTheFormItShowsFor) {
  platform::Event scaled;
  scaled.Type = platform::Event::Kind::DpiChanged;
  scaled.Window = form->WindowHandle();
  // X carries the new DPI: 192 is 200 %, as 96 is 100 %.
  scaled.X = 192;
  form->HandleEvent(scaled);
  Move(20, 20);
  Advance(500);
  ASSERT_TRUE(HintShowing());
  EXPECT_EQ(Application->HintWindow()->Font().GetHeight(), -22);
  const int tall = HintBounds().Height();
  // The bound is 28 in integer arithmetic, between the 19 of the unscaled hint and a full
  // doubling.
  EXPECT_GT(tall, 19 * 3 / 2);

  // Back at 100 %, the next hint is at the font's own size again.
  scaled.X = 96;
  form->HandleEvent(scaled);
  Move(60, 20);
  Advance(500);
  ASSERT_EQ(HintText(), "Logoff User");
  EXPECT_EQ(Application->HintWindow()->Font().GetHeight(), -11);
  EXPECT_EQ(HintBounds().Height(), 19);
}

TEST_F(HintTest, MovingWithinTheControlDoesNotRestartThePause) {
  Move(10, 10);
  Advance(300);
  Move(20, 20);
  Advance(190);
  EXPECT_TRUE(HintShowing());
  EXPECT_EQ(HintText(), "Lock Console");
}

TEST_F(HintTest, HidesAfterTheHidePauseAndStaysHiddenOverTheSameControl) {
  Move(10, 10);
  Advance(500);
  // The hide pause is 2500 ms, so the hint is still up one millisecond before it ends.
  Advance(2499);
  EXPECT_TRUE(HintShowing());
  Advance(1);
  EXPECT_FALSE(HintShowing());
  Move(12, 12);
  Advance(3000);
  EXPECT_FALSE(HintShowing());
  // Leaving and coming back starts over.
  Move(100, 42);
  Move(12, 12);
  Advance(500);
  EXPECT_TRUE(HintShowing());
}

// Act is a plain function pointer, so its lambdas can capture nothing and get what they need as
// arguments. Name becomes part of the test's name and so must be unique and made of letters,
// digits or underscores.
struct HideCase {
  const char* Name;
  void (*Act)(HintTest&, platform::HeadlessBackend&, platform::WindowId);
};

class HintHideTest : public HintTest, public ::testing::WithParamInterface<HideCase> {};

TEST_P(HintHideTest, HidesAtOnceAndDoesNotComeBackWithoutAMove) {
  Move(10, 10);
  Advance(500);
  ASSERT_TRUE(HintShowing());
  GetParam().Act(*this, backend, form->WindowHandle());
  Application->ProcessMessages();
  EXPECT_FALSE(HintShowing());
  // Twice the normal pause, enough for a hint that had been started again to appear.
  Advance(1000);
  EXPECT_FALSE(HintShowing());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HintHideTest,
    ::testing::Values(
        HideCase{"PointerOntoAControlWithoutHint",
                 [](HintTest&, platform::HeadlessBackend& b, platform::WindowId w) {
                   // Right of both buttons, which end at 76, but still on the form, which has no
                   // hint of its own.
                   b.MoveMouse(w, 200, 20);
                 }},
        HideCase{"PointerLeftTheWindow", [](HintTest&, platform::HeadlessBackend& b,
                                            platform::WindowId w) { b.LeaveWindow(w); }},
        HideCase{"LeftPress", [](HintTest&, platform::HeadlessBackend& b,
                                 platform::WindowId w) { b.PressButton(w, 10, 10); }},
        HideCase{"RightPress",
                 [](HintTest&, platform::HeadlessBackend& b, platform::WindowId w) {
                   b.PressButton(w, 10, 10, platform::MouseButton::Right);
                 }},
        HideCase{"HintsSwitchedOff", [](HintTest&, platform::HeadlessBackend&,
                                        platform::WindowId) { Application->SetShowHint(false); }}),
    [](const ::testing::TestParamInfo<HideCase>& info) { return info.param.Name; });

TEST_F(HintTest, APressedButtonShowsItsHintAgainAfterTheNextMove) {
  Move(10, 10);
  Advance(500);
  backend.PressButton(form->WindowHandle(), 10, 10);
  backend.ReleaseButton(form->WindowHandle(), 10, 10);
  Application->ProcessMessages();
  EXPECT_FALSE(HintShowing());
  // One pixel on the same button is enough after a press, whereas a hint that ran out its hide
  // pause needs the pointer to leave first.
  Move(11, 11);
  Advance(500);
  EXPECT_TRUE(HintShowing());
}

TEST_F(HintTest, NoHintWithoutShowHint) {
  TSpeedButton* quiet = AddButton(112, "Standby");
  quiet->SetShowHint(false);
  Move(120, 10);
  Advance(600);
  EXPECT_FALSE(HintShowing());
  // The application's switch overrides the ShowHint that the first button still has set.
  Application->SetShowHint(false);
  Move(10, 10);
  Advance(600);
  EXPECT_FALSE(HintShowing());
}

TEST_F(HintTest, ParentShowHintFollowsTheParentAndLendsItsHint) {
  TSpeedButton* child = AddButton(112, "");
  // Undoes what AddButton set: the child now takes ShowHint from the form, where it is still off.
  child->SetParentShowHint(true);
  form->SetHint("Form hint|with a long part");
  Move(120, 10);
  Advance(600);
  EXPECT_FALSE(HintShowing());
  form->SetShowHint(true);
  Move(121, 10);
  Advance(600);
  // The child's own hint is empty, so the form's is used, and only the part before the bar is
  // shown.
  EXPECT_EQ(HintText(), "Form hint");
}

TEST_F(HintTest, FromOneHintStraightToTheNextTheWaitIsShort) {
  Move(10, 10);
  Advance(500);
  Move(50, 10);
  EXPECT_EQ(HintText(), "Lock Console");
  // The old hint stays up during the short wait of 50 ms and is then replaced.
  Advance(49);
  EXPECT_EQ(HintText(), "Lock Console");
  Advance(1);
  EXPECT_EQ(HintText(), "Logoff User");
  EXPECT_EQ(HintBounds().Left, 150);
}

TEST_F(HintTest, BeforeAnyHintShowsANewControlWaitsTheFullPause) {
  Move(10, 10);
  Advance(300);
  Move(50, 10);
  Advance(300);
  EXPECT_FALSE(HintShowing());
  // The 300 ms on the first button do not count: 300 + 200 on the second make up the full 500.
  Advance(200);
  EXPECT_EQ(HintText(), "Logoff User");
}

TEST_F(HintTest, TheHintStaysOnTheScreen) {
  form->SetBounds(1000, 740, 228, 46);
  Move(10, 10);
  Advance(500);
  ASSERT_TRUE(HintShowing());
  // Below the pointer at (1010, 750) the hint would reach 1088 across and 789 down, so it is moved
  // back to touch the right and bottom edges.
  EXPECT_EQ(HintBounds(), (platform::Rect{1024 - 78, 768 - 19, 1024, 768}));
}

TEST_F(HintTest, TheHintStaysOnTheMonitorOfItsForm) {
  struct Case {
    const char* where;
    platform::Rect formBounds;
    int pointerX;  // on "Lock Console" (78 × 19) or "Logoff User" (72 × 19)
    platform::Rect hint;
  };
  // The form's larger part picks the monitor, not the pointer. In the second case 120 of 228
  // pixels lie left of 0, so a hint that would span -50 to 22 is pushed back to end at 0. In the
  // third the pointer is at -20, yet the hint starts at 0 on the primary.
  const Case cases[] = {
      {"right, into its far corner", {2900, 850, 3128, 896}, 10, {2944 - 78, 880 - 19, 2944, 880}},
      {"mostly left, off its right edge", {-120, 10, 108, 56}, 70, {-72, 40, 0, 59}},
      {"mostly primary, the pointer on the left", {-30, 300, 198, 346}, 10, {0, 330, 78, 349}},
  };
  backend.SetMonitors({{0, 0, 1024, 768}, {1024, -200, 2944, 880}, {-1280, 0, 0, 1024}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    form->SetBounds(c.formBounds.Left, c.formBounds.Top, c.formBounds.Width(),
                    c.formBounds.Height());
    Move(c.pointerX, 10);
    Advance(500);
    ASSERT_TRUE(HintShowing());
    EXPECT_EQ(HintBounds(), c.hint);
    Move(200, 40);  // off the buttons: the hint goes
  }
}

TEST_F(HintTest, AControlThatGoesAwayTakesItsPendingHintWithIt) {
  Move(10, 10);
  delete lock;
  Advance(600);
  EXPECT_FALSE(HintShowing());
  // The application must not keep a pointer to the deleted button.
  EXPECT_EQ(Application->HintControl(), nullptr);
}

TEST_F(HintTest, AControlThatGoesAwayTakesItsShowingHintWithIt) {
  Move(10, 10);
  Advance(500);
  ASSERT_TRUE(HintShowing());
  delete lock;
  // Checked without pumping messages: the hint has to go during the delete itself.
  EXPECT_FALSE(HintShowing());
  // Runs past the hide pause with the button gone, which must not touch it.
  Advance(3000);
}

// --- Timers ---

TEST_F(HintTest, TimersRepeatUntilKilled) {
  int ticks = 0;
  platform::TimerId timer = Application->SetTimer(100, [&] { ++ticks; });
  ASSERT_NE(timer, 0u);
  for (int i = 0; i < 3; ++i) Advance(100);
  EXPECT_EQ(ticks, 3);
  Application->KillTimer(timer);
  Advance(500);
  EXPECT_EQ(ticks, 3);
}

TEST_F(HintTest, ATimerMayKillItselfAndAnother) {
  std::vector<std::string> fired;
  platform::TimerId second = 0;
  platform::TimerId first = 0;
  // Both timers come due at 50 ms, and the first must stop the second before its turn. The
  // callback still reads `second` after killing its own timer, so it has to stay alive until it
  // returns. Both ids are captured by reference because they are assigned only after the lambda is
  // made.
  first = Application->SetTimer(50, [&] {
    fired.push_back("first");
    Application->KillTimer(first);
    Application->KillTimer(second);
  });
  second = Application->SetTimer(50, [&] { fired.push_back("second"); });
  Advance(200);
  EXPECT_EQ(fired, std::vector<std::string>{"first"});
}

// With nothing else to do the loop sleeps until the next timer.
TEST_F(HintTest, TheLoopWaitsForTheNextTimer) {
  int ticks = 0;
  platform::TimerId timer = 0;
  timer = Application->SetTimer(1000, [&] {
    if (++ticks == 2) {
      Application->KillTimer(timer);
      Application->Terminate();
    }
  });
  std::uint32_t start = backend.NowMs();
  Application->Run();
  EXPECT_EQ(ticks, 2);
  // Nothing here advances the clock by hand, so the 2 × 1000 ms come from the loop's own waiting.
  // The unsigned difference holds even if the counter wraps.
  EXPECT_EQ(backend.NowMs() - start, 2000u);
}

}  // namespace
