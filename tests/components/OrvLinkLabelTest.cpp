// The link label with the fixed-metric engine: 6 pixels a character, 13 a
// line at Height -11; a character's ink is columns 1..4, rows 2..10 of its
// cell. Pictures are 16 x 16: in the coloured list, 0 red, 1 green, 2 blue.

#include "components/OrvLinkLabel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "framework/Actions.h"
#include "framework/Application.h"
#include "framework/Form.h"
#include "framework/FrameworkScope.h"
#include "framework/Label.h"
#include "framework/LayoutReader.h"
#include "framework/Screen.h"
#include "framework/StandardClasses.h"
#include "platform/recording/RecordingSystem.h"
#include "tests/support/HeadlessPlatform.h"

namespace {

// None of the pictures, fills or frames in these tests has this colour, so a pixel that shows it
// was left alone by the label.
constexpr TColor kFormColor = 0x00203040;
// The position in this list is the picture's index in the image list, so a painted colour tells
// which picture was chosen.
constexpr TColor kPictureColors[] = {clRed, clLime, clBlue};

// A system that also notes the screen cursor at each shell call.
class CursorNotingSystem : public platform::RecordingSystem {
 public:
  platform::HINSTANCE ShellExecuteA(platform::WindowId owner, const char* operation,
                                    const char* file, const char* parameters, const char* directory,
                                    int showCommand) noexcept override {
    // The cursor is read before the call is passed on, since the label puts the old cursor back as
    // soon as the shell returns. The global Screen may be null when no framework is up.
    CursorAtShell = Screen != nullptr ? Screen->GetCursor() : crDefault;
    Owner = owner;
    return RecordingSystem::ShellExecuteA(owner, operation, file, parameters, directory,
                                          showCommand);
  }
  TCursor CursorAtShell = crDefault;
  platform::WindowId Owner = 0;
};

class LinkLabelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only the calls a test makes count.
    system_.ClearCalls();
    // The form has no owner, so TearDown deletes it. The image list and the labels are owned by
    // the form and go with it, which is why tests do not free them.
    form_ = new TForm(nullptr);
    form_->SetBorderStyle(bsNone);
    form_->SetColor(kFormColor);
    form_->SetBounds(0, 0, 120, 80);
    form_->Show();
    images_ = new TImageList(form_);
    for (TColor color : kPictureColors) {
      TBitmap picture(16, 16);
      picture.Pixels().Resize(16, 16, RgbToPixel(color));
      // With no mask the picture is opaque over its whole 16 x 16 area, so testing its corners is
      // enough to find it.
      images_->Add(picture, nullptr);
    }
  }

  void TearDown() override { delete form_; }

  // The label gets its parent first, and that sets its font colour to clActiveCaption. The caption
  // comes last and is mirrored into the URL, so NewLabel("abc") also has the URL "abc" until a
  // test writes another.
  TOrvLinkLabel* NewLabel(const std::string& caption, int left = 10, int top = 10) {
    auto* label = new TOrvLinkLabel(form_);
    label->SetParent(form_);
    label->SetLeft(left);
    label->SetTop(top);
    label->SetCaption(caption);
    return label;
  }

  // A picture-only label at (10, 10), 16 x 16, showing the coloured list.
  TOrvLinkLabel* PictureLabel() {
    // A blank caption counts as no text, so the label shrinks to the picture. Being transparent,
    // it lets the form's colour through wherever no picture is drawn.
    TOrvLinkLabel* label = NewLabel(" ");
    label->SetTransparent(true);
    label->SetImageList(images_);
    label->SetImageIndex(0);
    return label;
  }

  TColor Pixel(int x, int y) {
    // Each read paints the whole form again, so the value is current even if the label never asked
    // for a repaint. Tests of the repaint request itself use NeedsPaint instead. The coordinates
    // are the form's, not the label's.
    form_->PaintAll();
    return PixelToRgb(form_->Buffer().At(x, y));
  }

  // The buttons held after the event, as a system reports them.
  void Mouse(platform::Event::Kind kind, int x, int y,
             platform::MouseButton button = platform::MouseButton::Left) {
    std::uint16_t bit = button == platform::MouseButton::Left    ? platform::kLeftHeld
                        : button == platform::MouseButton::Right ? platform::kRightHeld
                                                                 : platform::kMiddleHeld;
    // The mask is updated before the event is filled in: a left press carries kLeftHeld and its
    // release carries 0. It also stays between calls, so a move made during a press reports the
    // button as held.
    if (kind == platform::Event::Kind::ButtonDown) held_ |= bit;
    if (kind == platform::Event::Kind::ButtonUp) held_ &= ~bit;
    platform::Event event;
    event.Type = kind;
    event.Shift = held_;
    event.Window = form_->WindowHandle();
    event.X = x;
    event.Y = y;
    event.Button = button;
    time_ += 1000;  // never a double click
    event.TimeMs = time_;
    // The event goes straight to the form and bypasses the backend's queue. Events that the
    // backend queues itself have to be fetched by the test.
    form_->HandleEvent(event);
  }
  void MoveTo(int x, int y) { Mouse(platform::Event::Kind::MouseMove, x, y); }
  void Press(int x, int y, platform::MouseButton button = platform::MouseButton::Left) {
    Mouse(platform::Event::Kind::ButtonDown, x, y, button);
  }
  void Release(int x, int y, platform::MouseButton button = platform::MouseButton::Left) {
    Mouse(platform::Event::Kind::ButtonUp, x, y, button);
  }
  void ClickAt(int x, int y) {
    // The pointer moves there first, as a real one would, so the label is already hot when it is
    // pressed.
    MoveTo(x, y);
    Press(x, y);
    Release(x, y);
  }

  // The order of these three members matters: the platform is built on the system and the
  // framework on the platform's services, and they are taken down in reverse. TearDown deletes the
  // form before that, while the framework is still up.
  CursorNotingSystem system_;
  HeadlessPlatform platform_{system_};
  TFrameworkScope framework_{platform_.Services()};
  TForm* form_ = nullptr;
  TImageList* images_ = nullptr;
  std::uint32_t time_ = 0;
  std::uint16_t held_ = 0;
};

// --- Model ---

