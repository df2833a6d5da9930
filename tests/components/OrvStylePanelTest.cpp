/*
 * Checks a style panel without mouse presses: its defaults, its published property list, how its
 * setters store and repaint, how themes overwrite colours, how a stored layout is loaded, and how
 * enter and leave events reach it. The themed values are gathered into one comparable struct, read
 * either from a live panel or from a theme's table row, so tests can compare whole looks. The
 * repaint tests show a form on the headless backend and use its paint state and present count to
 * tell a deferred repaint from an immediate one. Tests that read the theme table call
 * OrvThemesInitialize first. The last fixture places a container between form and panel to see
 * what the panel passes upward.
 */
#include "components/OrvStylePanel.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/ComponentClasses.h"
#include "components/OrvThemes.h"
#include "framework/Form.h"
#include "framework/LayoutReader.h"
#include "framework/StandardClasses.h"
#include "tests/support/HeadlessPlatform.h"

namespace {

// The values a theme decides.
struct Colors {
  // The functions below fill this struct by position, so the field order here must match both
  // initializer lists and the literal in the defaults test.
  TColor Line, G1, G2, G3, G4, Light, Dark;
  bool Vertical;
  bool Gradient;
  // Compares member by member, so a new field joins the comparison by itself. The hand-written
  // count of changed values in the setter test does not pick it up.
  bool operator==(const Colors&) const = default;
};

// Reads the panel's current values through its getters, so a later setter call does not alter a
// snapshot already taken.
Colors ColorsOf(const TOrvStylePanel& panel) {
  return {
      panel.GetLineColor(),           panel.GetGradientColor1(),   panel.GetGradientColor2(),
      panel.GetGradientColor3(),      panel.GetGradientColor4(),   panel.GetGradientColor3DLight(),
      panel.GetGradientColor3DDark(), panel.GetGradientVertical(), panel.GetGradient()};
}

// The look a panel should have after this theme is applied. A row holds no gradient switch, and
// applying a theme turns the gradient on, hence the literal true. The index is unchecked, so the
// theme must be within the table.
Colors ColorsOf(TOrvThemeTypes theme) {
  const TOrvTheme& row = ThemeTable[theme];
  return {row.LineColor,           row.GradientColor1,   row.GradientColor2,
          row.GradientColor3,      row.GradientColor4,   row.GradientColor3DLight,
          row.GradientColor3DDark, row.GradientVertical, true};
}

// GoogleTest finds this overload through the namespace of Colors and uses it when a comparison
// fails. Without it the failure message would show raw bytes instead of named colours.
void PrintTo(const Colors& c, std::ostream* out) {
  *out << std::hex << "line " << c.Line << " runs " << c.G1 << "-" << c.G2 << " " << c.G3 << "-"
       << c.G4 << " 3-D " << c.Light << "/" << c.Dark << (c.Vertical ? " vertical" : "")
       << (c.Gradient ? " gradient" : "");
}

// The panel is built with no owner, parent or form, so these are the values set by construction
// alone.
TEST(StylePanelTest, StartsAtItsStoredDefaults) {
  OrvThemesInitialize();
  TOrvStylePanel panel(nullptr);
  EXPECT_EQ(panel.GetTheme(), thCustom);
  EXPECT_EQ(ColorsOf(panel), (Colors{0x000000, 0x666666, 0xBBBBBB, 0xBBBBBB, 0x666666, 0xEEEEEE,
                                     0x999999, false, true}));
  // The colours of thHorizontalMedium, but not its line colour.
  Colors medium = ColorsOf(thHorizontalMedium);
  // Overwriting the one value that differs lets a single comparison show that the remaining eight
  // equal the theme's row.
  medium.Line = 0x000000;
  EXPECT_EQ(ColorsOf(panel), medium);
  EXPECT_FALSE(panel.GetLineTop() || panel.GetLineBottom() || panel.GetLineLeft() ||
               panel.GetLineRight());
  EXPECT_FALSE(panel.GetFormResize() || panel.GetFormMove() || panel.GetFormMaximize());
  EXPECT_FALSE(static_cast<bool>(panel.GetOnMouseEnter()));
  EXPECT_FALSE(static_cast<bool>(panel.GetOnMouseLeave()));
  // The panel defaults of the base.
  EXPECT_EQ(panel.GetWidth(), 185);
  EXPECT_EQ(panel.GetHeight(), 41);
  EXPECT_EQ(panel.GetAlignment(), taCenter);
  EXPECT_EQ(panel.GetBevelOuter(), bvRaised);
  EXPECT_EQ(panel.GetBevelInner(), bvNone);
  EXPECT_EQ(panel.GetBevelWidth(), 1);
  EXPECT_EQ(panel.GetBorderStyle(), bsNone);
  EXPECT_EQ(panel.GetColor(), clBtnFace);
  EXPECT_TRUE(panel.GetFullRepaint());
}

// The published properties, in the order a stored layout lists them.
TEST(StylePanelTest, PublishesItsPropertiesInOrder) {
  // The comparison is on the whole vector, so a missing, extra or moved name fails. Enabled is
  // absent on purpose: the layout test below relies on it being refused.
  const std::vector<std::string> expected = {
      "Name", "Tag", "Left", "Top", "Width", "Height", "Cursor", "Hint", "HelpType", "HelpKeyword",
      "HelpContext",
      // its own
      "LineTop", "LineBottom", "LineLeft", "LineRight", "LineColor", "GradientColor1",
      "GradientColor2", "GradientColor3", "GradientColor4", "GradientColor3DLight",
      "GradientColor3DDark", "GradientVertical", "Gradient", "FormResize", "FormMove",
      "FormMaximize", "Theme", "OnMouseEnter", "OnMouseLeave",
      // the base's, published again
      "Align", "Alignment", "Anchors", "AutoSize", "BevelInner", "BevelOuter", "BevelWidth",
      "BiDiMode", "BorderWidth", "BorderStyle", "Caption", "Color", "Constraints", "Ctl3D",
      "UseDockManager", "DockSite", "DragCursor", "DragKind", "DragMode", "FullRepaint", "Font",
      "Locked", "ParentBiDiMode", "ParentBackground", "ParentColor", "ParentCtl3D", "ParentFont",
      "ParentShowHint", "PopupMenu", "ShowHint", "TabOrder", "TabStop", "Visible", "OnCanResize",
      "OnClick", "OnConstrainedResize", "OnContextPopup", "OnDockDrop", "OnDockOver", "OnDblClick",
      "OnDragDrop", "OnDragOver", "OnEndDock", "OnEndDrag", "OnEnter", "OnExit", "OnGetSiteInfo",
      "OnMouseDown", "OnMouseMove", "OnMouseUp", "OnResize", "OnStartDock", "OnStartDrag",
      "OnUnDock",
      // stored after the published ones
      "DesignSize"};
  std::vector<std::string> names;
  // Walks the class's property information, not an instance, so no panel is created here.
  for (const PropertyInfo* info : TOrvStylePanel::StaticClass().AllProperties()) {
    names.emplace_back(info->Name);
  }
  EXPECT_EQ(names, expected);
  // A stored layout writes a value only when it differs from these.
  struct Default {
    const char* Name;
    // Booleans, colours, enumeration values and numbers are held alike as 64-bit integers, so one
    // table covers them: Gradient is 1 and BevelWidth is 1.
    std::int64_t Value;
  };
  const Default defaults[] = {
      {"LineTop", 0},
      {"LineColor", 0},
      {"GradientColor1", 0x666666},
      {"GradientColor2", 0xBBBBBB},
      {"GradientColor3", 0xBBBBBB},
      {"GradientColor4", 0x666666},
      {"GradientColor3DLight", 0xEEEEEE},
      {"GradientColor3DDark", 0x999999},
      {"GradientVertical", 0},
      {"Gradient", 1},
      {"FormMaximize", 0},
      {"Theme", thCustom},
      {"Align", alNone},
      {"Alignment", taCenter},
      {"BevelInner", bvNone},
      {"BevelOuter", bvRaised},
      {"BevelWidth", 1},
      {"BorderWidth", 0},
      {"BorderStyle", bsNone},
      {"Color", clBtnFace},
      {"FullRepaint", 1},
  };
  for (const Default& d : defaults) {
    const PropertyInfo* info = TOrvStylePanel::StaticClass().FindProperty(d.Name);
    // The ASSERT forms end the test at a missing property or default, because the following lines
    // dereference both pointers. The streamed name tells which row failed.
    ASSERT_NE(info, nullptr) << d.Name;
    ASSERT_NE(info->Default, nullptr) << d.Name;
    EXPECT_EQ(std::get<std::int64_t>(*info->Default), d.Value) << d.Name;
  }
}

// A shown form with the panel on it: Invalidate leaves the form needing
// paint, Repaint presents at once.
class StylePanelFormTest : public ::testing::Test {
 protected:
  // The form is shown last, with the panel already in place, so that it has a window whose
  // painting can be counted.
  void SetUp() override {
    OrvThemesInitialize();
    form_ = std::make_unique<TForm>(nullptr);
    form_->SetBorderStyle(bsNone);
    form_->SetBounds(0, 0, 228, 69);
    panel_ = new TOrvStylePanel(form_.get());
    panel_->SetParent(form_.get());
    panel_->SetBounds(0, 0, 228, 23);
    form_->Show();
  }

