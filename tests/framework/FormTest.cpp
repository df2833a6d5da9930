#include "framework/Form.h"

#include <gtest/gtest.h>

#include "framework/Application.h"
#include "framework/FrameworkScope.h"
#include "framework/Panel.h"
#include "framework/PlatformServices.h"
#include "framework/StandardClasses.h"
#include "platform/FixedMetricText.h"
#include "platform/TextEngine.h"
#include "tests/support/HeadlessPlatform.h"

namespace {

// Global because the form is constructed inside CreateForm, and its first events occur before the
// test gets a pointer to it.
std::vector<std::string> gEvents;

// A form that reports the steps of its creation.
class TStepForm : public TForm {
 public:
  explicit TStepForm(TComponent* owner) : TForm(owner) {}
  static const TClassInfo& StaticClass() {
    static const TClassInfo info = ClassBuilder<TStepForm>("TStepForm", &TForm::StaticClass())
                                       .PublishedMethod<&TStepForm::FormCreate>("FormCreate")
                                       .Creatable()
                                       .Build();
    return info;
  }
  const TClassInfo& ClassType() const override { return StaticClass(); }
  std::string_view StoredLayout() const override { return layout; }
  void FormCreate(TObject*) {
    gEvents.push_back(std::string("create, window ") + (WindowHandle() ? "exists" : "missing") +
                      ", visible " + (GetVisible() ? "yes" : "no"));
  }
  void CreateParams(TCreateParams& params) override {
    TForm::CreateParams(params);
    gEvents.push_back(std::string("params, reading ") + (Reading() ? "yes" : "no"));
  }
  using TControl::Reading;
  std::string layout;
  int Paints = 0;

 protected:
  void Paint() override { ++Paints; }
};

// The stored Left and Top differ from the centred place, so a test can tell which one won. No
// PixelsPerInch is given, and the expected results treat the numbers as drawn at 96. Inner has a
// font of its own, so its height must be scaled separately from the form's.
const char* const kLayout = R"(object StepForm: TStepForm
  Left = 785
  Top = 319
  BorderStyle = bsNone
  ClientHeight = 69
  ClientWidth = 228
  Position = poScreenCenter
  Visible = True
  OnCreate = FormCreate
  TextHeight = 13
  object Inner: TPanel
    Left = 10
    Top = 20
    Width = 36
    Height = 36
    ParentFont = False
    Font.Height = -11
  end
end
)";

// Metrics of a face that measures 16 pixels where the layout expected 13.
class TallText : public platform::FixedMetricText {
 public:
  platform::FontMetrics GetMetrics(const platform::FontSpec& font) override {
    platform::FontMetrics metrics = FixedMetricText::GetMetrics(font);
    // Multiplying before dividing keeps the fraction: an ascent of 11 becomes 11 * 14 / 11 = 14,
    // three pixels more, which is the step from 13 to 16.
    metrics.Ascent = metrics.Ascent * 14 / 11;
    return metrics;
  }
};

class FormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterStandardClasses();
    RegisterClass(TStepForm::StaticClass());
    gEvents.clear();
  }

  TStepForm* CreateStepForm() {
    TStepForm* form = nullptr;
    Application->CreateForm(form);
    return form;
  }

  HeadlessPlatform platform_;
  platform::HeadlessBackend& backend = platform_.Backend();
  // Comes last because it needs the platform's services, and so is the first to be destroyed.
  TFrameworkScope framework{platform_.Services()};
};

// CreateForm runs the layout, then OnCreate, then the stored Visible.
class TLayoutStepForm : public TStepForm {
 public:
  // The text is set only in this constructor body, after the base form is complete, so CreateForm
  // can use the layout only once construction has finished.
  explicit TLayoutStepForm(TComponent* owner) : TStepForm(owner) { layout = kLayout; }
};

