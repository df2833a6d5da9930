/*
 * Checks how actions and the controls they are assigned to keep in step, on a form filled from
 * layout text. The layout binds each action's OnExecute by name to a published method of the form,
 * and those methods append to Log. Tests then assign an action to a label or button and look at
 * what is copied at once, what later changes pass on, and whose handler a click runs. Controls are
 * created with form_ as owner; tests delete one side themselves only to see that the other lets go
 * of it.
 */
#include "framework/Actions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/Form.h"
#include "framework/Label.h"
#include "framework/LayoutReader.h"
#include "framework/SpeedButton.h"
#include "framework/StandardClasses.h"
#include "tests/support/HeadlessPlatform.h"

namespace {

// A form whose published methods a layout binds actions to.
class TActionForm : public TForm {
 public:
  explicit TActionForm(TComponent* owner) : TForm(owner) {}
  // The strings given here are what the layout's OnExecute lines are matched against, so a renamed
  // method needs its string and kLayout to agree. The static is built once, at the first call.
  static const TClassInfo& StaticClass() {
    static const TClassInfo info = ClassBuilder<TActionForm>("TActionForm", &TForm::StaticClass())
                                       .PublishedMethod<&TActionForm::GoExecute>("GoExecute")
                                       .PublishedMethod<&TActionForm::StopExecute>("StopExecute")
                                       .Build();
    return info;
  }
  const TClassInfo& ClassType() const override { return StaticClass(); }

  // The sender's name tells the two routes of a click apart: "Go ACGo" when the action ran, "Go
  // Button1" when the button called the handler itself.
  void GoExecute(TObject* sender) { Log.push_back("Go " + NameOf(sender)); }
  void StopExecute(TObject* sender) { Log.push_back("Stop " + NameOf(sender)); }

  // The type is tested before the static_cast, which checks nothing itself; null or a sender that
  // is no component gives "?".
  static std::string NameOf(TObject* sender) {
    return sender != nullptr && sender->Is<TComponent>()
               ? static_cast<TComponent*>(sender)->GetName()
               : std::string("?");
  }
  std::vector<std::string> Log;
};

// A label whose click a test can run.
class TClickLabel : public TLabel {
 public:
  explicit TClickLabel(TComponent* owner) : TLabel(owner) {}
  using TLabel::Click;
};

class TClickButton : public TSpeedButton {
 public:
  explicit TClickButton(TComponent* owner) : TSpeedButton(owner) {}
  using TSpeedButton::Click;
};

// The order of the actions sets their indexes, 0 and 1. ACStop leaves out ImageIndex, so that its
// default of -1 can be checked.
constexpr const char* kLayout =
    "object Form1: TActionForm\n"
    "  object ActionList1: TActionList\n"
    "    Left = 88\n"
    "    Top = 21\n"
    "    object ACGo: TAction\n"
    "      Caption = 'Go'\n"
    "      Hint = 'Go now'\n"
    "      ImageIndex = 2\n"
    "      OnExecute = GoExecute\n"
    "    end\n"
    "    object ACStop: TAction\n"
    "      Caption = 'Stop'\n"
    "      OnExecute = StopExecute\n"
    "    end\n"
    "  end\n"
    "end\n";

class ActionsTest : public ::testing::Test {
 protected:
  ActionsTest() {
    // Comes before the reading, since the layout names TActionList and TAction only as text.
    RegisterStandardClasses();
    ReadComponentLayout(form_, kLayout);
    list_ = static_cast<TActionList*>(form_.FindComponent("ActionList1"));
    // The form finds the actions by name although the layout nests them under ActionList1.
    go_ = static_cast<TAction*>(form_.FindComponent("ACGo"));
    stop_ = static_cast<TAction*>(form_.FindComponent("ACStop"));
  }

  TClickButton* AddButton(const std::string& name) {
    auto* button = new TClickButton(&form_);
    button->SetParent(&form_);
    button->SetName(name);
    return button;
  }

  // The label gets no name here; tests that need one set it, since a name can change a label's
  // caption.
  TClickLabel* AddLabel(const std::string& caption) {
    auto* label = new TClickLabel(&form_);
    label->SetParent(&form_);
    label->SetCaption(caption);
    return label;
  }