TEST_F(LinkLabelTest, StartsWithItsInitialValues) {
  // A label without owner or parent shows the constructor's values alone, since taking a parent
  // changes the font colour.
  TOrvLinkLabel label(nullptr);
  // The initial value is the system colour's constant itself, while the setter stores the RGB
  // value it stands for.
  EXPECT_EQ(label.GetColorHot(), clInactiveCaption);
  EXPECT_EQ(label.GetColorVisited(), clGrayText);
  EXPECT_EQ(label.GetColorFrame(), 0x00C56A31u);
  EXPECT_EQ(label.GetColorFrameHot(), 0x00F6E8E0u);
  EXPECT_EQ(label.GetColorFrameSelected(), 0x00EED2C1u);
  EXPECT_TRUE(label.GetUnderlineHot());
  for (int index : {label.GetImageIndex(), label.GetImageIndexHot(), label.GetImageIndexPressed(),
                    label.GetImageIndexDisabled()}) {
    EXPECT_EQ(index, -1);
  }
  EXPECT_EQ(label.GetImageTextSpace(), 10);
  EXPECT_EQ(label.GetImageBoarderSpace(), 0);
  EXPECT_EQ(label.GetImageList(), nullptr);
  EXPECT_FALSE(label.GetVisitLink() || label.GetImageTop() || label.GetShowFrame() ||
               label.GetShowSelected() || label.GetSelected());
  EXPECT_FALSE(label.GetHot() || label.GetPressed() || label.GetVisited());
  EXPECT_EQ(label.GetURL(), "");
  // AutoSize is on, yet the size is still the starting one, because nothing that triggers a
  // measurement has been set.
  EXPECT_EQ(label.GetWidth(), 65);
  EXPECT_EQ(label.GetHeight(), 17);
  EXPECT_EQ(label.GetAlignment(), taLeftJustify);
  EXPECT_TRUE(label.GetAutoSize() && label.GetShowAccelChar() && label.GetParentColor());
  // The stored default of UnderlineHot is False although it starts True.
  const PropertyInfo* underline = TOrvLinkLabel::StaticClass().FindProperty("UnderlineHot");
  ASSERT_NE(underline, nullptr);
  // The stored default does not set the value when a layout leaves the property out;
  // LayoutWithoutUnderlineHotStillHasItTrue relies on that.
  EXPECT_EQ(std::get<std::int64_t>(*underline->Default), 0);
}

TEST_F(LinkLabelTest, ColorHotStoresTheRgbValue) {
  TOrvLinkLabel* label = NewLabel("a");
  label->SetColorHot(clInactiveCaption);
  // The system colour is resolved at the moment it is set, so the stored value does not follow a
  // later change of the system's colours. A plain RGB value passes through unchanged.
  EXPECT_EQ(label->GetColorHot(), ColorToRGB(clInactiveCaption));
  label->SetColorHot(0x00123456);
  EXPECT_EQ(label->GetColorHot(), 0x00123456u);
}

// One write to the label, in a sequence.
struct Write {
  enum Kind { Caption, Url, VisitLink } What;
  std::string Text;  // VisitLink: "1" or "0"
};

// The last two fields are what the label must hold once the whole sequence has been written.
struct WriteCase {
  const char* Name;
  std::vector<Write> Writes;
  std::string Url;
  bool VisitLink;
};

class LinkLabelWriteTest : public LinkLabelTest, public ::testing::WithParamInterface<WriteCase> {};

// A caption is copied into the URL until the URL is given a text of its own. Writing an empty URL
// or a single blank switches VisitLink off, but two blanks do not, and neither does a blank that
// arrives through the caption.
TEST_P(LinkLabelWriteTest, CaptionUrlAndVisitLinkRules) {
  TOrvLinkLabel* label = NewLabel("");
  // The order of the writes is part of the case: VisitLink followed by the URL " " ends false,
  // while the same two writes the other way round end true.
  for (const Write& write : GetParam().Writes) {
    switch (write.What) {
      case Write::Caption:
        label->SetCaption(write.Text);
        break;
      case Write::Url:
        label->SetURL(write.Text);
        break;
      case Write::VisitLink:
        label->SetVisitLink(write.Text == "1");
        break;
    }
  }
  EXPECT_EQ(label->GetURL(), GetParam().Url);
  EXPECT_EQ(label->GetVisitLink(), GetParam().VisitLink);
}

// The names become part of the test names, so they must be unique and consist of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    Sequences, LinkLabelWriteTest,
    ::testing::Values(
        WriteCase{"CaptionMirrorsIntoTheUrl",
                  {{Write::Caption, "abc"}, {Write::Caption, "def"}},
                  "def",
                  false},
        WriteCase{"UrlOfItsOwnStopsTheMirror",
                  {{Write::Caption, "abc"}, {Write::Url, "x"}, {Write::Caption, "def"}},
                  "x",
                  false},
        WriteCase{
            "OneBlankUrlClearsVisitLink", {{Write::VisitLink, "1"}, {Write::Url, " "}}, " ", false},
        WriteCase{
            "EmptyUrlClearsVisitLink", {{Write::VisitLink, "1"}, {Write::Url, ""}}, "", false},
        WriteCase{
            "TwoBlanksKeepVisitLink", {{Write::VisitLink, "1"}, {Write::Url, "  "}}, "  ", true},
        WriteCase{
            "VisitLinkAfterTheUrlStays", {{Write::Url, " "}, {Write::VisitLink, "1"}}, " ", true},
        WriteCase{"MirroredCaptionKeepsVisitLink",
                  {{Write::VisitLink, "1"}, {Write::Caption, " "}},
                  " ",
                  true}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return info.param.Name; });

// The first group of fields goes into the label; Width and Height are the size it must take by
// itself.
struct SizeCase {
  const char* Name;
  std::string Caption;
  int ImageIndex;
  int ImageIndexHot;
  bool WithList;
  int BoarderSpace;
  int TextSpace;
  int Width;
  int Height;
};

class LinkLabelSizeTest : public LinkLabelTest, public ::testing::WithParamInterface<SizeCase> {};

// The width is 6 per character, plus 16 and the text space when a picture stands beside a caption,
// plus the border space once. "abc" with a picture gives 18 + 16 + 10 = 44, and with a border of
// -2 and a space of 4 it gives 36. The height is the larger of text and picture.
TEST_P(LinkLabelSizeTest, SizesToCaptionAndPicture) {
  const SizeCase& c = GetParam();
  TOrvLinkLabel* label = NewLabel(c.Caption);
  label->SetImageBoarderSpace(c.BoarderSpace);
  label->SetImageTextSpace(c.TextSpace);
  label->SetImageIndex(c.ImageIndex);
  label->SetImageIndexHot(c.ImageIndexHot);
  // The list comes last, so assigning it has to measure again with the indexes already in place.
  // Without a list, an index reserves no room.
  if (c.WithList) label->SetImageList(images_);
  EXPECT_EQ(label->GetWidth(), c.Width);
  EXPECT_EQ(label->GetHeight(), c.Height);
}

// Room is reserved if the normal or the hot index is set, even if it is beyond the list's three
// pictures, so the label does not change width when it turns hot. With a list but no index, only
// the border space is added: 18 + 5 = 23.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinkLabelSizeTest,
    ::testing::Values(SizeCase{"CaptionOnly", "abc", -1, -1, false, 0, 10, 18, 13},
                      SizeCase{"NoPictureWithList", "abc", -1, -1, true, 5, 10, 23, 13},
                      SizeCase{"PictureBesideCaption", "abc", 0, -1, true, 0, 10, 44, 16},
                      SizeCase{"PictureWithoutList", "abc", 0, -1, false, 0, 10, 18, 13},
                      SizeCase{"HotPictureAloneReservesRoom", "abc", -1, 2, true, 0, 10, 44, 16},
                      SizeCase{"IndexBeyondCountStillReserves", "abc", 7, -1, true, 0, 10, 44, 16},
                      SizeCase{"BlankCaptionIsThePicture", " ", 0, -1, true, 0, 10, 16, 16},
                      SizeCase{"BlankCaptionWithBorder", " ", 0, -1, true, 3, 10, 19, 16},
                      SizeCase{"EmptyCaption", "", 0, -1, true, 0, 10, 16, 16},
                      SizeCase{"NegativeBorder", "abc", 0, -1, true, -2, 4, 36, 16},
                      SizeCase{"TallCaption", "a\nb", 0, -1, true, 0, 10, 32, 26}),
    [](const ::testing::TestParamInfo<SizeCase>& info) { return info.param.Name; });