TEST_F(FormTest, CreationOrderWindowHiddenWhileReadingThenCreateThenShown) {
  TLayoutStepForm* form = nullptr;
  Application->CreateForm(form);
  // The single "params" entry shows that the window was made once, before OnCreate. The form is
  // still invisible in OnCreate although the layout says Visible = True, so the handler can finish
  // its setup before anything appears.
  EXPECT_EQ(gEvents,
            (std::vector<std::string>{"params, reading no", "create, window exists, visible no"}));
  EXPECT_TRUE(form->GetVisible());
  const auto* window = backend.Find(form->WindowHandle());
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->Visible);
  // A count of one rules out a window that was shown, hidden and shown again during creation.
  EXPECT_EQ(window->ShowCount, 1);
  // Centred on the 1024 × 768 screen at the first showing.
  EXPECT_EQ(window->Bounds, (platform::Rect{398, 349, 626, 418}));
  EXPECT_EQ(Application->MainForm(), form);
}

TEST_F(FormTest, ALayoutDrawnForAnotherTextHeightIsScaled) {
  // Declared before the scope that uses it, so the services never point at a destroyed text
  // engine.
  TallText tall;
  PlatformServices tallServices = platform_.Services();
  tallServices.Text = &tall;
  ScopedPlatform tallScope(tallServices);
  TLayoutStepForm* form = nullptr;
  Application->CreateForm(form);
  // 16 / 13 of every stored place, size and font.
  EXPECT_EQ(form->GetWidth(), 281);
  // 69 * 16 / 13 is 84.9, rounded to 85; the width is 228 * 16 / 13 = 280.6, rounded to 281.
  EXPECT_EQ(form->GetHeight(), 85);
  EXPECT_EQ(form->GetTextHeight(), 16);
  auto* inner = static_cast<TControl*>(form->FindComponent("Inner"));
  // The right edge is 46 * 16 / 13 = 56.6, rounded to 57, which makes the panel 45 wide. Scaling
  // the width of 36 by itself would give 44 and could open gaps between neighbours.
  EXPECT_EQ(inner->BoundsRect(), (TRect{12, 25, 57, 69}));  // edges scaled
  EXPECT_EQ(inner->Font().GetHeight(), -14);
}

TEST_F(FormTest, ALayoutIsScaledFromItsDensityToTheScreens) {
  struct Case {
    int dpi;
    TRect window;  // centred on 1024 × 768
    TRect inner;
    int fontHeight;
  };
  // At 144 the height is 69 * 1.5 = 103.5, rounded up to 104, and the top is (768 - 104) / 2 =
  // 332. The font height of -16.5 becomes -17, so halves round away from zero. Centring uses the
  // scaled size.
  const Case cases[] = {
      {96, {398, 349, 626, 418}, {10, 20, 46, 56}, -11},
      {120, {369, 341, 654, 427}, {13, 25, 58, 70}, -14},
      {144, {341, 332, 683, 436}, {15, 30, 69, 84}, -17},
      {192, {284, 315, 740, 453}, {20, 40, 92, 112}, -22},
      {288, {170, 280, 854, 487}, {30, 60, 138, 168}, -33},
  };
  for (const Case& c : cases) {
    // Must be set before CreateForm, as the layout is scaled to the screen's density during
    // creation.
    backend.SetScreenPixelsPerInch(c.dpi);
    TLayoutStepForm* form = nullptr;
    Application->CreateForm(form);
    SCOPED_TRACE(c.dpi);
    EXPECT_EQ(backend.Find(form->WindowHandle())->Bounds, c.window);
    EXPECT_EQ(form->GetPixelsPerInch(), c.dpi);
    EXPECT_EQ(form->PicturePixelsPerInch(), c.dpi);
    EXPECT_EQ(form->GetTextHeight(), 13);  // the font measures as the layout expects
    auto* inner = static_cast<TControl*>(form->FindComponent("Inner"));
    EXPECT_EQ(inner->BoundsRect(), c.inner);
    EXPECT_EQ(inner->Font().GetHeight(), c.fontHeight);
    EXPECT_EQ(form->Font().GetHeight(), c.fontHeight);
    delete form;
  }
}