  // The count runs from the window's creation, so tests take the difference between two readings
  // rather than an absolute value.
  int Presents() const { return backend_.Find(form_->WindowHandle())->PresentCount; }

  // Members are destroyed in reverse order, so the form goes before the platform it was shown on.
  // The reference to the backend also needs platform_ declared ahead of it.
  HeadlessPlatform platform_;
  platform::HeadlessBackend& backend_ = platform_.Backend();
  std::unique_ptr<TForm> form_;
  // Not deleted by the fixture: the panel is created with the form as its owner.
  TOrvStylePanel* panel_ = nullptr;
};

// Nothing means no pending paint and no new present. Invalidated means a paint is pending but not
// yet presented. AtOnce means one present has happened and no paint is pending.
enum class Repainted { Nothing, Invalidated, AtOnce };

struct SetterCase {
  const char* Name;
  std::function<void(TOrvStylePanel&)> Set;
  // True when the theme must read thCustom afterwards. That holds for a changed themed value and
  // for choosing thCustom itself.
  bool ResetsTheme;
  Repainted Expected;
};

// Each case starts from thVerticalGreen, so an "unchanged" row passes that theme's own value, such
// as 0xC0C0C0 for the line colour. The four line switches are not part of a theme: they leave it
// alone, and they invalidate even when given the value they already have.
TEST_F(StylePanelFormTest, SettersCompareStoreResetAndRepaintAsTheyShould) {
  using P = TOrvStylePanel;
  const SetterCase cases[] = {
      {"LineTop changed", [](P& p) { p.SetLineTop(true); }, false, Repainted::Invalidated},
      {"LineTop unchanged", [](P& p) { p.SetLineTop(false); }, false, Repainted::Invalidated},
      {"LineBottom unchanged", [](P& p) { p.SetLineBottom(false); }, false, Repainted::Invalidated},
      {"LineLeft unchanged", [](P& p) { p.SetLineLeft(false); }, false, Repainted::Invalidated},
      {"LineRight changed", [](P& p) { p.SetLineRight(true); }, false, Repainted::Invalidated},
      {"LineColor changed", [](P& p) { p.SetLineColor(0x123456); }, true, Repainted::Invalidated},
      {"LineColor unchanged", [](P& p) { p.SetLineColor(0xC0C0C0); }, false, Repainted::Nothing},
      {"GradientColor1 changed", [](P& p) { p.SetGradientColor1(1); }, true,
       Repainted::Invalidated},
      {"GradientColor1 unchanged", [](P& p) { p.SetGradientColor1(0xAADDBB); }, false,
       Repainted::Nothing},
      {"GradientColor2 changed", [](P& p) { p.SetGradientColor2(2); }, true,
       Repainted::Invalidated},
      {"GradientColor2 unchanged", [](P& p) { p.SetGradientColor2(0x33BB66); }, false,
       Repainted::Nothing},
      {"GradientColor3 changed", [](P& p) { p.SetGradientColor3(3); }, true,
       Repainted::Invalidated},
      {"GradientColor3 unchanged", [](P& p) { p.SetGradientColor3(0x33BB66); }, false,
       Repainted::Nothing},
      {"GradientColor4 changed", [](P& p) { p.SetGradientColor4(4); }, true,
       Repainted::Invalidated},
      {"GradientColor4 unchanged", [](P& p) { p.SetGradientColor4(0x66DDAA); }, false,
       Repainted::Nothing},
      {"3-D light changed", [](P& p) { p.SetGradientColor3DLight(5); }, true,
       Repainted::Invalidated},
      {"3-D light unchanged", [](P& p) { p.SetGradientColor3DLight(0xAADDBB); }, false,
       Repainted::Nothing},
      {"3-D dark changed", [](P& p) { p.SetGradientColor3DDark(clBtnFace); }, true,
       Repainted::Invalidated},
      {"3-D dark unchanged", [](P& p) { p.SetGradientColor3DDark(0x999999); }, false,
       Repainted::Nothing},
      {"GradientVertical changed", [](P& p) { p.SetGradientVertical(false); }, true,
       Repainted::Invalidated},
      {"GradientVertical unchanged", [](P& p) { p.SetGradientVertical(true); }, false,
       Repainted::Nothing},
      {"Gradient changed", [](P& p) { p.SetGradient(false); }, true, Repainted::Invalidated},
      {"Gradient unchanged", [](P& p) { p.SetGradient(true); }, false, Repainted::Nothing},
      {"FormResize", [](P& p) { p.SetFormResize(true); }, false, Repainted::Nothing},
      {"FormMove", [](P& p) { p.SetFormMove(true); }, false, Repainted::Nothing},
      {"FormMaximize", [](P& p) { p.SetFormMaximize(true); }, false, Repainted::Nothing},
      {"OnMouseEnter", [](P& p) { p.SetOnMouseEnter(TNotifyEvent([](TObject*) {})); }, false,
       Repainted::Nothing},
      {"OnMouseLeave", [](P& p) { p.SetOnMouseLeave(TNotifyEvent([](TObject*) {})); }, false,
       Repainted::Nothing},
      {"the same theme again", [](P& p) { p.SetTheme(thVerticalGreen); }, false, Repainted::AtOnce},
      {"thCustom", [](P& p) { p.SetTheme(thCustom); }, true, Repainted::AtOnce},
  };
  for (const SetterCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A theme does not reset the line switches, so they are cleared by hand. Each call leaves a
    // paint pending, so they come before SetTheme, whose immediate repaint clears it.
    panel_->SetLineTop(false);
    panel_->SetLineBottom(false);
    panel_->SetLineLeft(false);
    panel_->SetLineRight(false);
    panel_->SetTheme(thVerticalGreen);
    // A paint left over from the preparation would make a case that expects Nothing fail, and
    // would hide a setter that forgot to invalidate.
    ASSERT_FALSE(form_->NeedsPaint());
    Colors before = ColorsOf(*panel_);
    int presents = Presents();

    c.Set(*panel_);

    EXPECT_EQ(panel_->GetTheme(), c.ResetsTheme ? thCustom : thVerticalGreen);
    // Invalidating must not present by itself. Only the two SetTheme cases expect the count to
    // rise, and by exactly one.
    EXPECT_EQ(Presents() - presents, c.Expected == Repainted::AtOnce ? 1 : 0);
    EXPECT_EQ(form_->NeedsPaint(), c.Expected == Repainted::Invalidated);
    // thCustom and the reset copy nothing: the other values stay.
    Colors after = ColorsOf(*panel_);
    // Each comparison adds 0 or 1. Setting the line colour from 0xC0C0C0 to 0x123456 gives 1,
    // which shows that the fall back to thCustom left the other eight values alone.
    int changed = (after.Line != before.Line) + (after.G1 != before.G1) + (after.G2 != before.G2) +
                  (after.G3 != before.G3) + (after.G4 != before.G4) +
                  (after.Light != before.Light) + (after.Dark != before.Dark) +
                  (after.Vertical != before.Vertical) + (after.Gradient != before.Gradient);
    // Choosing thCustom also has ResetsTheme set, but it repaints at once and copies nothing, so
    // it expects 0. The line switches expect 0 because they are not in Colors.
    EXPECT_EQ(changed, c.ResetsTheme && c.Expected == Repainted::Invalidated ? 1 : 0);
    // Carries out the paint the case may have left pending, so that it does not run into the next
    // case.
    form_->UpdateWindow();
  }
}

// Every theme copies its row and turns the gradient on; thCustom copies
// nothing. Either way the new look is on screen when the setter returns.
TEST_F(StylePanelFormTest, ThemesApplyTheirRow) {
  // Relies on the theme ordinals running without gaps from 0 to kThemeCount - 1.
  for (int ordinal = 0; ordinal < kThemeCount; ++ordinal) {
    auto theme = static_cast<TOrvThemeTypes>(ordinal);
    SCOPED_TRACE(GetEnumInfo(&theme).Names[static_cast<std::size_t>(ordinal)]);
    // Starts from a look with the gradient off and an odd first colour, so a theme that failed to
    // copy its row or to turn the gradient on would show. These setters also put the theme back to
    // thCustom before each round.
    panel_->SetGradient(false);
    panel_->SetGradientColor1(0x010203);
    panel_->SetGradientVertical(true);
    Colors before = ColorsOf(*panel_);

    panel_->SetTheme(theme);

    // For thCustom the gradient stays off from the preparation, so the corner pixel checked below
    // is the panel's plain colour, resolved from a system colour to RGB.
    EXPECT_EQ(panel_->GetTheme(), theme);
    EXPECT_EQ(ColorsOf(*panel_), theme == thCustom ? before : ColorsOf(theme));
    EXPECT_FALSE(form_->NeedsPaint());
    // The 3-D line's first pixel: light when vertical, dark when not.
    TColor corner = !panel_->GetGradient()          ? ColorToRGB(panel_->GetColor())
                    : panel_->GetGradientVertical() ? panel_->GetGradientColor3DLight()
                                                    : panel_->GetGradientColor3DDark();
    EXPECT_EQ(backend_.PixelAt(form_->WindowHandle(), 0, 0), RgbToPixel(corner));
  }
}

// Editing one value drops the theme name but keeps the theme's other values, so the expected look
// is the row with G2 replaced. Choosing the theme again then brings the gradient back after it was
// turned off.
TEST_F(StylePanelFormTest, ChangingOneThemedColourKeepsTheOthers) {
  panel_->SetTheme(thVerticalGreen);
  panel_->SetGradientColor2(0x00FF0000);
  Colors expected = ColorsOf(thVerticalGreen);
  expected.G2 = 0x00FF0000;
  EXPECT_EQ(ColorsOf(*panel_), expected);
  EXPECT_EQ(panel_->GetTheme(), thCustom);
  panel_->SetGradient(false);
  panel_->SetTheme(thVerticalGreen);
  EXPECT_TRUE(panel_->GetGradient());
}

// kThemeCount is one past the last valid ordinal. The setter must refuse it before storing
// anything, so the theme still reads thCustom.
TEST_F(StylePanelFormTest, RejectsAThemeOutsideTheEnumeration) {
  EXPECT_THROW(panel_->SetTheme(static_cast<TOrvThemeTypes>(kThemeCount)), EComponentError);
  EXPECT_EQ(panel_->GetTheme(), thCustom);
}

class StylePanelLayoutTest : public ::testing::Test {
 protected:
  // The loader creates objects from the class names in the text, so the classes are registered
  // before a layout is loaded.
  void SetUp() override {
    OrvThemesInitialize();
    RegisterStandardClasses();
    RegisterComponentClasses();
  }

