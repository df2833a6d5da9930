// The way a form's pointer events reach its controls: capture, enter and
// leave, clicks and double clicks, on plain controls driven through the
// headless backend as a user drives them.

#include "framework/InputRouter.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/Form.h"
#include "framework/Mouse.h"
#include "framework/Panel.h"
#include "tests/support/HeadlessPlatform.h"

namespace {

using Log = std::vector<std::string>;

// A form 200 × 100 with a panel holding one control, and another control
// beside the panel. Each control notes what it hears in one log.
//
//   form   (0, 0)-(200, 100)
//   panel  (10, 10)-(110, 70)
//   inner  (20, 20)-(50, 40), on the panel
//   other  (130, 10)-(170, 50)
class MouseRouterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<TForm>(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(0, 0, 200, 100);
    panel = new TPanel(form.get());
    panel->SetParent(form.get());
    panel->SetBevelOuter(bvNone);
    panel->SetBounds(10, 10, 100, 60);
    inner = new TGraphicControl(form.get());
    inner->SetParent(panel);
    inner->SetBounds(10, 10, 30, 20);
    other = new TGraphicControl(form.get());
    other->SetParent(form.get());
    other->SetBounds(130, 10, 40, 40);
    Watch(form.get(), "form");
    Watch(panel, "panel");
    Watch(inner, "inner");
    Watch(other, "other");
    form->Show();
  }

  void TearDown() override {
    form.reset();
    SetCaptureControl(nullptr);
  }

  void Watch(TControl* control, const std::string& name) {
    names[control] = name;
    auto note = [this, name](const char* what) {
      return TNotifyEvent([this, name, what](TObject*) { log.push_back(name + " " + what); });
    };
    control->SetOnMouseEnter(note("enter"));
    control->SetOnMouseLeave(note("leave"));
    control->SetOnClick(note("click"));
    control->SetOnDblClick(note("dblclick"));
    control->OnMouseDown = [this, name](TObject*, TMouseButton, TShiftState, int, int) {
      log.push_back(name + " down");
    };
    control->OnMouseUp = [this, name](TObject*, TMouseButton, TShiftState, int, int) {
      log.push_back(name + " up");
    };
  }

  void Pump() {
    platform::Event event;
    while (backend.PeekEvent(event)) form->HandleEvent(event);
  }
  platform::WindowId Window() const { return form->WindowHandle(); }
  void Move(int x, int y) {
    backend.MoveMouse(Window(), x, y);
    Pump();
  }
  void Press(int x, int y) {
    backend.PressButton(Window(), x, y);
    Pump();
  }
  void Release(int x, int y) {
    backend.ReleaseButton(Window(), x, y);
    Pump();
  }
  void Click(int x, int y) {
    backend.Click(Window(), x, y);
    Pump();
  }
  void LeaveWindow() {
    backend.LeaveWindow(Window());
    Pump();
  }

  // The log's entries that end in one of `kinds`.
  Log Only(std::initializer_list<const char*> kinds) const {
    Log kept;
    for (const std::string& entry : log) {
      for (const char* kind : kinds) {
        std::string suffix = std::string(" ") + kind;
        if (entry.size() > suffix.size() &&
            entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) == 0) {
          kept.push_back(entry);
        }
      }
    }
    return kept;
  }

  HeadlessPlatform platform_;
  platform::HeadlessBackend& backend = platform_.Backend();
  std::unique_ptr<TForm> form;
  TPanel* panel = nullptr;
  TGraphicControl* inner = nullptr;
  TGraphicControl* other = nullptr;
  std::map<const TControl*, std::string> names;
  Log log;
};

// Points in form coordinates.
constexpr TPoint kOnPanel{15, 60};
constexpr TPoint kOnInner{30, 30};
constexpr TPoint kOnOther{150, 30};
constexpr TPoint kOnForm{190, 90};
constexpr TPoint kOutside{250, 50};

// --- Enter and leave ---

enum class Step { Move, Press, Release };

struct PairCase {
  const char* Name;
  std::vector<std::pair<Step, TPoint>> Steps;
  Log Expected;  // enter and leave only, the pointer leaving the window last
};

class MouseRouterPairTest : public MouseRouterTest,
                            public ::testing::WithParamInterface<PairCase> {};