TEST_F(FormTest, DensityAndTextHeightScaleTheLayoutTogetherInOneStep) {
  // 144 / 96 for the density and 16 / 13 for the taller face: one ratio,
  // so no place is rounded twice; pictures follow the density alone.
  TallText tall;
  PlatformServices tallServices = platform_.Services();
  tallServices.Text = &tall;
  ScopedPlatform tallScope(tallServices);
  backend.SetScreenPixelsPerInch(144);
  TLayoutStepForm* form = nullptr;
  Application->CreateForm(form);
  // The common ratio is 24 / 13, so the width is 228 * 24 / 13 = 420.9, rounded to 421.
  EXPECT_EQ(form->GetWidth(), 421);
  // 69 * 24 / 13 is 127.4, giving 127. In two steps it would be 103.5, rounded to 104, and then
  // 128, so this number tells one rounding from two.
  EXPECT_EQ(form->GetHeight(), 127);
  EXPECT_EQ(form->PicturePixelsPerInch(), 144);
  auto* inner = static_cast<TControl*>(form->FindComponent("Inner"));
  EXPECT_EQ(inner->BoundsRect(), (TRect{18, 37, 85, 103}));
  // The font shows the same difference: one step gives -20.3 and so -20, two steps would go
  // through -17 to -21.
  EXPECT_EQ(inner->Font().GetHeight(), -20);
}

TEST_F(FormTest, MovingToAScreenOfAnotherDensityRescalesTheLayout) {
  TLayoutStepForm* form = nullptr;
  Application->CreateForm(form);
  auto* inner = static_cast<TControl*>(form->FindComponent("Inner"));
  // The suggested bounds are 456 by 138, exactly twice the form's 228 by 69, so suggestion and
  // scaled layout agree.
  backend.ChangeWindowScale(form->WindowHandle(), 192, {100, 50, 556, 188});
  Application->ProcessMessages();
  EXPECT_EQ(backend.Find(form->WindowHandle())->Bounds, (platform::Rect{100, 50, 556, 188}));
  EXPECT_EQ(form->BoundsRect(), (TRect{100, 50, 556, 188}));
  EXPECT_EQ(form->GetPixelsPerInch(), 192);
  EXPECT_EQ(form->PicturePixelsPerInch(), 192);
  EXPECT_EQ(inner->BoundsRect(), (TRect{20, 40, 92, 112}));
  EXPECT_EQ(inner->Font().GetHeight(), -22);
  // Back at 96 without suggested bounds: the form keeps its place and
  // takes its own size back.
  platform::Event event;
  // The event is passed straight to the form, with the new density in X and no bounds filled in.
  event.Type = platform::Event::Kind::DpiChanged;
  event.Window = form->WindowHandle();
  event.X = 96;
  form->HandleEvent(event);
  // The place stays at 100, 50 and the size returns to 228 by 69: 100 + 228 = 328 and 50 + 69 =
  // 119.
  EXPECT_EQ(backend.Find(form->WindowHandle())->Bounds, (platform::Rect{100, 50, 328, 119}));
  EXPECT_EQ(inner->BoundsRect(), (TRect{10, 20, 46, 56}));
  EXPECT_EQ(inner->Font().GetHeight(), -11);
  // A density no screen has is taken as 96: nothing changes.
  event.X = 0;
  form->HandleEvent(event);
  EXPECT_EQ(form->GetPixelsPerInch(), 96);
  EXPECT_EQ(inner->BoundsRect(), (TRect{10, 20, 46, 56}));
}