  std::unique_ptr<TComponent> Load(const std::string& properties) {
    return std::unique_ptr<TComponent>(
        CreateComponentFromLayout("object Form1: TForm\n  object OrvStylePanel1: TOrvStylePanel\n" +
                                      properties + "  end\nend\n",
                                  nullptr));
  }

  HeadlessPlatform platform_;
  platform::HeadlessBackend& backend_ = platform_.Backend();
};

// Theme follows the colours in a layout, so a stored theme decides them.
TEST_F(StylePanelLayoutTest, AStoredThemeDecidesTheColours) {
  // The stored colour and Gradient = False are applied first and then overwritten by the theme, so
  // neither survives in the result.
  std::unique_ptr<TComponent> root = Load(
      "    GradientColor1 = $00FF0000\n    Gradient = False\n    Theme = thVerticalDark\n"
      "    Caption = 'OrvStylePanel1'\n    TabOrder = 0\n");
  auto* panel = static_cast<TOrvStylePanel*>(root->FindComponent("OrvStylePanel1"));
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->GetTheme(), thVerticalDark);
  EXPECT_EQ(ColorsOf(*panel), ColorsOf(thVerticalDark));

  // Assigning the new root destroys the previous form, so the panel has to be looked up again.
  // With no theme stored, the colours from the file stay, and clBtnShadow is kept as a system
  // colour rather than turned into RGB.
  root = Load("    GradientColor1 = $00FF0000\n    LineColor = clBtnShadow\n");
  panel = static_cast<TOrvStylePanel*>(root->FindComponent("OrvStylePanel1"));
  EXPECT_EQ(panel->GetTheme(), thCustom);
  EXPECT_EQ(panel->GetGradientColor1(), 0x00FF0000u);
  EXPECT_EQ(panel->GetLineColor(), clBtnShadow);
}