TEST_F(LinkLabelTest, RightAlignedLabelKeepsItsRightEdge) {
  TOrvLinkLabel* label = NewLabel("abc", 60);
  // Taken while the label is still left-aligned: 60 + 18 = 78. Growing to 62 must then move the
  // left edge to 16.
  int right = label->GetLeft() + label->GetWidth();
  label->SetAlignment(taRightJustify);
  label->SetImageList(images_);
  label->SetImageIndex(0);
  label->GetFont()->SetHeight(-20);
  label->SetCaption("abcdef");
  // The characters stay 6 wide at the larger font height, because the test engine's widths are
  // fixed.
  EXPECT_EQ(label->GetWidth(), 36 + 16 + 10);
  EXPECT_EQ(label->GetLeft() + label->GetWidth(), right);
  MoveTo(label->GetLeft() + 1, label->GetTop() + 1);  // the hot look re-measures too
  EXPECT_EQ(label->GetLeft() + label->GetWidth(), right);
}

TEST_F(LinkLabelTest, WithoutAutoSizeNoSetterChangesTheSize) {
  TOrvLinkLabel* label = NewLabel("abc");
  label->SetAutoSize(false);
  // Set after AutoSize is off, so that this size stands. It fits neither the caption nor the
  // picture, so a measurement by one of the setters below would change it.
  label->SetBounds(10, 10, 50, 30);
  label->SetImageList(images_);
  label->SetImageIndex(0);
  label->SetImageIndexHot(1);
  label->SetImageIndexPressed(2);
  label->SetImageIndexDisabled(1);
  label->SetImageTextSpace(3);
  label->SetImageBoarderSpace(4);
  label->SetCaption("a longer caption");
  label->GetFont()->SetHeight(-30);
  // Losing the list is a change like the setters above and must not resize the label either.
  delete images_;
  EXPECT_EQ(label->BoundsRect(), (TRect{10, 10, 60, 40}));
}

TEST_F(LinkLabelTest, RemovingTheImageListShrinksAndRepaints) {
  TOrvLinkLabel* label = NewLabel("abc");
  label->SetImageList(images_);
  label->SetImageIndex(0);
  EXPECT_EQ(label->GetWidth(), 44);
  // Clears the pending repaint, so the NeedsPaint below can only come from the deletion.
  form_->UpdateWindow();
  // The label is told that the list is going, drops its pointer and measures again: 44 x 16 with
  // the picture, 18 x 13 without.
  delete images_;
  EXPECT_EQ(label->GetImageList(), nullptr);
  EXPECT_EQ(label->GetWidth(), 18);
  EXPECT_EQ(label->GetHeight(), 13);
  EXPECT_TRUE(form_->NeedsPaint());
  // Any other notification repaints as well.
  form_->UpdateWindow();
  // Adding a component to the form notifies the label too, although the two have nothing to do
  // with each other.
  auto* other = new TLabel(form_);
  EXPECT_TRUE(form_->NeedsPaint());
  delete other;
}

TEST_F(LinkLabelTest, EveryParentAssignmentResetsTheFontColour) {
  TOrvLinkLabel* label = NewLabel("abc");
  EXPECT_EQ(label->Font().GetColor(), clActiveCaption);
  EXPECT_FALSE(label->GetParentFont());
  label->GetFont()->SetColor(clRed);
  // Even the parent it already has resets the colour, so code that wants its own font colour must
  // set it after the parent.
  label->SetParent(form_);
  EXPECT_EQ(label->Font().GetColor(), clActiveCaption);
}

// --- Painting ---

struct FrameCase {
  const char* Name;
  bool ShowFrame;
  bool Hot;
  bool Selected;
  bool ShowSelected;
  bool Transparent;
  TColor Corner;  // pixel (0, 0) of the label
  TColor Inside;  // pixel (5, 5)
};

class LinkLabelFrameTest : public LinkLabelTest, public ::testing::WithParamInterface<FrameCase> {};

// Frame and fill appear only with ShowFrame, and then only while the label is hot or its selection
// is shown. The selection needs both Selected and ShowSelected, and it wins over hot. In the other
// cases the label shows its own colour, or the form's if it is transparent.
TEST_P(LinkLabelFrameTest, FillsAndFramesByState) {
  const FrameCase& c = GetParam();
  TOrvLinkLabel* label = NewLabel("");
  // The empty caption would otherwise decide the size, and the pixel positions below depend on 30
  // x 20.
  label->SetAutoSize(false);
  label->SetBounds(10, 10, 30, 20);
  label->SetColor(clYellow);
  label->SetTransparent(c.Transparent);
  label->SetShowFrame(c.ShowFrame);
  label->SetSelected(c.Selected);
  label->SetShowSelected(c.ShowSelected);
  if (c.Hot) MoveTo(20, 20);
  EXPECT_EQ(label->GetHot(), c.Hot);
  EXPECT_EQ(Pixel(10, 10), c.Corner);
  EXPECT_EQ(Pixel(15, 15), c.Inside);
  // The bottom right corner is 10 + 30 - 1 = 39 and 10 + 20 - 1 = 29, so the frame has to lie
  // inside the label's bounds on the far sides as well.
  if (c.Corner == label->GetColorFrame()) {
    EXPECT_EQ(Pixel(39, 29), c.Corner);
    EXPECT_EQ(Pixel(39, 15), c.Corner);
  }
}

// These repeat the label's initial frame colours, because the case table is built before a label
// exists to ask.
constexpr TColor kFrame = 0x00C56A31;
constexpr TColor kFrameHot = 0x00F6E8E0;
constexpr TColor kFrameSelected = 0x00EED2C1;

INSTANTIATE_TEST_SUITE_P(
    States, LinkLabelFrameTest,
    ::testing::Values(
        FrameCase{"NoFrameOpaque", false, true, false, false, false, clYellow, clYellow},
        FrameCase{"NoFrameTransparent", false, false, false, false, true, kFormColor, kFormColor},
        FrameCase{"FrameIdleOpaque", true, false, false, false, false, clYellow, clYellow},
        FrameCase{"FrameIdleTransparent", true, false, true, false, true, kFormColor, kFormColor},
        FrameCase{"FrameHot", true, true, false, false, false, kFrame, kFrameHot},
        FrameCase{"FrameSelected", true, false, true, true, false, kFrame, kFrameSelected},
        FrameCase{"SelectedWins", true, true, true, true, false, kFrame, kFrameSelected},
        FrameCase{"SelectedNotShown", true, true, true, false, false, kFrame, kFrameHot},
        FrameCase{"FrameOnTransparent", true, true, false, false, true, kFrame, kFrameHot},
        FrameCase{"SelectedWithoutFrame", false, false, true, true, true, kFormColor, kFormColor}),
    [](const ::testing::TestParamInfo<FrameCase>& info) { return info.param.Name; });