TEST_F(FormTest, AScaleChangeDuringADragLeavesTheWindowWhereTheDragEnds) {
  TLayoutStepForm* form = nullptr;
  Application->CreateForm(form);
  const platform::WindowId window = form->WindowHandle();
  // Halfway, the window reaches a monitor at 150 %: the system suggests
  // bounds there, and the drag goes on past them.
  const platform::Rect suggested{480, 290, 822, 394};
  // Has the same size as the suggestion, 342 by 104, and differs only in place, so a window pulled
  // back to the suggested bounds is noticed.
  const platform::Rect dropped{700, 310, 1042, 414};
  backend.OnMoveSizeLoop = [&](const platform::HeadlessBackend::MoveSizeRequest&,
                               const platform::Rect&) {
    // Called while the drag is still running; the queued change is handled only after the loop has
    // returned the dropped bounds.
    backend.ChangeWindowScale(window, 144, suggested);
    return dropped;
  };
  form->Perform(wmSysCommand, scMove | htCaption, 0);
  Application->ProcessMessages();
  EXPECT_EQ(form->GetPixelsPerInch(), 144);
  EXPECT_EQ(backend.Find(window)->Bounds, dropped);
  EXPECT_EQ(form->BoundsRect(), dropped);

  // The scale change handled after the window moved on takes the suggested
  // size at the window's place.
  backend.SetWindowBounds(window, {300, 200, 642, 304});
  // The window moves by 20 and 10 pixels while this change waits in the queue. Its suggested size,
  // 285 by 86, is still right, but its place is out of date.
  backend.ChangeWindowScale(window, 120, {310, 205, 595, 291});
  backend.SetWindowBounds(window, {330, 215, 615, 301});
  Application->ProcessMessages();
  EXPECT_EQ(backend.Find(window)->Bounds, (platform::Rect{330, 215, 615, 301}));
  EXPECT_EQ(form->BoundsRect(), (TRect{330, 215, 615, 301}));
}

// A layout with what scaling must carry through: an aligned bar with an
// anchored control, a label that fits its text in the form's font, and
// controls with fonts of their own.
const char* const kRichLayout = R"(object StepForm: TStepForm
  BorderStyle = bsNone
  ClientHeight = 69
  ClientWidth = 228
  Font.Height = -11
  TextHeight = 13
  object Bar: TPanel
    Left = 0
    Top = 0
    Width = 228
    Height = 23
    Align = alTop
    object Title: TLabel
      Left = 7
      Top = 6
      Caption = 'Quellon 2007'
    end
    object Close: TPanel
      Left = 207
      Top = 5
      Width = 16
      Height = 16
      Anchors = [akTop, akRight]
      ParentFont = False
      Font.Height = -11
    end
  end
  object Body: TPanel
    Left = 0
    Top = 23
    Width = 228
    Height = 46
    Align = alClient
    object Button: TPanel
      Left = 41
      Top = 5
      Width = 37
      Height = 35
      ParentFont = False
      Font.Height = -9
    end
  end
end
)";

class TRichLayoutForm : public TStepForm {
 public:
  explicit TRichLayoutForm(TComponent* owner) : TStepForm(owner) { layout = kRichLayout; }
};

TEST_F(FormTest, AFormRescaledToADensityIsTheFormStartedAtIt) {
  // Rounding each step from the last would drift: 69 at 96 is 86 at 120,
  // which is 103 at 144, where a start at 144 gives 104.
  const std::vector<std::vector<int>> chains = {
      {96, 120, 144}, {96, 144, 120, 192}, {120, 96, 144}, {144, 168, 120}, {96, 288, 96}};
  for (const std::vector<int>& chain : chains) {
    SCOPED_TRACE(::testing::PrintToString(chain));
    // Sizes and font heights: the form's, then each control's.
    auto measure = [](TForm* form) {
      // The form's rectangle is put at the origin because only its size is compared; the two forms
      // may stand at different places.
      std::vector<std::pair<TRect, int>> seen{
          {{0, 0, form->GetWidth(), form->GetHeight()}, form->Font().GetHeight()},
          {{}, form->PicturePixelsPerInch()}};
      for (const char* name : {"Bar", "Title", "Close", "Body", "Button"}) {
        auto* control = static_cast<TControl*>(form->FindComponent(name));
        seen.push_back({control->BoundsRect(), control->Font().GetHeight()});
      }
      return seen;
    };
    backend.SetScreenPixelsPerInch(chain.back());
    TRichLayoutForm* started = nullptr;
    Application->CreateForm(started);
    const auto expected = measure(started);
    delete started;

    backend.SetScreenPixelsPerInch(chain.front());
    TRichLayoutForm* moved = nullptr;
    Application->CreateForm(moved);
    for (std::size_t i = 1; i < chain.size(); ++i) {
      // Empty bounds mean no suggestion, so the form has to work out its own size. Messages are
      // processed inside the loop so that each density in the chain is really passed through.
      backend.ChangeWindowScale(moved->WindowHandle(), chain[i], {});
      Application->ProcessMessages();
    }
    EXPECT_EQ(measure(moved), expected);
    delete moved;
  }
}