// While a control holds the capture only it hears of entering and leaving;
// once the capture ends, the control under the pointer hears its enter. So
// every control hears enter and leave in turn, an enter first.
TEST_P(MouseRouterPairTest, EveryControlHearsEnterAndLeaveInPairs) {
  const PairCase& c = GetParam();
  for (const auto& [step, point] : c.Steps) {
    switch (step) {
      case Step::Move:
        Move(point.X, point.Y);
        break;
      case Step::Press:
        Press(point.X, point.Y);
        break;
      case Step::Release:
        Release(point.X, point.Y);
        break;
    }
  }
  LeaveWindow();
  Log heard = Only({"enter", "leave"});
  EXPECT_EQ(heard, c.Expected);
  for (const auto& [control, name] : names) {
    bool inside = false;
    for (const std::string& entry : heard) {
      if (entry.rfind(name + " ", 0) != 0) continue;
      bool enter = entry == name + " enter";
      EXPECT_NE(enter, inside) << name << " heard two " << (enter ? "enters" : "leaves")
                               << " in a row";
      inside = enter;
    }
    EXPECT_FALSE(inside) << name << " was never left";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MouseRouterPairTest,
    ::testing::Values(PairCase{"ReleasedOverTheHoldersChild",
                               {{Step::Move, kOnPanel},
                                {Step::Press, kOnPanel},
                                {Step::Move, kOnInner},
                                {Step::Release, kOnInner},
                                {Step::Move, kOnForm}},
                               {"panel enter", "panel leave", "inner enter", "inner leave",
                                "form enter", "form leave"}},
                      PairCase{"ReleasedOverAnotherControl",
                               {{Step::Move, kOnInner},
                                {Step::Press, kOnInner},
                                {Step::Move, kOnOther},
                                {Step::Release, kOnOther},
                                {Step::Move, kOnForm}},
                               {"inner enter", "inner leave", "other enter", "other leave",
                                "form enter", "form leave"}},
                      PairCase{"BackOntoTheHolderBeforeTheRelease",
                               {{Step::Move, kOnInner},
                                {Step::Press, kOnInner},
                                {Step::Move, kOnOther},
                                {Step::Move, kOnInner},
                                {Step::Release, kOnInner}},
                               {"inner enter", "inner leave", "inner enter", "inner leave"}},
                      PairCase{"ReleasedOutsideTheWindow",
                               {{Step::Move, kOnInner},
                                {Step::Press, kOnInner},
                                {Step::Move, kOutside},
                                {Step::Release, kOutside},
                                {Step::Move, kOnOther}},
                               {"inner enter", "inner leave", "other enter", "other leave"}}),
    [](const ::testing::TestParamInfo<PairCase>& info) { return info.param.Name; });

// A control taken off the form under the pointer hears its leave then, so
// that put back, it hears its next enter in turn; one that is destroyed
// hears nothing more.
TEST_F(MouseRouterTest, AControlTakenOffTheFormHearsItsLeave) {
  Move(kOnInner.X, kOnInner.Y);
  inner->SetParent(nullptr);
  EXPECT_EQ(Only({"enter", "leave"}), (Log{"inner enter", "inner leave"}));
  inner->SetParent(panel);
  Move(kOnInner.X + 1, kOnInner.Y);
  EXPECT_EQ(Only({"enter", "leave"}), (Log{"inner enter", "inner leave", "inner enter"}));
  log.clear();
  delete inner;
  inner = nullptr;
  Move(kOnInner.X, kOnInner.Y);
  EXPECT_EQ(Only({"enter", "leave"}), Log{"panel enter"});
  EXPECT_EQ(form->MouseControl(), panel);
}

// --- A holder that can no longer take the mouse ---

struct LetGoCase {
  const char* Name;
  std::function<void(TPanel* panel, TControl* inner)> WhileHeld;
};

class MouseRouterLetGoTest : public MouseRouterTest,
                             public ::testing::WithParamInterface<LetGoCase> {};

// The press on `inner` takes the capture; its handler then makes it unable
// to take the mouse. It lets go of the capture at once, hears nothing more
// of this press, and the form goes on working for the other controls.
TEST_P(MouseRouterLetGoTest, LosesTheCaptureAndTheFormGoesOnWorking) {
  const LetGoCase& c = GetParam();
  inner->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) {
    log.push_back("inner down");
    c.WhileHeld(panel, inner);
  };
  Move(kOnInner.X, kOnInner.Y);
  Press(kOnInner.X, kOnInner.Y);
  EXPECT_EQ(GetCaptureControl(), nullptr);
  EXPECT_EQ(backend.GetCapture(), 0u);
  Release(kOnInner.X, kOnInner.Y);
  EXPECT_EQ(GetCaptureControl(), nullptr);
  EXPECT_EQ(Only({"click", "dblclick"}), Log{});

  log.clear();
  backend.AdvanceTime(1000);
  Click(kOnOther.X, kOnOther.Y);
  EXPECT_EQ(Only({"down", "up", "click"}), (Log{"other down", "other click", "other up"}));
  EXPECT_EQ(form->MouseControl(), other);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MouseRouterLetGoTest,
    ::testing::Values(
        LetGoCase{"Disabled", [](TPanel*, TControl* inner) { inner->SetEnabled(false); }},
        LetGoCase{"Hidden", [](TPanel*, TControl* inner) { inner->SetVisible(false); }},
        LetGoCase{"ParentDisabled", [](TPanel* panel, TControl*) { panel->SetEnabled(false); }},
        LetGoCase{"ParentHidden", [](TPanel* panel, TControl*) { panel->SetVisible(false); }},
        LetGoCase{"TakenOffTheForm", [](TPanel*, TControl* inner) { inner->SetParent(nullptr); }}),
    [](const ::testing::TestParamInfo<LetGoCase>& info) { return info.param.Name; });