TEST_F(LinkLabelTest, OnePixelWideFrameIsOneColumn) {
  TOrvLinkLabel* label = NewLabel("");
  label->SetAutoSize(false);
  label->SetBounds(10, 10, 1, 6);
  label->SetShowFrame(true);
  label->SetSelected(true);
  label->SetShowSelected(true);
  // The left and right edges fall on the same column, so each row shows the frame colour and no
  // fill. The column beside it must stay untouched.
  for (int y = 10; y < 16; ++y) EXPECT_EQ(Pixel(10, y), kFrame) << y;
  EXPECT_EQ(Pixel(11, 12), kFormColor);
}

struct PictureCase {
  const char* Name;
  // With three pictures in the list 0 to 2 are valid; -1 and 3 or more stand for no usable
  // picture.
  int Index, Hot, Pressed, Disabled;  // the four picture indexes
  bool PointerOver, ButtonHeld, Enabled;
  int Shown;  // picture index, -1 for none
};

class LinkLabelPictureTest : public LinkLabelTest,
                             public ::testing::WithParamInterface<PictureCase> {};

// The choice goes down a list: the disabled picture if the label is disabled, then pressed, then
// hot, then normal. An index without a picture falls through to the next one, so pressed index 9
// while hot shows the hot picture. If the normal index has none either, nothing is drawn.
TEST_P(LinkLabelPictureTest, ChoosesThePictureOfTheState) {
  const PictureCase& c = GetParam();
  TOrvLinkLabel* label = PictureLabel();
  label->SetImageIndex(c.Index);
  label->SetImageIndexHot(c.Hot);
  label->SetImageIndexPressed(c.Pressed);
  label->SetImageIndexDisabled(c.Disabled);
  // A press needs the pointer on the label first, even in the cases where the pointer is taken
  // away afterwards.
  if (c.PointerOver || c.ButtonHeld) MoveTo(15, 15);
  // Disabling ends a left press, which holds the capture; a right press
  // takes none and stays pressed.
  if (c.ButtonHeld)
    Press(15, 15, c.Enabled ? platform::MouseButton::Left : platform::MouseButton::Right);
  if (!c.PointerOver) MoveTo(100, 70);  // a held button keeps the capture
  // Disabled last, because a label that is already disabled takes no hot look, and the hot cases
  // could not be set up.
  label->SetEnabled(c.Enabled);
  EXPECT_EQ(label->GetHot(), c.PointerOver);
  EXPECT_EQ(label->GetPressed(), c.ButtonHeld);
  TColor expected = c.Shown < 0 ? kFormColor : kPictureColors[c.Shown];
  // The first and last pixel of the 16 x 16 picture, so it must be whole and in place.
  EXPECT_EQ(Pixel(10, 10), expected);
  EXPECT_EQ(Pixel(25, 25), expected);
}

INSTANTIATE_TEST_SUITE_P(
    States, LinkLabelPictureTest,
    ::testing::Values(PictureCase{"Idle", 0, 1, 2, 1, false, false, true, 0},
                      PictureCase{"Hot", 0, 1, 2, 1, true, false, true, 1},
                      PictureCase{"HotIndexAtCount", 0, 3, 2, 1, true, false, true, 0},
                      PictureCase{"HotAndPressed", 0, 1, 2, 1, true, true, true, 2},
                      PictureCase{"PressedInvalidShowsHot", 0, 1, 9, 1, true, true, true, 1},
                      PictureCase{"PressedAway", 0, 1, 2, 1, false, true, true, 2},
                      PictureCase{"Disabled", 0, 1, 2, 1, false, false, false, 1},
                      PictureCase{"DisabledInvalidPressedWins", 0, 1, 2, -1, false, true, false, 2},
                      PictureCase{"DisabledValidBeatsPressed", 0, 1, 2, 1, false, true, false, 1},
                      PictureCase{"DisabledWhileHotInvalid", 0, 1, -1, 5, true, false, false, 1},
                      PictureCase{"NoNormalPicture", -1, 1, -1, -1, false, false, true, -1},
                      PictureCase{"NoNormalPictureHot", -1, 1, -1, -1, true, false, true, 1},
                      PictureCase{"NormalBeyondCount", 3, -1, -1, -1, false, false, true, -1}),
    [](const ::testing::TestParamInfo<PictureCase>& info) { return info.param.Name; });

TEST_F(LinkLabelTest, PictureSitsLeftAndCaptionAfterTheRoom) {
  TOrvLinkLabel* label = NewLabel("ab");
  label->SetTransparent(true);
  label->SetImageList(images_);
  label->SetImageIndex(0);
  // 16 + 10 + 12 wide, 16 high: the caption's 13 rows start at the top.
  EXPECT_EQ(Pixel(10, 10), clRed);
  EXPECT_EQ(Pixel(25, 25), clRed);
  // The first column after the picture belongs to the text space and shows the form.
  EXPECT_EQ(Pixel(26, 14), kFormColor);
  // The caption's cell starts 16 + 10 = 26 into the label. Ink begins at column 1 and row 2 of the
  // cell, which is 37, 12 on the form.
  EXPECT_EQ(Pixel(10 + 26 + 1, 12), ColorToRGB(clActiveCaption));
}

TEST_F(LinkLabelTest, NegativeBorderMovesThePictureOnly) {
  TOrvLinkLabel* label = NewLabel("ab");
  label->SetTransparent(true);
  label->SetImageList(images_);
  label->SetImageIndex(0);
  label->SetImageBoarderSpace(-5);
  // The label is 16 + 10 + 12 - 5 = 33 wide; the picture starts 5 left of it.
  EXPECT_EQ(label->GetWidth(), 33);
  // The picture would cover columns 5 to 20, but what lies left of the label at 10 is cut off.
  EXPECT_EQ(Pixel(9, 15), kFormColor);
  EXPECT_EQ(Pixel(10, 15), clRed);
  EXPECT_EQ(Pixel(20, 15), clRed);
  EXPECT_EQ(Pixel(21, 15), kFormColor);
  // The same place as without a border space: the caption does not move along with the picture.
  EXPECT_EQ(Pixel(10 + 26 + 1, 12), ColorToRGB(clActiveCaption));
}

TEST_F(LinkLabelTest, PictureAboveTheCaption) {
  struct Case {
    TTextLayout Layout;
    int CaptionTop;
    int PictureTop;
  };
  // Height 60, caption 13, picture 16, gap 10.
  for (Case c : {Case{tlCenter, 36, 10}, Case{tlBottom, 47, 21}}) {
    TOrvLinkLabel* label = NewLabel("ab", 0, 0);
    label->SetTransparent(true);
    label->SetImageList(images_);
    label->SetImageIndex(0);
    label->SetImageTop(true);
    label->SetAutoSize(false);
    label->SetBounds(0, 0, 40, 60);
    label->SetLayout(c.Layout);
    // Across, the picture is centred by itself: (40 - 16) / 2 = 12, so it covers columns 12 to 27.
    // The caption stays at the left edge.
    EXPECT_EQ(Pixel(12, c.PictureTop - 1), kFormColor) << c.Layout;
    EXPECT_EQ(Pixel(12, c.PictureTop), clRed) << c.Layout;
    EXPECT_EQ(Pixel(27, c.PictureTop + 15), clRed) << c.Layout;
    EXPECT_EQ(Pixel(28, c.PictureTop), kFormColor) << c.Layout;
    EXPECT_EQ(Pixel(1, c.CaptionTop + 2), ColorToRGB(clActiveCaption)) << c.Layout;
    EXPECT_EQ(Pixel(1, c.CaptionTop + 1), kFormColor) << c.Layout;
    // The next case puts its label in the same place, so this one has to go first.
    delete label;
  }
}