TEST_F(StylePanelLayoutTest, RejectsWhatItDoesNotPublish) {
  try {
    Load("    Enabled = False\n");
    ADD_FAILURE() << "Enabled accepted";
  } catch (const ELayoutError& error) {
    EXPECT_EQ(error.Line(), 3);
    EXPECT_NE(std::string(error.what()).find("Enabled"), std::string::npos);
  }
  // Here the property is published but the value is not a name in its enumeration, which must give
  // the same kind of error.
  EXPECT_THROW(Load("    Theme = thPurple\n"), ELayoutError);
}

// A container that records enter and leave notifications forwarded to it.
class TListeningContainer : public TCustomControl {
 public:
  explicit TListeningContainer(TComponent* owner) : TCustomControl(owner) {}
  int Forwarded = 0;

 protected:
  void CMMouseEnter(TMessage& message) override {
    // A nonzero LParam marks a notification that came from a child. The container's own enter
    // carries zero, so the pointer entering it directly is not counted.
    if (message.LParam != 0) ++Forwarded;
    TCustomControl::CMMouseEnter(message);
  }
  void CMMouseLeave(TMessage& message) override {
    if (message.LParam != 0) ++Forwarded;
    TCustomControl::CMMouseLeave(message);
  }
};

// A child that forwards its enter and leave to its parent, as labels do.
class TForwardingChild : public TGraphicControl {
 public:
  // Adds no behaviour of its own: the forwarding under test comes from the base class.
  explicit TForwardingChild(TComponent* owner) : TGraphicControl(owner) {}
};