// Code may hand the capture to a control that cannot take the mouse; the
// next event takes it away again rather than dropping every event after.
TEST_F(MouseRouterTest, ACaptureHandedToADisabledControlEndsAtTheNextEvent) {
  inner->SetEnabled(false);
  Move(kOnInner.X, kOnInner.Y);
  Press(kOnInner.X, kOnInner.Y);
  SetCaptureControl(inner);
  Release(kOnInner.X, kOnInner.Y);
  EXPECT_EQ(GetCaptureControl(), nullptr);
  backend.AdvanceTime(1000);
  log.clear();
  Click(kOnOther.X, kOnOther.Y);
  EXPECT_EQ(Only({"click"}), Log{"other click"});
}

// The system takes the capture away while the button is held on `inner`
// (telling the form, or leaving the next press to show it); the release
// goes elsewhere. `inner` hears no release and makes no click, and the next
// click on `other` is other's at once.
TEST_F(MouseRouterTest, ACaptureTakenAwayEndsThePressWithoutAClick) {
  for (bool told : {true, false}) {
    SCOPED_TRACE(told ? "told" : "not told");
    Move(kOnInner.X, kOnInner.Y);
    Press(kOnInner.X, kOnInner.Y);
    ASSERT_EQ(GetCaptureControl(), inner);
    backend.TakeCaptureAway(told);
    backend.ReleaseButton(0, 0, 0);
    Pump();
    log.clear();
    backend.AdvanceTime(1000);
    Click(kOnOther.X, kOnOther.Y);
    EXPECT_EQ(Only({"down", "up", "click"}), (Log{"other down", "other click", "other up"}));
    EXPECT_EQ(GetCaptureControl(), nullptr);
    backend.AdvanceTime(1000);
  }
}

// A second button pressed while the first is held shows a button held: the
// capture stays, and the first button's release is still a click.
TEST_F(MouseRouterTest, ASecondButtonPressedDuringAHoldKeepsTheCapture) {
  Move(kOnInner.X, kOnInner.Y);
  Press(kOnInner.X, kOnInner.Y);
  backend.MoveMouse(Window(), kOnOther.X, kOnOther.Y);
  backend.PressButton(Window(), kOnOther.X, kOnOther.Y, platform::MouseButton::Right);
  backend.ReleaseButton(Window(), kOnOther.X, kOnOther.Y, platform::MouseButton::Right);
  backend.MoveMouse(Window(), kOnInner.X, kOnInner.Y);
  Pump();
  EXPECT_EQ(GetCaptureControl(), inner);
  log.clear();
  Release(kOnInner.X, kOnInner.Y);
  EXPECT_EQ(Only({"down", "up", "click"}), (Log{"inner click", "inner up"}));
}

// --- Double clicks ---