TEST_F(LinkLabelTest, DisabledCaptionIsEmbossed) {
  TOrvLinkLabel* label = NewLabel("a");
  label->SetTransparent(true);
  label->SetEnabled(false);
  // The ink is drawn twice: a highlight copy one pixel right and down, and the shadow copy over
  // it. The shadow's ink starts at 11, 12, and the highlight's ends at 15, 21, where the shadow
  // does not reach.
  EXPECT_EQ(Pixel(11, 12), ColorToRGB(clBtnShadow));
  EXPECT_EQ(Pixel(15, 21), ColorToRGB(clBtnHighlight));
  // The emboss colours are used for painting only; the font itself is not changed.
  EXPECT_EQ(label->Font().GetColor(), clActiveCaption);
}

TEST_F(LinkLabelTest, BlankCaptionBesideAPictureShowsOnlyThePicture) {
  PictureLabel();
  // The scan goes past the picture on all four sides, so stray caption ink or a shifted picture
  // would be found.
  for (int y = 8; y < 30; ++y) {
    for (int x = 8; x < 40; ++x) {
      bool inside = x >= 10 && x < 26 && y >= 10 && y < 26;
      ASSERT_EQ(Pixel(x, y), inside ? clRed : kFormColor) << x << ", " << y;
    }
  }
}

// --- Interaction ---

TEST_F(LinkLabelTest, HotLookComesAndGoesWithThePointer) {
  TOrvLinkLabel* label = NewLabel("abc");
  int entered = 0;
  label->SetOnMouseEnter(TNotifyEvent([&](TObject*) { ++entered; }));
  label->SetColorHot(clRed);
  MoveTo(12, 12);
  EXPECT_TRUE(label->GetHot());
  EXPECT_TRUE(label->Font().GetStyle().Contains(fsUnderline));
  EXPECT_EQ(label->Font().GetColor(), clRed);
  EXPECT_EQ(entered, 1);
  // The caption shows the hot colour and the underline.
  EXPECT_EQ(Pixel(11, 12), clRed);
  EXPECT_EQ(Pixel(10, 22), clRed);
  MoveTo(100, 70);
  EXPECT_FALSE(label->GetHot());
  EXPECT_FALSE(label->Font().GetStyle().Contains(fsUnderline));
  // The system colour comes back as the RGB value it had.
  EXPECT_EQ(label->Font().GetColor(), ColorToRGB(clActiveCaption));
  EXPECT_EQ(label->GetSavedFontColor(), ColorToRGB(clActiveCaption));
}

// The look depends on the label being enabled, but the two events do not: handlers hear both
// crossings.
TEST_F(LinkLabelTest, DisabledLabelTakesNoHotLookButHearsThePointer) {
  TOrvLinkLabel* label = NewLabel("abc");
  std::vector<std::string> events;
  label->SetOnMouseEnter(TNotifyEvent([&](TObject*) { events.push_back("enter"); }));
  label->SetOnMouseLeave(TNotifyEvent([&](TObject*) { events.push_back("leave"); }));
  label->SetEnabled(false);
  MoveTo(12, 12);
  EXPECT_FALSE(label->GetHot());
  EXPECT_EQ(label->Font().GetColor(), clActiveCaption);
  MoveTo(100, 70);
  EXPECT_EQ(events, (std::vector<std::string>{"enter", "leave"}));
}

TEST_F(LinkLabelTest, DisabledWhileHotKeepsTheHotLook) {
  TOrvLinkLabel* label = NewLabel("abc");
  label->SetColorHot(clRed);
  int left = 0;
  label->SetOnMouseLeave(TNotifyEvent([&](TObject*) { ++left; }));
  MoveTo(12, 12);
  label->SetEnabled(false);
  MoveTo(100, 70);
  // The look is taken back only when the pointer leaves an enabled label. This one was disabled in
  // between, so it stays hot, coloured and underlined after the pointer has gone, while the leave
  // event still fires.
  EXPECT_TRUE(label->GetHot());
  EXPECT_EQ(label->Font().GetColor(), clRed);
  EXPECT_TRUE(label->Font().GetStyle().Contains(fsUnderline));
  EXPECT_EQ(left, 1);
}

struct UnderlineCase {
  const char* Name;
  bool UnderlinedBefore;
  bool UnderlineHot;
  bool SwitchOffWhileHot;
  bool UnderlinedWhileHot;
  bool UnderlinedAfter;
};

class LinkLabelUnderlineTest : public LinkLabelTest,
                               public ::testing::WithParamInterface<UnderlineCase> {};