  // Declared before form_, so the platform is there before the form is built and outlives it and
  // its controls.
  HeadlessPlatform platform_;
  TActionForm form_{nullptr};
  TActionList* list_ = nullptr;
  TAction* go_ = nullptr;
  TAction* stop_ = nullptr;
};

TEST_F(ActionsTest, ActionsInALayoutJoinTheirListInOrder) {
  ASSERT_NE(list_, nullptr);
  ASSERT_EQ(list_->ActionCount(), 2);
  EXPECT_EQ(list_->Actions()[0], go_);
  EXPECT_EQ(list_->Actions()[1], stop_);
  EXPECT_EQ(go_->GetActionList(), list_);
  EXPECT_EQ(stop_->GetIndex(), 1);
  EXPECT_EQ(list_->GetLeft(), 88);
  EXPECT_EQ(go_->GetCaption(), "Go");
  EXPECT_EQ(go_->GetHint(), "Go now");
  EXPECT_EQ(go_->GetImageIndex(), 2);
  EXPECT_EQ(stop_->GetImageIndex(), -1);
  EXPECT_TRUE(go_->Execute());
  EXPECT_EQ(form_.Log, std::vector<std::string>{"Go ACGo"});
  // The action must take itself out of the list, or the list would keep a pointer to freed memory.
  // go_ dangles from here on.
  delete go_;
  EXPECT_EQ(list_->ActionCount(), 1);
}

// The action is not loading here, so its values replace even those the label had set itself:
// "old", "mine" and its own click handler.
TEST_F(ActionsTest, AssigningAnActionCopiesItsProperties) {
  TClickLabel* label = AddLabel("old");
  label->SetHint("mine");
  label->SetOnClick(TNotifyEvent([](TObject*) {}));
  go_->SetEnabled(false);
  label->SetAction(go_);
  EXPECT_EQ(label->GetAction(), go_);
  EXPECT_EQ(label->GetCaption(), "Go");
  EXPECT_EQ(label->GetHint(), "Go now");
  EXPECT_FALSE(label->GetEnabled());
  EXPECT_TRUE(label->GetOnClick().SameHandler(go_->GetOnExecute()));
}

// One label's state before an action is assigned and what it should hold after. ExpectActionClick
// says whether OnClick becomes the action's OnExecute.
struct DefaultsCase {
  const char* Name;
  std::string Caption;  // the label's, before the action
  std::string Hint;
  bool HasClick;
  std::string ExpectedCaption;
  std::string ExpectedHint;
  bool ExpectActionClick;
};

class ActionDefaultsTest : public ActionsTest,
                           public ::testing::WithParamInterface<DefaultsCase> {};

// While the action is still loading, only what the label left at its
// defaults follows the action.
TEST_P(ActionDefaultsTest, LoadingActionFillsOnlyDefaults) {
  const DefaultsCase& c = GetParam();
  TClickLabel* label = AddLabel(c.Caption);
  label->SetName("Label1");
  // Naming a label can put the name into its caption, so the case's caption is set again;
  // otherwise "AllDefaults" might not start from an empty one.
  label->SetCaption(c.Caption);
  label->SetHint(c.Hint);
  if (c.HasClick) label->SetOnClick(TNotifyEvent([](TObject*) {}));
  // Set by hand to imitate an action still being read, and needed only while SetAction runs.
  go_->ComponentState.Include(csLoading);
  label->SetAction(go_);
  go_->ComponentState.Exclude(csLoading);
  EXPECT_EQ(label->GetCaption(), c.ExpectedCaption);
  EXPECT_EQ(label->GetHint(), c.ExpectedHint);
  EXPECT_EQ(label->GetOnClick().SameHandler(go_->GetOnExecute()), c.ExpectActionClick);
}

// In the second case "Label1" equals the label's name, so it counts as a default and becomes "Go";
// in the third "mine" is the label's own and stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, ActionDefaultsTest,
    ::testing::Values(DefaultsCase{"AllDefaults", "", "", false, "Go", "Go now", true},
                      DefaultsCase{"CaptionIsTheName", "Label1", "", false, "Go", "Go now", true},
                      DefaultsCase{"OwnValuesStay", "mine", "own", true, "mine", "own", false}),
    [](const ::testing::TestParamInfo<DefaultsCase>& info) { return info.param.Name; });

TEST_F(ActionsTest, ChangesOfTheActionReachTheLabel) {
  TClickLabel* label = AddLabel("");
  label->SetAction(go_);
  go_->SetCaption("Run");
  go_->SetEnabled(false);
  go_->SetVisible(false);
  go_->SetHint("Run now");
  EXPECT_EQ(label->GetCaption(), "Run");
  EXPECT_FALSE(label->GetEnabled());
  EXPECT_FALSE(label->GetVisible());
  EXPECT_EQ(label->GetHint(), "Run now");
}