// A control that is not a speed button takes the second of two quick
// presses as a double click, and that press makes no click of its own.
TEST_F(MouseRouterTest, ThePlainControlsSecondQuickPressIsADoubleClick) {
  Click(kOnOther.X, kOnOther.Y);
  Click(kOnOther.X, kOnOther.Y);
  EXPECT_EQ(Only({"click", "dblclick"}), (Log{"other click", "other dblclick"}));
  // A third press starts a new pair.
  Click(kOnOther.X, kOnOther.Y);
  EXPECT_EQ(Only({"click", "dblclick"}), (Log{"other click", "other dblclick", "other click"}));
}

}  // namespace

// --- Keyboard focus ---

namespace {

// inner and other are tab stops; TabOrder puts other first although it
// lies later in the form's tree, and the panel, no tab stop, holds inner.
class FocusTest : public MouseRouterTest {
 protected:
  void SetUp() override {
    MouseRouterTest::SetUp();
    inner->SetTabStop(true);
    other->SetTabStop(true);
    other->SetTabOrder(0);
    panel->SetTabOrder(1);
  }
  void Key(platform::Key key, std::uint16_t shift = 0) {
    backend.TypeKey(Window(), key, 0, shift);
    Pump();
  }
  std::string FocusedName() {
    TControl* focused = form->FocusedControl();
    return focused == nullptr ? "none" : names[focused];
  }
  const std::vector<int>& Told() { return backend.Find(Window())->AccessibleFocus; }
};

}  // namespace

TEST_F(FocusTest, TabFollowsTabOrderAndSkipsWhatCannotTakeTheFocus) {
  std::vector<std::string> seen;
  for (int i = 0; i < 3; ++i) {
    Key(platform::Key::Tab);
    seen.push_back(FocusedName());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"other", "inner", "other"}));
  // A disabled panel takes its controls out of the order.
  panel->SetEnabled(false);
  Key(platform::Key::Tab);
  EXPECT_EQ(FocusedName(), "other");
  EXPECT_FALSE(inner->CanFocus());
  inner->SetFocus();
  EXPECT_EQ(FocusedName(), "other");
  EXPECT_EQ(Told(), (std::vector<int>{0, 1, 0}));
}

TEST_F(FocusTest, EnterAndExitAreToldAndAFocusedControlThatGoesTakesTheFocusAlong) {
  std::vector<std::string> heard;
  struct Listener : TGraphicControl {
    using TGraphicControl::TGraphicControl;
    std::vector<std::string>* heard = nullptr;
    void CMEnter(TMessage& m) override {
      heard->push_back("enter");
      TGraphicControl::CMEnter(m);
    }
    void CMExit(TMessage& m) override {
      heard->push_back("exit");
      TGraphicControl::CMExit(m);
    }
  };
  auto* listener = new Listener(form.get());
  listener->heard = &heard;
  listener->SetParent(form.get());
  listener->SetTabStop(true);
  listener->SetFocus();
  other->SetFocus();
  listener->SetFocus();
  EXPECT_EQ(heard, (std::vector<std::string>{"enter", "exit", "enter"}));
  delete listener;
  EXPECT_EQ(FocusedName(), "none");
  // Items 0 and 1 are other and inner; the listener was the third.
  EXPECT_EQ(Told(), (std::vector<int>{2, 0, 2, -1}));
  // Keys after that reach no control gone.
  Key(platform::Key::Space);
  Key(platform::Key::Tab);
  EXPECT_EQ(FocusedName(), "other");
}

// A key named by a control's AccessibleKey clicks it once, in either case,
// focused or not; a disabled control's key does nothing.
TEST_F(FocusTest, AKeyBindingClicksItsControl) {
  inner->SetAccessibleKey("I");
  auto type = [&](char ch, bool repeat = false) {
    backend.PressKey(Window(), platform::Key::Character, ch, 0, repeat);
    backend.ReleaseKey(Window(), platform::Key::Character, ch);
    Pump();
  };
  type('i');
  type('I');
  type('i', true);
  EXPECT_EQ(Only({"click"}), (Log{"inner click", "inner click"}));
  inner->SetEnabled(false);
  type('i');
  EXPECT_EQ(Only({"click"}), (Log{"inner click", "inner click"}));
  EXPECT_EQ(FocusedName(), "none");
}