// Leaving removes the underline only if the hot look added it and UnderlineHot is still on at that
// moment. A font that was underlined before keeps its line, and so does one whose UnderlineHot was
// switched off while hot.
TEST_P(LinkLabelUnderlineTest, UnderlineIsAddedAndRemovedOnlyByTheHotLook) {
  const UnderlineCase& c = GetParam();
  TOrvLinkLabel* label = NewLabel("abc");
  // Set before the pointer arrives, so that the label finds the font already underlined on
  // entering.
  if (c.UnderlinedBefore) label->GetFont()->SetStyle({fsUnderline});
  label->SetUnderlineHot(c.UnderlineHot);
  MoveTo(12, 12);
  EXPECT_EQ(label->Font().GetStyle().Contains(fsUnderline), c.UnderlinedWhileHot);
  if (c.SwitchOffWhileHot) label->SetUnderlineHot(false);
  MoveTo(100, 70);
  EXPECT_EQ(label->Font().GetStyle().Contains(fsUnderline), c.UnderlinedAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinkLabelUnderlineTest,
    ::testing::Values(UnderlineCase{"Plain", false, true, false, true, false},
                      UnderlineCase{"AlreadyUnderlined", true, true, false, true, true},
                      UnderlineCase{"SwitchedOffInBetween", false, true, true, true, true},
                      UnderlineCase{"NoUnderlineHot", false, false, false, false, false}),
    [](const ::testing::TestParamInfo<UnderlineCase>& info) { return info.param.Name; });

struct SelectCase {
  const char* Name;
  const char* NameA;
  const char* NameB;
  bool ShowSelectedA;
  bool SelectedAAfterPressA, SelectedBAfterPressA;
};

class LinkLabelSelectTest : public LinkLabelTest,
                            public ::testing::WithParamInterface<SelectCase> {};

// The pressed label deselects its siblings only if its own ShowSelected is on. It tells itself
// from them by name, so two labels with the same name, even an empty one, leave each other
// selected.
TEST_P(LinkLabelSelectTest, PressSelectsAndDeselectsSiblingsByName) {
  const SelectCase& c = GetParam();
  TOrvLinkLabel* a = NewLabel("aaa", 10, 10);
  // At top 40 it is clear of the first label, whose 13 rows end at 22, so each press reaches one
  // label only.
  TOrvLinkLabel* b = NewLabel("bbb", 10, 40);
  a->SetName(c.NameA);
  b->SetName(c.NameB);
  a->SetShowSelected(c.ShowSelectedA);
  b->SetShowSelected(true);
  b->SetSelected(true);
  // No move comes first: a press selects without the label being hot.
  Press(12, 12);
  Release(12, 12);
  EXPECT_EQ(a->GetSelected(), c.SelectedAAfterPressA);
  EXPECT_EQ(b->GetSelected(), c.SelectedBAfterPressA);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinkLabelSelectTest,
    ::testing::Values(SelectCase{"DeselectsTheOther", "A", "B", true, true, false},
                      SelectCase{"WithoutShowSelectedKeepsOthers", "A", "B", false, true, true},
                      SelectCase{"SameNameIsLeftAlone", "", "", true, true, true}),
    [](const ::testing::TestParamInfo<SelectCase>& info) { return info.param.Name; });

TEST_F(LinkLabelTest, PressOnTheOtherLabelMovesTheSelection) {
  TOrvLinkLabel* a = NewLabel("aaa", 10, 10);
  TOrvLinkLabel* b = NewLabel("bbb", 10, 40);
  a->SetName("A");
  b->SetName("B");
  a->SetShowSelected(true);
  b->SetShowSelected(true);
  ClickAt(12, 12);
  ClickAt(12, 42);
  EXPECT_FALSE(a->GetSelected());
  EXPECT_TRUE(b->GetSelected());
}

TEST_F(LinkLabelTest, RightButtonSelectsAndPressesButDoesNotClick) {
  TOrvLinkLabel* label = NewLabel("abc");
  int clicks = 0;
  label->SetOnClick(TNotifyEvent([&](TObject*) { ++clicks; }));
  MoveTo(12, 12);
  Press(12, 12, platform::MouseButton::Right);
  EXPECT_TRUE(label->GetSelected());
  // The pressed state and the selection follow the right button too, but only the left one leads
  // to a click, and without a click the label is not marked as visited.
  EXPECT_TRUE(label->GetPressed());
  Release(12, 12, platform::MouseButton::Right);
  EXPECT_FALSE(label->GetPressed());
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(label->GetVisited());
}

TEST_F(LinkLabelTest, ReleaseAwayFromTheLabelIsNoClick) {
  TOrvLinkLabel* label = NewLabel("abc");
  int clicks = 0;
  label->SetOnClick(TNotifyEvent([&](TObject*) { ++clicks; }));
  MoveTo(12, 12);
  Press(12, 12);
  // The held button keeps the capture, so the label still hears the release and can end its press,
  // but the release lies outside it and does not count as a click.
  MoveTo(100, 70);
  Release(100, 70);
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(label->GetPressed());
}

// An action switched off while the button is held on its label: the label
// lets go of the mouse, and the form's other controls go on hearing it.
TEST_F(LinkLabelTest, ALabelDisabledWhileHeldLetsGoOfTheMouse) {
  TOrvLinkLabel* label = NewLabel("abc");
  TOrvLinkLabel* next = NewLabel("def", 10, 40);
  // A local object with the form as its owner: it is destroyed at the end of the test body, before
  // TearDown deletes the form.
  TAction action(form_);
  int executed = 0;
  action.SetOnExecute(TNotifyEvent([&](TObject*) { ++executed; }));
  label->SetAction(&action);
  label->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) {
    // Runs in the middle of the press. The action passes its state on to the label, so the label
    // is disabled while its button is down.
    action.SetEnabled(false);
  };
  int nextClicks = 0;
  next->SetOnClick(TNotifyEvent([&](TObject*) { ++nextClicks; }));
  MoveTo(12, 12);
  Press(12, 12);
  EXPECT_FALSE(label->GetEnabled());
  EXPECT_FALSE(label->GetMouseCapture());
  // Zero means that no window holds the capture, so the system's side has been released along with
  // the label's own flag.
  EXPECT_EQ(platform_.Backend().GetCapture(), 0u);
  Release(12, 12);
  EXPECT_EQ(executed, 0);

  MoveTo(12, 42);
  // If the form still sent the mouse to the first label, this one would never turn hot.
  EXPECT_TRUE(next->GetHot());
  ClickAt(12, 42);
  EXPECT_EQ(nextClicks, 1);

  // Without this the next press would switch the action off again, and the click could not reach
  // it.
  label->OnMouseDown = nullptr;
  action.SetEnabled(true);
  ClickAt(12, 12);
  EXPECT_EQ(executed, 1);
}

// --- A press that ends without a release ---

enum class PressEnd { CaptureTakenAway, DisabledAndBack, HiddenAndBack, ReleasedElsewhere };

struct PressEndCase {
  const char* Name;
  PressEnd How;
};

class LinkLabelPressEndTest : public LinkLabelTest,
                              public ::testing::WithParamInterface<PressEndCase> {
 protected:
  void EndThePress(TOrvLinkLabel* label, PressEnd how) {
    switch (how) {
      case PressEnd::CaptureTakenAway: {
        // The backend reports the loss through its queue. No program loop is running here, so the
        // queued events are handed to the form one by one.
        platform_.Backend().TakeCaptureAway();
        platform::Event event;
        while (platform_.Backend().PeekEvent(event)) form_->HandleEvent(event);
        break;
      }
      case PressEnd::DisabledAndBack:
        label->SetEnabled(false);
        // Back on at once: the press must end at the moment of disabling and must not come back
        // with the state.
        label->SetEnabled(true);
        break;
      case PressEnd::HiddenAndBack:
        label->SetVisible(false);
        label->SetVisible(true);
        break;
      case PressEnd::ReleasedElsewhere:
        // The release went to another program's window; the next move
        // shows no button held.
        held_ = 0;
        MoveTo(15, 15);
        break;
    }
  }
};