class StylePanelEnterLeaveTest : public StylePanelFormTest {
 protected:
  void SetUp() override {
    StylePanelFormTest::SetUp();
    container_ = new TListeningContainer(form_.get());
    container_->SetParent(form_.get());
    container_->SetBounds(0, 0, 228, 69);
    // Moves the panel from the form into the container, which then is the parent that would hear
    // anything the panel passed on. The child covers x 10 to 29 and y 5 to 14 of the panel.
    panel_->SetParent(container_);
    auto* child = new TForwardingChild(form_.get());
    child->SetParent(panel_);
    child->SetBounds(10, 5, 20, 10);
  }

  void MoveTo(int x, int y) {
    backend_.MoveMouse(form_->WindowHandle(), x, y);
    // Moving the mouse only queues events on the backend. They take effect once the loop hands
    // them to the form, so the queue is emptied before returning.
    platform::Event event;
    while (backend_.PeekEvent(event)) form_->HandleEvent(event);
  }

  // Crosses between panel and child in both directions and finally leaves from the child straight
  // to the container, so the panel gets no enter of its own before the last leave.
  void Tour() {
    MoveTo(100, 40);  // the container
    MoveTo(100, 10);  // the panel
    MoveTo(15, 8);    // the child
    MoveTo(100, 10);  // the panel
    MoveTo(15, 8);    // the child
    MoveTo(100, 40);  // straight out of the panel
  }

