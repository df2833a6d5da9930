/*
 * Runs one test over several control classes, each made by a factory in the parameter list, to
 * check that a control clears its references when the objects they point to are deleted. The
 * control outlives both the menu and the action.
 */
#include "framework/Control.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "framework/Actions.h"
#include "framework/Label.h"
#include "framework/Panel.h"
#include "framework/SpeedButton.h"
#include "tests/support/HeadlessPlatform.h"

namespace {

struct ControlKind {
  const char* Name;
  std::function<TControl*()> Create;
};

class ControlReferenceTest : public ::testing::TestWithParam<ControlKind> {
 protected:
  HeadlessPlatform platform_;
};

// A control refers to its popup menu and action without owning them; either
// may go first, and the control must not keep a dangling reference.
TEST_P(ControlReferenceTest, DropsItsPopupMenuAndActionWhenTheyGo) {
  std::unique_ptr<TControl> control(GetParam().Create());
  // Both are created without an owner, so the test alone decides when each one goes.
  auto* menu = new TComponent(nullptr);
  auto* action = new TAction(nullptr);
  control->SetPopupMenu(menu);
  control->SetAction(action);

  delete menu;
  EXPECT_EQ(control->GetPopupMenu(), nullptr);
  // Deleting the menu must leave the other reference alone, so the action is compared before it is
  // deleted too.
  EXPECT_EQ(control->GetAction(), action);

  delete action;
  EXPECT_EQ(control->GetAction(), nullptr);
  EXPECT_EQ(control->ActionLink(), nullptr);
  EXPECT_FALSE(control->ControlStyle.Contains(csActionClient));
}

// The name generator supplies test name suffixes, which must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ControlReferenceTest,
    ::testing::Values(ControlKind{"Label", [] { return new TLabel(nullptr); }},
                      ControlKind{"Panel", [] { return new TPanel(nullptr); }},
                      ControlKind{"SpeedButton", [] { return new TSpeedButton(nullptr); }}),
    [](const ::testing::TestParamInfo<ControlKind>& info) { return info.param.Name; });

}  // namespace