TEST_F(ActionsTest, ClickRunsTheActionUnlessTheLabelHasItsOwnHandler) {
  TClickLabel* label = AddLabel("");
  label->SetName("Label1");
  TComponent* executor = nullptr;
  // ActionComponent names the clicked control only while the click is handled, so it is read
  // inside the update handler; after the click it is null again.
  go_->SetOnUpdate(TNotifyEvent([&](TObject*) { executor = go_->ActionComponent(); }));
  label->SetAction(go_);
  label->Click();
  EXPECT_EQ(form_.Log, std::vector<std::string>{"Go ACGo"});
  EXPECT_EQ(executor, label);
  EXPECT_EQ(go_->ActionComponent(), nullptr);

  form_.Log.clear();
  // A handler other than the action's takes the click for itself: the sender is the label, and the
  // action logs nothing.
  label->SetOnClick(TNotifyEvent(
      [&](TObject* sender) { form_.Log.push_back("Own " + TActionForm::NameOf(sender)); }));
  label->Click();
  EXPECT_EQ(form_.Log, std::vector<std::string>{"Own Label1"});

  // A disabled action does not run.
  form_.Log.clear();
  // With OnClick equal to OnExecute again, the click goes through the action as it did at first,
  // so the disabled state can stop it.
  label->SetOnClick(go_->GetOnExecute());
  go_->SetEnabled(false);
  label->Click();
  EXPECT_TRUE(form_.Log.empty());
}

TEST_F(ActionsTest, NeitherSideDanglesWhenTheOtherGoes) {
  TClickLabel* label = AddLabel("");
  label->SetAction(go_);
  // The label must drop both the action and its link, or the click below would reach freed memory.
  delete go_;
  EXPECT_EQ(label->GetAction(), nullptr);
  EXPECT_EQ(label->ActionLink(), nullptr);
  label->Click();

  label->SetAction(stop_);
  delete label;
  stop_->SetCaption("Halt");  // no link left to tell
  EXPECT_EQ(stop_->GetCaption(), "Halt");
}

// A button takes no name as caption, so a caption equal to its name is its
// own; it takes the action's group as well.
TEST_F(ActionsTest, AButtonKeepsACaptionThatIsItsNameAndTakesTheGroup) {
  TClickButton* button = AddButton("Button1");
  button->SetCaption("Button1");
  go_->SetGroupIndex(3);
  go_->ComponentState.Include(csLoading);
  // Even while loading, the action gives its hint and its group 3, as the button has set neither;
  // only the caption is held back.
  button->SetAction(go_);
  go_->ComponentState.Exclude(csLoading);
  EXPECT_EQ(button->GetCaption(), "Button1");
  EXPECT_EQ(button->GetHint(), "Go now");
  EXPECT_EQ(button->GetGroupIndex(), 3);
  EXPECT_TRUE(button->GetOnClick().SameHandler(go_->GetOnExecute()));

  // The kept caption withstands the assignment alone; a later change of the action's caption
  // replaces it.
  go_->SetCaption("Run");
  EXPECT_EQ(button->GetCaption(), "Run");
}

// Once its action is gone, a button still runs the handler it took from it.
TEST_F(ActionsTest, AButtonWhoseActionGoesKeepsItsClick) {
  TClickButton* button = AddButton("Button1");
  button->SetAction(go_);
  button->Click();
  EXPECT_EQ(form_.Log, std::vector<std::string>{"Go ACGo"});

  form_.Log.clear();
  delete go_;
  EXPECT_EQ(button->GetAction(), nullptr);
  EXPECT_EQ(button->ActionLink(), nullptr);
  EXPECT_FALSE(button->ControlStyle.Contains(csActionClient));
  button->Click();
  // The handler is still the form's GoExecute, but the button now calls it directly and is the
  // sender, where the first click logged "Go ACGo".
  EXPECT_EQ(form_.Log, std::vector<std::string>{"Go Button1"});
}

// Both actions share group 1, so checking stop_ last clears go_.
TEST_F(ActionsTest, CheckingOneActionOfAGroupUnchecksTheOthers) {
  go_->SetGroupIndex(1);
  stop_->SetGroupIndex(1);
  go_->SetChecked(true);
  stop_->SetChecked(true);
  EXPECT_FALSE(go_->GetChecked());
  EXPECT_TRUE(stop_->GetChecked());
}

TEST_F(ActionsTest, AControlLinkNeedsAControl) {
  TControlActionLink link;
  // An action is a component but not a control, so the link refuses it with an exception when it
  // is assigned, not at a later use.
  EXPECT_THROW(link.AssignClient(go_), EInvalidCast);
  // No owner, because a label on the stack must not be deleted by a form as well.
  TLabel label(nullptr);
  EXPECT_NO_THROW(link.AssignClient(&label));
  EXPECT_EQ(link.Client(), &label);
}

}  // namespace