TEST_F(FormTest, WhatChangedSinceLoadingIsRescaledFromWhereItIs) {
  TRichLayoutForm* form = nullptr;
  Application->CreateForm(form);
  auto* button = static_cast<TControl*>(form->FindComponent("Button"));
  auto* close = static_cast<TControl*>(form->FindComponent("Close"));
  // These bounds differ from the loaded ones, so the button must double from here: 50 becomes 100,
  // where the layout's 41 would give 82.
  button->SetBounds(50, 2, 30, 30);
  // Only the font is changed. Close's bounds must still scale from the layout, so font and bounds
  // are tracked separately.
  close->GetFont()->SetHeight(-20);
  backend.ChangeWindowScale(form->WindowHandle(), 192, {});
  Application->ProcessMessages();
  EXPECT_EQ(button->BoundsRect(), (TRect{100, 4, 160, 64}));
  EXPECT_EQ(close->Font().GetHeight(), -40);
  EXPECT_EQ(close->BoundsRect(), (TRect{414, 10, 446, 42}));  // from the layout
}

// The window asks for pixels the form has painted already (Expose): they
// are presented again from its buffer, and only what changed is painted.
TEST_F(FormTest, AnExposedAreaIsPresentedAgainWithoutPainting) {
  TLayoutStepForm* form = nullptr;
  Application->CreateForm(form);
  form->UpdateWindow();
  const platform::HeadlessBackend::Window* window = backend.Find(form->WindowHandle());
  ASSERT_NE(window, nullptr);
  const int paints = form->Paints;
  const int presents = window->PresentCount;
  ASSERT_GT(paints, 0);
  ASSERT_GT(presents, 0);

  platform::Event expose;
  expose.Type = platform::Event::Kind::Expose;
  expose.Window = form->WindowHandle();
  expose.Area = {5, 5, 300, 40};  // beyond the form's right edge
  form->HandleEvent(expose);
  form->UpdateWindow();
  EXPECT_EQ(form->Paints, paints);
  EXPECT_EQ(window->PresentCount, presents + 1);

  // Exposed and changed at once: the change is painted, both presented.
  form->HandleEvent(expose);
  form->Invalidate();
  form->UpdateWindow();
  EXPECT_EQ(form->Paints, paints + 1);
  EXPECT_EQ(window->PresentCount, presents + 2);
}

TEST_F(FormTest, ClosingTheMainFormEndsTheApplication) {
  TLayoutStepForm* form = nullptr;
  Application->CreateForm(form);
  form->Close();
  // Close comes before Run, so the request to end has to last until the message loop starts.
  Application->Run();
  EXPECT_TRUE(Application->Terminated());
  EXPECT_FALSE(backend.RanDry());
}