// However the press ends, the label drops its pressed picture, makes no
// click and hears no release; the next click on it is a click.
TEST_P(LinkLabelPressEndTest, DropsThePressedPictureWithoutAClick) {
  TOrvLinkLabel* label = PictureLabel();
  label->SetImageIndexPressed(2);
  int clicks = 0;
  int ups = 0;
  label->SetOnClick(TNotifyEvent([&](TObject*) { ++clicks; }));
  label->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { ++ups; };
  MoveTo(15, 15);
  Press(15, 15);
  // Makes sure the pressed picture was really showing, as the checks that it has gone would
  // otherwise mean nothing.
  ASSERT_EQ(Pixel(15, 15), kPictureColors[2]);

  EndThePress(label, GetParam().How);
  EXPECT_FALSE(label->GetPressed());
  EXPECT_FALSE(label->GetMouseCapture());
  EXPECT_NE(Pixel(15, 15), kPictureColors[2]);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(ups, 0);

  // Exactly one click and one release afterwards show that nothing of the broken press was left
  // over.
  ClickAt(15, 15);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(ups, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinkLabelPressEndTest,
    ::testing::Values(PressEndCase{"CaptureTakenAway", PressEnd::CaptureTakenAway},
                      PressEndCase{"DisabledAndBack", PressEnd::DisabledAndBack},
                      PressEndCase{"HiddenAndBack", PressEnd::HiddenAndBack},
                      PressEndCase{"ReleasedElsewhere", PressEnd::ReleasedElsewhere}),
    [](const ::testing::TestParamInfo<PressEndCase>& info) { return info.param.Name; });

TEST_F(LinkLabelTest, EveryClickVisitsButOnlyVisitLinkCallsTheShell) {
  TOrvLinkLabel* label = NewLabel("abc");
  label->SetURL("http://example.org/");
  label->SetColorVisited(clLime);
  std::vector<std::string> order;
  label->SetOnClick(TNotifyEvent(
      [&](TObject*) { order.push_back("click, visited " + std::to_string(label->GetVisited())); }));
  // A cursor other than the default, so that putting back the old one can be told from resetting
  // it.
  Screen->SetCursor(crCross);
  ClickAt(12, 12);
  EXPECT_EQ(order, std::vector<std::string>{"click, visited 1"});
  EXPECT_TRUE(label->GetVisited());
  EXPECT_EQ(label->Font().GetColor(), clLime);
  // The URL is set, but without VisitLink a click only marks the label and runs the handler.
  EXPECT_TRUE(system_.Calls().empty());
  EXPECT_EQ(Screen->GetCursor(), crCross);

  label->SetVisitLink(true);
  ClickAt(12, 12);
  ASSERT_EQ(
      system_.CallTexts(),
      std::vector<std::string>{R"(ShellExecuteA(null, "open", "http://example.org/", "", "", 1))"});
  // The hourglass shows only for the length of the shell call; afterwards the cross is back.
  EXPECT_EQ(system_.CursorAtShell, crHourGlass);
  EXPECT_EQ(system_.Owner, Application->Handle());
  EXPECT_EQ(Screen->GetCursor(), crCross);
  EXPECT_EQ(label->GetSavedCursor(), crCross);
  // The visited colour stays after the pointer leaves.
  MoveTo(100, 70);
  EXPECT_EQ(label->Font().GetColor(), clLime);
}

TEST_F(LinkLabelTest, VisitLinkAfterABlankUrlOpensTheBlank) {
  TOrvLinkLabel* label = NewLabel("abc");
  label->SetURL(" ");
  // Switched on after the URL, because writing a blank URL would have switched it off.
  label->SetVisitLink(true);
  system_.ShellResult = 2;  // a failure, which the click ignores
  ClickAt(12, 12);
  EXPECT_EQ(system_.CallTexts(),
            std::vector<std::string>{R"(ShellExecuteA(null, "open", " ", "", "", 1))"});
}

TEST_F(LinkLabelTest, ShellOpenSucceedsAboveThirtyTwo) {
  struct Case {
    std::intptr_t Result;
    bool Success;
  };
  // ShellExecute reports success by a value above 32, so 32 itself is a failure. The comparison
  // must be signed, or -5 would pass as a huge number. The last value is 2^32 + 33, which is above
  // 32 whether it is kept whole or cut to 32 bits.
  for (Case c : {Case{33, true}, Case{42, true}, Case{32, false}, Case{2, false}, Case{0, false},
                 Case{-5, false}, Case{static_cast<std::intptr_t>(0x100000021LL), true}}) {
    system_.ShellResult = c.Result;
    EXPECT_EQ(ShellOpen(0, "x"), c.Success) << c.Result;
  }
}

TEST_F(LinkLabelTest, AFailingShellLeavesTheCursorRestored) {
  TOrvLinkLabel* label = NewLabel("abc");
  label->SetURL("x");
  label->SetVisitLink(true);
  system_.ShellResult = 2;  // the file was not found
  ClickAt(12, 12);
  EXPECT_EQ(system_.CursorAtShell, crHourGlass);
  // The cursor comes back on the failure path as well, and the click itself shows no sign of the
  // error.
  EXPECT_EQ(Screen->GetCursor(), crDefault);
}

TEST_F(LinkLabelTest, ActionCopiesItsPictureIntoAllFourIndexes) {
  TOrvLinkLabel* label = NewLabel("abc");
  label->SetImageList(images_);
  TAction action(form_);
  // The same text as the label's own, so taking over the action's caption does not change the
  // measured width.
  action.SetCaption("abc");
  action.SetImageIndex(2);
  label->SetAction(&action);
  for (int index : {label->GetImageIndex(), label->GetImageIndexHot(),
                    label->GetImageIndexPressed(), label->GetImageIndexDisabled()}) {
    EXPECT_EQ(index, 2);
  }
  // 18 for the caption, 16 for the picture and 10 between them; without the picture it falls back
  // to 18.
  EXPECT_EQ(label->GetWidth(), 44);
  action.SetImageIndex(-1);
  for (int index : {label->GetImageIndex(), label->GetImageIndexHot(),
                    label->GetImageIndexPressed(), label->GetImageIndexDisabled()}) {
    EXPECT_EQ(index, -1);
  }
  EXPECT_EQ(label->GetWidth(), 18);
  // The action's caption goes in without touching the URL.
  EXPECT_EQ(label->GetURL(), "abc");
  action.SetCaption("Go");
  EXPECT_EQ(label->GetCaption(), "Go");
  EXPECT_EQ(label->GetURL(), "abc");
}

TEST_F(LinkLabelTest, ActionLinkIgnoresCheckAndGroup) {
  TOrvLinkLabel* label = NewLabel("abc");
  TAction action(form_);
  label->SetAction(&action);
  // The cast shows that the label creates its own kind of link and not the one a plain label would
  // use.
  auto* link = dynamic_cast<TOrvLinkLabelActionLink*>(label->ActionLink());
  ASSERT_NE(link, nullptr);
  EXPECT_FALSE(link->IsCheckedLinked());
  EXPECT_FALSE(link->IsGroupIndexLinked());
  EXPECT_TRUE(link->IsCaptionLinked());
  TOrvLinkLabelActionLink other;
  TLabel plain(nullptr);
  // The link accepts only a link label as its client; an ordinary label is refused with an
  // exception.
  EXPECT_THROW(other.AssignClient(&plain), EInvalidCast);
}

// --- The close button, read from a layout ---

class TCloseForm : public TForm {
 public:
  explicit TCloseForm(TComponent* owner) : TForm(owner) {}
  static const TClassInfo& StaticClass() {
    // Built once, on first use. Publishing the method under its name is what lets the layout's
    // line "OnClick = OrvLLCloseClick" find it.
    static const TClassInfo info =
        ClassBuilder<TCloseForm>("TCloseForm", &TForm::StaticClass())
            .PublishedMethod<&TCloseForm::OrvLLCloseClick>("OrvLLCloseClick")
            .Build();
    return info;
  }
  // Gives the layout reader this class's own information, with the published method, when it holds
  // only a reference to the base form.
  const TClassInfo& ClassType() const override { return StaticClass(); }
  void OrvLLCloseClick(TObject*) { ++Closes; }
  int Closes = 0;
};

std::string CloseImagesHex() {
  const std::string dir = std::string(QUELLON_SOURCE_DIR) + "/resources/close/";
  std::string hex;
  int column = 0;
  // Each picture is followed directly by its mask, so the six files make up three pictures.
  for (const char* name : {"close0.bmp", "close0_mask.bmp", "close1.bmp", "close1_mask.bmp",
                           "close2.bmp", "close2_mask.bmp"}) {
    std::ifstream file(dir + name, std::ios::binary);
    for (auto it = std::istreambuf_iterator<char>(file); it != std::istreambuf_iterator<char>();
         ++it) {
      char digits[3];
      // Without the cast a byte of 80 or more could be a negative char and be written as a longer,
      // sign-extended number.
      std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned char>(*it));
      hex += digits;
      // A new line after every 32 bytes, counted across the files, so a break falls between two
      // bytes and never inside a pair of digits.
      if (++column % 32 == 0) hex += "\n      ";
    }
  }
  return hex;
}

std::string CloseButtonLayout() {
  // The button names ILWinIcons before that object appears in the text, so the reader has to hold
  // the reference back until the list exists.
  return "object frmTest: TCloseForm\n"
         "  BorderStyle = bsNone\n"
         "  Width = 228\n"
         "  Height = 69\n"
         "  object OrvLLClose: TOrvLinkLabel\n"
         "    Left = 207\n"
         "    Top = 5\n"
         "    Width = 16\n"
         "    Height = 16\n"
         "    UnderlineHot = True\n"
         "    ImageIndex = 0\n"
         "    ImageIndexHot = 1\n"
         "    ImageIndexPressed = 2\n"
         "    ImageIndexDisabled = 1\n"
         "    ImageList = ILWinIcons\n"
         "    URL = ' '\n"
         "    Caption = ' '\n"
         "    Anchors = [akTop, akRight]\n"
         "    Font.Charset = DEFAULT_CHARSET\n"
         "    Font.Color = clActiveCaption\n"
         "    Font.Height = -11\n"
         "    Font.Name = 'Tahoma'\n"
         "    Font.Style = []\n"
         "    ParentFont = False\n"
         "    Transparent = True\n"
         "    OnClick = OrvLLCloseClick\n"
         "  end\n"
         "  object ILWinIcons: TImageList\n"
         "    Left = 116\n"
         "    Top = 21\n"
         "    Bitmap = {\n      " +
         CloseImagesHex() +
         "}\n"
         "  end\n"
         "end\n";
}

TEST_F(LinkLabelTest, CloseButtonFromItsLayout) {
  // The layout names its classes as text, so the list and the label have to be registered before
  // it is read. The form is passed in ready-made.
  RegisterStandardClasses();
  RegisterOrvLinkLabel();
  TCloseForm form(nullptr);
  ReadComponentLayout(form, CloseButtonLayout());
  auto* button = static_cast<TOrvLinkLabel*>(form.FindComponent("OrvLLClose"));
  auto* icons = static_cast<TImageList*>(form.FindComponent("ILWinIcons"));
  ASSERT_NE(button, nullptr);
  ASSERT_NE(icons, nullptr);
  EXPECT_EQ(icons->Count(), 3);
  EXPECT_EQ(button->GetImageList(), icons);
  // The blank caption and the 16 x 16 pictures measure to the size written in the layout, so
  // AutoSize changes nothing.
  EXPECT_EQ(button->BoundsRect(), (TRect{207, 5, 223, 21}));
  EXPECT_TRUE(button->GetUnderlineHot());
  EXPECT_FALSE(button->GetVisitLink());
  EXPECT_EQ(button->GetURL(), " ");
  EXPECT_EQ(button->Font().GetColor(), clActiveCaption);
  EXPECT_TRUE(button->GetTransparent());

  // Picture 0 at rest, 1 under the pointer, 2 while pressed; the click runs
  // the handler and opens nothing.
  form.Show();
  // A pixel, opaque in all three pictures, that tells them apart.
  TBitmap pictures[3];
  for (int i = 0; i < 3; ++i) icons->GetBitmap(i, pictures[i]);
  TPoint probe{-1, -1};
  for (int y = 0; y < 16 && probe.X < 0; ++y) {
    for (int x = 0; x < 16 && probe.X < 0; ++x) {
      bool opaque = !icons->IsTransparent(0, x, y) && !icons->IsTransparent(1, x, y) &&
                    !icons->IsTransparent(2, x, y);
      TColor a = pictures[0].GetPixel(x, y);
      TColor b = pictures[1].GetPixel(x, y);
      TColor c = pictures[2].GetPixel(x, y);
      // The three colours must differ pairwise, or two of the states would look alike. Both loops
      // stop at the first such pixel, because probe.X is then no longer negative.
      if (opaque && a != b && b != c && a != c) probe = {x, y};
    }
  }
  ASSERT_GE(probe.X, 0);
  auto shown = [&](int index) {
    form.PaintAll();
    return PixelToRgb(form.Buffer().At(207 + probe.X, 5 + probe.Y)) ==
           pictures[index].GetPixel(probe.X, probe.Y);
  };
  EXPECT_TRUE(shown(0));
  // The fixture's Mouse helper sends to form_, so this form needs its own. The point is the middle
  // of the button: 207 + 8 and 5 + 8.
  auto send = [&](platform::Event::Kind kind) {
    platform::Event event;
    event.Type = kind;
    event.X = 215;
    event.Y = 13;
    event.TimeMs = time_ += 1000;
    form.HandleEvent(event);
  };
  send(platform::Event::Kind::MouseMove);
  EXPECT_TRUE(shown(1));
  send(platform::Event::Kind::ButtonDown);
  EXPECT_TRUE(shown(2));
  send(platform::Event::Kind::ButtonUp);
  // The pointer has not left the button, so the release goes back to the hot picture and not to
  // the one at rest.
  EXPECT_TRUE(shown(1));
  EXPECT_EQ(form.Closes, 1);
  EXPECT_TRUE(button->GetVisited());
  EXPECT_TRUE(system_.Calls().empty());
}

TEST_F(LinkLabelTest, LayoutWithoutUnderlineHotStillHasItTrue) {
  RegisterOrvLinkLabel();
  TForm form(nullptr);
  ReadComponentLayout(form,
                      "object Form2: TForm\n"
                      "  object Link: TOrvLinkLabel\n"
                      "    ColorHot = clInactiveCaption\n"
                      "    Caption = 'abc'\n"
                      "  end\n"
                      "end\n");
  auto* link = static_cast<TOrvLinkLabel*>(form.FindComponent("Link"));
  ASSERT_NE(link, nullptr);
  EXPECT_TRUE(link->GetUnderlineHot());
  // The value from the layout goes through the setter, so the system colour arrives as its RGB
  // value.
  EXPECT_EQ(link->GetColorHot(), ColorToRGB(clInactiveCaption));
  // The layout gives no URL, so reading the caption fills it in just as setting the caption in
  // code does.
  EXPECT_EQ(link->GetURL(), "abc");
  EXPECT_EQ(link->GetWidth(), 18);
}

}  // namespace