  TListeningContainer* container_ = nullptr;
};

TEST_F(StylePanelEnterLeaveTest, RaisesItsEventsAlsoForForwardingChildren) {
  std::vector<std::string> log;
  auto record = [&](const char* what) {
    return TNotifyEvent([&log, what, this](TObject* sender) {
      // The sender must be the panel even when a child caused the event. A different sender
      // changes the logged text and so fails the comparison.
      log.push_back(std::string(what) + (sender == panel_ ? "" : " from another sender"));
    });
  };
  panel_->SetOnMouseEnter(record("enter"));
  panel_->SetOnMouseLeave(record("leave"));
  Tour();
  // Moving onto the child gives the panel's own leave and then the child's forwarded enter; moving
  // back gives the reverse pair. The first entry, three such crossings and the final leave from
  // the child make 1 + 3 × 2 + 1 = 8 entries.
  EXPECT_EQ(log, (std::vector<std::string>{"enter", "leave", "enter", "leave", "enter", "leave",
                                           "enter", "leave"}));
  EXPECT_EQ(container_->Forwarded, 0);
}

// Shows that the panel stops its child's notifications whether or not handlers are assigned, so
// the silence of the parent does not depend on them.
TEST_F(StylePanelEnterLeaveTest, WithoutHandlersNothingHappensAndTheParentHearsNothing) {
  Tour();
  EXPECT_EQ(container_->Forwarded, 0);
}

}  // namespace