TEST_F(FormTest, SystemCommandsRunTheBackendsLoopsAndFollowTheResult) {
  TLayoutStepForm* form = nullptr;
  Application->CreateForm(form);
  // Returns the rectangle at which the drag ends; a request for another edge leaves the window
  // where it is.
  backend.OnMoveSizeLoop = [](const platform::HeadlessBackend::MoveSizeRequest& request,
                              const platform::Rect& current) {
    platform::Rect r = current;
    if (request.Edge == platform::MoveSizeEdge::Move) {
      r = {r.Left + 5, r.Top + 7, r.Right + 5, r.Bottom + 7};
    } else if (request.Edge == platform::MoveSizeEdge::Right) {
      r.Right += 30;
    }
    return r;
  };
  // The low bits of the command carry the part of the window being dragged. The move adds 5 and 7
  // to the centred bounds, so 398, 349 becomes 403, 356.
  form->Perform(wmSysCommand, scMove | htCaption, 0);
  EXPECT_EQ(form->BoundsRect(), (TRect{403, 356, 631, 425}));
  form->Perform(wmSysCommand, scSize | wmszRight, 0);
  EXPECT_EQ(form->GetWidth(), 258);
  // An assertion rather than an expectation, because the next line indexes the second request.
  ASSERT_EQ(backend.MoveSizeRequests().size(), 2u);
  EXPECT_EQ(backend.MoveSizeRequests()[1].Edge, platform::MoveSizeEdge::Right);
  form->SetWindowState(wsMaximized);
  EXPECT_EQ(backend.Find(form->WindowHandle())->State, platform::WindowState::Maximized);
}

TEST_F(FormTest, ABackendThatCannotMoveWindowsIsNotAskedTo) {
  TLayoutStepForm* form = nullptr;
  Application->CreateForm(form);
  // Taken away after creation, so the window exists and only the two commands meet a backend
  // without capabilities.
  backend.SetCapabilities({});
  TRect before = form->BoundsRect();
  form->Perform(wmSysCommand, scMove | htCaption, 0);
  form->Perform(wmSysCommand, scSize | wmszRight, 0);
  EXPECT_TRUE(backend.MoveSizeRequests().empty());
  EXPECT_EQ(form->BoundsRect(), before);
}

TEST_F(FormTest, ANewCaptionReachesTheWindowsTitle) {
  TLayoutStepForm* form = nullptr;
  Application->CreateForm(form);
  form->SetCaption("Quellon 2007");
  EXPECT_EQ(backend.Find(form->WindowHandle())->Title, "Quellon 2007");
}

// A window the system refuses is an error that names the form, whether the
// layout asks for the window (its client size) or showing does; the form
// is not left among the application's forms or windows.
TEST_F(FormTest, AWindowTheSystemRefusesIsAnErrorNamingTheForm) {
  TLayoutStepForm* fromLayout = nullptr;
  // Refuses just the next window, so the failure hits this form and later requests succeed again.
  backend.RefuseWindows(1);
  try {
    Application->CreateForm(fromLayout);
    ADD_FAILURE() << "no error";
  } catch (const EWindowError& error) {
    EXPECT_NE(std::string(error.what()).find("of StepForm (TStepForm)"), std::string::npos)
        << error.what();
  }
  // The caller's pointer must stay null, or it would refer to a form that is gone.
  EXPECT_EQ(fromLayout, nullptr);
  EXPECT_TRUE(Application->Components().empty());
  EXPECT_EQ(Application->MainForm(), nullptr);

  // Has no layout that could ask for a window early, so the refusal is met in Show.
  TForm plain(nullptr);
  plain.SetName("Plain");
  backend.RefuseWindows(1);
  EXPECT_THROW(plain.Show(), EWindowError);
  EXPECT_EQ(plain.WindowHandle(), 0u);
  // Events of no window reach no form.
  platform::Event event;
  event.Type = platform::Event::Kind::MouseMove;
  // The event names no window, and the form's handle is 0 at this point. A lookup that compared
  // handles alone could take the form for its target.
  backend.Post(event);
  Application->ProcessMessages();
  // Once the system makes windows again, the form gets one.
  plain.Show();
  EXPECT_NE(plain.WindowHandle(), 0u);
}

}  // namespace
