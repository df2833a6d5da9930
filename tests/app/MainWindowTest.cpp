// The whole program on the headless backend, driven as a user drives it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>

#include "app/Quellon.h"
#include "app/ufrmMain.h"
#include "app/ufrmMainLayout.h"
#include "components/OrvLinkLabel.h"
#include "components/OrvStylePanel.h"
#include "framework/GraphicsClasses.h"
#include "framework/Label.h"
#include "framework/LayoutParser.h"
#include "framework/SpeedButton.h"
#include "graphics/PixelBuffer.h"
#include "graphics/ScaledPicture.h"
#include "tests/support/HeadlessPlatform.h"

namespace {

using Calls = std::vector<std::string>;
using platform::MouseButton;

// Keeps only the calls with these four names, in the order they were recorded. Tests compare the
// whole list, so a request too many or out of order fails as surely as a missing one, while other
// recorded calls do not disturb the comparison.
Calls Requests(const platform::RecordingSystem& system) {
  Calls requests;
  for (const auto& call : system.Calls()) {
    if (call.Name == "LockWorkStation" || call.Name == "ExitWindowsEx" ||
        call.Name == "SetSuspendState" || call.Name == "ShellExecuteA") {
      requests.push_back(call.Text());
    }
  }
  return requests;
}

// Buttons in form coordinates: the panel starts at row 23 and has a one
// pixel frame, and the buttons count from inside it.
constexpr int kPanelX = 1;
constexpr int kPanelY = 24;
// Buttons are 36 pixels square and start 4 rows inside the panel, so they cover form rows 28 to 63
// and this is row 46.
constexpr int kButtonMidY = kPanelY + 4 + 18;

// Runs the program against one headless platform, feeding it a test's steps from the idle
// callback. A step only queues input; the program handles it after the step returns, so the effect
// has to be checked in a later step. Checks that need `frmMain` belong inside a step, because the
// form exists only while the program runs.
class MainWindowTest : public ::testing::Test {
 protected:
  // Forgotten before and after each test, so that no test starts with a suspend entry left by
  // another run.
  void SetUp() override { ForgetSuspendEntryForTesting(); }
  void TearDown() override { ForgetSuspendEntryForTesting(); }

  // Runs the program without arguments; each step runs when the program
  // waits for input, and the user closes the window after the last one.
  int RunWith(std::deque<std::function<void()>> steps, bool closeAtEnd = true) {
    // The callback owns its copy of the steps and takes them off one by one, hence `mutable`. True
    // tells the backend to go on, false that no more input will come.
    backend.OnIdle = [this, steps, closeAtEnd]() mutable {
      // Each run makes its own window, so the id is taken afresh at every wait. It keeps its last
      // value after the run, which lets a test look at the window's record once the program has
      // ended.
      window = frmMain->WindowHandle();
      if (!steps.empty()) {
        auto step = steps.front();
        // Removed before it runs, so that a wait reached from inside the step would go on to the
        // next one and not repeat this one.
        steps.pop_front();
        step();
        return true;
      }
      // The flag limits the run to one close request. The next wait after it returns false.
      if (closeAtEnd && !closed) {
        closed = true;
        backend.RequestClose(window);
        return true;
      }
      return false;
    };
    return RunQuellon(platform_.Services(), {"quellon"});
  }

  std::uint32_t Pixel(int x, int y) const { return backend.PixelAt(window, x, y); }

  HeadlessPlatform platform_;
  // Declared after `platform_` because members are initialised in that order. Being a reference,
  // an assignment to `backend` replaces the state of the platform's own backend, which is how
  // tests with several cases start each one anew.
  platform::HeadlessBackend& backend = platform_.Backend();
  platform::RecordingSystem& system = platform_.System();
  platform::WindowId window = 0;
  // Set only when the steps have run out and the fixture asks the window to close, so a true value
  // after a run shows that the window outlasted every step. RunWith does not reset it; a second
  // run in the same test gets no close request unless the test does.
  bool closed = false;
};

// Columns count from inside the panel's frame. Besides the middles, the cases probe edges:
// Hibernate starts at 148 and covers 148 to 183, Power Off starts at 183 and covers up to 218, so
// 184 is the first column that Power Off has to itself.
TEST_F(MainWindowTest, EachButtonMakesExactlyItsRequest) {
  struct Case {
    int PanelColumn;
    const char* Request;
  } cases[] = {
      {4 + 18, "LockWorkStation()"},
      {40 + 18, "ExitWindowsEx(0, 0)"},
      {76 + 18, "ExitWindowsEx(2, 0)"},
      {112 + 18, "SetSuspendState(SetSuspendState, false, false, false)"},
      {148 + 18, "SetSuspendState(SetSuspendState, true, false, false)"},
      {148, "SetSuspendState(SetSuspendState, true, false, false)"},
      // Column 183 is where the two overlap: Hibernate lies on top.
      {183, "SetSuspendState(SetSuspendState, true, false, false)"},
      {184, "ExitWindowsEx(8, 0)"},
      {183 + 18, "ExitWindowsEx(8, 0)"},
      {218, "ExitWindowsEx(8, 0)"},
  };
  for (const Case& c : cases) {
    // A new backend and recorder for each case, so that the list compared below holds this click's
    // requests alone.
    backend = platform::HeadlessBackend();
    system = platform::RecordingSystem();
    closed = false;
    ForgetSuspendEntryForTesting();
    int x = kPanelX + c.PanelColumn;
    EXPECT_EQ(RunWith({[&] { backend.Click(window, x, kButtonMidY); }}), 0);
    EXPECT_EQ(Requests(system), Calls{c.Request}) << "panel column " << c.PanelColumn;
    // The window stays open after a request; only the close request ends it.
    EXPECT_TRUE(closed);
  }
}

// Two clicks within the double-click time are two requests.
TEST_F(MainWindowTest, TwoQuickClicksOnAButtonMakeTwoRequests) {
  int x = kPanelX + 4 + 18;
  // Both clicks are queued in one step, with no wait for input between them.
  RunWith({[&] {
    backend.Click(window, x, kButtonMidY);
    backend.Click(window, x, kButtonMidY);
  }});
  EXPECT_EQ(Requests(system), (Calls{"LockWorkStation()", "LockWorkStation()"}));
}

// The press is on Lock, at panel column 22, and the release at column 82, which is on Restart (76
// to 111). So neither the button pressed nor the one under the release may act.
TEST_F(MainWindowTest, APressReleasedAwayFromTheButtonRequestsNothing) {
  int x = kPanelX + 4 + 18;
  RunWith({[&] {
    backend.MoveMouse(window, x, kButtonMidY);
    backend.PressButton(window, x, kButtonMidY);
    backend.MoveMouse(window, x + 60, kButtonMidY);
    backend.ReleaseButton(window, x + 60, kButtonMidY);
  }});
  EXPECT_TRUE(Requests(system).empty());
}

// Standby is pressed, and another program takes the pointer before the
// release, which then goes to that program. Standby comes up without a
// request, and the first click on Lock locks, whether the system told of
// the lost capture or only the next press shows it.
TEST_F(MainWindowTest, ACaptureTakenAwayMidPressLeavesTheNextClickWhole) {
  for (bool told : {true, false}) {
    backend = platform::HeadlessBackend();
    system = platform::RecordingSystem();
    closed = false;
    ForgetSuspendEntryForTesting();
    const int standby = kPanelX + 112 + 18;
    const int lock = kPanelX + 4 + 18;
    // Standby's face, inside its frame.
    auto standbyFace = [&] {
      std::vector<std::uint32_t> face;
      // Standby covers panel columns 112 to 147 and rows 4 to 39. Leaving out one pixel on each
      // side gives columns 113 to 146 and rows 5 to 38, which is 34 by 34 pixels.
      for (int y = kPanelY + 5; y < kPanelY + 39; ++y) {
        for (int x = kPanelX + 113; x < kPanelX + 147; ++x) face.push_back(Pixel(x, y));
      }
      return face;
    };
    std::vector<std::uint32_t> before;
    std::vector<std::uint32_t> pressed;
    RunWith({[&] { before = standbyFace(); },
             [&] {
               backend.MoveMouse(window, standby, kButtonMidY);
               backend.PressButton(window, standby, kButtonMidY);
             },
             [&] {
               // Read one step after the press, when the window has handled it and painted the
               // button down.
               pressed = standbyFace();
               backend.TakeCaptureAway(told);
               // Window 0 is none of the program's, so the form never sees this release.
               backend.ReleaseButton(0, 0, 0);
             },
             [&] { backend.Click(window, lock, kButtonMidY); },
             [&] { EXPECT_EQ(standbyFace(), before) << "told " << told; }});
    // Without a visible difference while pressed, finding the old face again at the end would
    // prove nothing.
    EXPECT_NE(pressed, before);
    EXPECT_EQ(Requests(system), Calls{"LockWorkStation()"}) << "told " << told;
  }
}

// The right click is in the middle of Lock. The other two miss it by position: column 2 is left of
// the first button, which starts at column 4, and row 1 is above the buttons, which start at row
// 4.
TEST_F(MainWindowTest, RightButtonAndGapsBetweenButtonsRequestNothing) {
  RunWith({[&] { backend.Click(window, kPanelX + 22, kButtonMidY, MouseButton::Right); },
           [&] { backend.Click(window, kPanelX + 2, kButtonMidY); },
           [&] { backend.Click(window, kPanelX + 22, kPanelY + 1); }});
  EXPECT_TRUE(Requests(system).empty());
}

// The close button's pictures, compared where their masks are opaque.
void ExpectClosePicture(const platform::HeadlessBackend& backend, platform::WindowId window,
                        int index) {
  std::string base =
      std::string(QUELLON_SOURCE_DIR) + "/resources/close/close" + std::to_string(index);
  TBitmap picture;
  TBitmap mask;
  picture.LoadFromFile(base + ".bmp");
  mask.LoadFromFile(base + "_mask.bmp");
  int compared = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      // Black in the mask marks an opaque pixel. Elsewhere the caption bar shows through, so those
      // pixels cannot match the picture file.
      if (mask.GetPixel(x, y) != clBlack) continue;
      ++compared;
      // 207, 5 is the button's corner at 100 % scale, so this helper does not fit a scaled window.
      // A failed ASSERT returns from the helper only; the step that called it carries on.
      ASSERT_EQ(PixelToRgb(backend.PixelAt(window, 207 + x, 5 + y)), picture.GetPixel(x, y))
          << "picture " << index << " at " << x << "," << y;
    }
  }
  // Guards against a mask with hardly any black, with which the loop would pass having compared
  // next to nothing of the 256 pixels.
  EXPECT_GT(compared, 100);
}

TEST_F(MainWindowTest, CloseButtonLightsUpShowsItsPressAndEndsTheProgram) {
  int steps = 0;
  // Each step checks the picture that the previous step's input led to: 0 at rest, 1 under the
  // pointer, 2 pressed. The fixture is told not to close the window, so only the click on the
  // button can end the program.
  int code =
      RunWith({[&] {
                 ++steps;
                 ExpectClosePicture(backend, window, 0);
                 backend.MoveMouse(window, 214, 12);
               },
               [&] {
                 ++steps;
                 ExpectClosePicture(backend, window, 1);
                 backend.PressButton(window, 214, 12);
               },
               [&] {
                 ++steps;
                 ExpectClosePicture(backend, window, 2);
                 backend.ReleaseButton(window, 214, 12);
               },
               [&] { ADD_FAILURE() << "the program went on after its close button was clicked"; }},
              false);
  EXPECT_EQ(code, 0);
  // The release in the third step ends the program, so the fourth step must not be reached.
  EXPECT_EQ(steps, 3);
  // Tells a program that ended by itself from one that merely stopped because no input was left.
  EXPECT_FALSE(backend.RanDry());
  // Nothing was opened: the close button does not visit its URL.
  EXPECT_TRUE(Requests(system).empty());
}

TEST_F(MainWindowTest, CloseButtonReleasedAwayKeepsTheWindow) {
  RunWith({[&] {
             backend.MoveMouse(window, 214, 12);
             backend.PressButton(window, 214, 12);
             backend.MoveMouse(window, 100, 12);
             backend.ReleaseButton(window, 100, 12);
           },
           [&] { EXPECT_TRUE(backend.Find(window)->Visible); }});
  // The window was still there for the fixture to close, so the release at column 100, left of the
  // button's 207, did not end the program.
  EXPECT_TRUE(closed);
}

// A press on the caption bar dragged onto the close button and released
// there lights the button up, and does not close the window.
TEST_F(MainWindowTest, CaptionBarPressReleasedOverTheCloseButtonLightsItUp) {
  RunWith({[&] {
             backend.MoveMouse(window, 60, 10);
             backend.PressButton(window, 60, 10);
             backend.MoveMouse(window, 214, 12);
           },
           [&] {
             // The pointer is already over the close button, but the press began on the caption
             // bar, so the button keeps its resting picture until the release.
             ExpectClosePicture(backend, window, 0);
             backend.ReleaseButton(window, 214, 12);
           },
           [&] {
             ExpectClosePicture(backend, window, 1);
             EXPECT_TRUE(backend.Find(window)->Visible);
           }});
  EXPECT_TRUE(closed);
}

TEST_F(MainWindowTest, CaptionBarNeitherMovesNorMaximizesNorChangesThePointer) {
  RunWith({[&] {
             // Tries what a usual caption bar would react to: the corner, where a sizing pointer
             // could appear, a drag that would move the window by 100 and 80 pixels, and two quick
             // clicks, which would maximize it.
             backend.MoveMouse(window, 2, 2);
             backend.PressButton(window, 60, 10);
             backend.MoveMouse(window, 160, 90);
             backend.ReleaseButton(window, 160, 90);
             backend.Click(window, 60, 10);
             backend.Click(window, 60, 10);
           },
           [&] {
             // The place a 228 by 69 window takes when centred on 1024 by 768: (1024 - 228) / 2 =
             // 398 and (768 - 69) / 2 = 349, rounded down.
             EXPECT_EQ(backend.Find(window)->Bounds, (platform::Rect{398, 349, 626, 418}));
             EXPECT_EQ(backend.Find(window)->State, platform::WindowState::Normal);
             EXPECT_EQ(backend.Find(window)->Cursor, platform::CursorShape::Arrow);
           }});
  EXPECT_TRUE(backend.MoveSizeRequests().empty());
}

TEST_F(MainWindowTest, LoadedLayoutMatchesTheDesign) {
  RunWith({[&] {
    EXPECT_EQ(frmMain->GetWidth(), 228);
    EXPECT_EQ(frmMain->GetHeight(), 69);
    auto* bar = frmMain->OrvStylePanel1;
    EXPECT_EQ(bar->GetTheme(), thVerticalDark);
    EXPECT_EQ(bar->BoundsRect(), (TRect{0, 0, 228, 23}));
    EXPECT_EQ(frmMain->OrvLLClose->BoundsRect(), (TRect{207, 5, 223, 21}));
    EXPECT_FALSE(frmMain->OrvLLClose->GetVisitLink());
    EXPECT_EQ(frmMain->Label1->GetLeft(), 7);
    EXPECT_EQ(frmMain->Label1->GetTop(), 6);
    // SpeedButton6 starts at 148 and is 36 wide, so its last column, 183, is also the first of
    // SpeedButton5. The numbers in the names do not follow the order on the window.
    EXPECT_EQ(frmMain->SpeedButton5->GetLeft(), 183);
    EXPECT_EQ(frmMain->SpeedButton6->GetLeft(), 148);
    EXPECT_EQ(frmMain->ILWinIcons->Count(), 3);
    // Caption bar rows, from the top, in a column without text.
    const std::uint32_t rows[] = {0x000000, 0x999999, 0x434343, 0x404040, 0x3D3D3D, 0x3A3A3A,
                                  0x373737, 0x343434, 0x313131, 0x2E2E2E, 0x2B2B2B, 0x282828,
                                  0x212121, 0x1E1E1E, 0x1B1B1B, 0x181818, 0x151515, 0x121212,
                                  0x0F0F0F, 0x0C0C0C, 0x090909, 0x060606, 0x000000};
    for (int y = 0; y < 23; ++y) EXPECT_EQ(Pixel(150, y), rows[y]) << "row " << y;
    // The bar's black frame also runs down both sides; its top and bottom rows are the first and
    // last entries of the table.
    for (int y = 0; y < 23; ++y) {
      EXPECT_EQ(Pixel(0, y), 0u);
      EXPECT_EQ(Pixel(227, y), 0u);
    }
  }});
}

TEST_F(MainWindowTest, LayoutFollowsTheScreensScale) {
  // Expected numbers are the 96 dpi ones times dpi / 96, with halves rounded away from zero. At
  // 144 the bar's height is 23 * 1.5 = 34.5, so 35, and the close button's left is 207 * 1.5 =
  // 310.5, so 311. Restart comes out even: 76 * 1.5 = 114 and 36 * 1.5 = 54 wide, ending at 168.
  struct Case {
    int dpi;
    TRect window;
    TRect bar;
    TRect close;
    TRect restart;  // SpeedButton3, within the panel
    int fontHeight;
  };
  const Case cases[] = {
      {144, {341, 332, 683, 436}, {0, 0, 342, 35}, {311, 8, 335, 32}, {114, 6, 168, 60}, -17},
      {192, {284, 315, 740, 453}, {0, 0, 456, 46}, {414, 10, 446, 42}, {152, 8, 224, 80}, -22},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    // Set before the run, because the layout is scaled while the program starts.
    backend.SetScreenPixelsPerInch(c.dpi);
    RunWith({[&] {
      EXPECT_EQ(backend.Find(window)->Bounds, c.window);
      EXPECT_EQ(frmMain->OrvStylePanel1->BoundsRect(), c.bar);
      // The close button takes the size of its picture at the scale.
      EXPECT_EQ(frmMain->OrvLLClose->BoundsRect(), c.close);
      // The image list and the button must agree on the size, here 24 pixels at 144 dpi and 32 at
      // 192, or the picture would not fill its control.
      EXPECT_EQ(frmMain->ILWinIcons->ScaledWidth(), c.close.Width());
      EXPECT_EQ(frmMain->SpeedButton3->BoundsRect(), c.restart);
      EXPECT_EQ(frmMain->Label1->Font().GetHeight(), c.fontHeight);
      EXPECT_EQ(frmMain->SpeedButton3->Font().GetHeight(), c.fontHeight);
    }});
  }
}

// picturegen keys each drawn variant by the 100 % picture as it writes it;
// the program must find them by the picture as it loads it, or it would
// quietly enlarge the 100 % pictures instead.
TEST_F(MainWindowTest, EveryPictureHasADrawnVariantAtEachScale) {
  RunWith({[&] {
    std::vector<std::pair<std::string, TScaledPicture>> pictures;
    for (TSpeedButton* button :
         {frmMain->SpeedButton1, frmMain->SpeedButton2, frmMain->SpeedButton3,
          frmMain->SpeedButton4, frmMain->SpeedButton5, frmMain->SpeedButton6}) {
      const TPixelBuffer& glyph = button->GetGlyph()->Pixels();
      TScaledPicture picture{glyph, {}};
      // The lower left pixel gives a glyph's transparent colour, and each pixel of that colour
      // counts as transparent. The flags are pushed row by row, the order in which the image
      // list's flags are gathered below too.
      const std::uint32_t key = glyph.At(0, glyph.Height() - 1);
      for (int y = 0; y < glyph.Height(); ++y) {
        for (int x = 0; x < glyph.Width(); ++x)
          picture.Transparent.push_back(glyph.At(x, y) == key);
      }
      pictures.emplace_back(button->GetName(), picture);
    }
    TImageList* icons = frmMain->ILWinIcons;
    for (int i = 0; i < icons->Count(); ++i) {
      TCustomBitmap image;
      // The image list carries its own masks, so transparency is asked for pixel by pixel and not
      // derived from a key colour.
      ASSERT_TRUE(icons->GetBitmap(i, image));
      TScaledPicture picture{image.Pixels(), {}};
      for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
          picture.Transparent.push_back(icons->IsTransparent(i, x, y));
        }
      }
      pictures.emplace_back("ILWinIcons " + std::to_string(i), picture);
    }
    for (const auto& [name, picture] : pictures) {
      std::vector<int> sizes;
      // The lookup goes by the picture's pixels and transparency, so a picture that loads
      // differently from what was registered finds no variants, and the size comparison below
      // fails with an empty list.
      for (const TScaledPicture& variant : RegisteredVariantsOf(picture)) {
        EXPECT_EQ(variant.Width(), variant.Height()) << name;
        sizes.push_back(variant.Width());
      }
      // Sorted so that the order of registration does not matter.
      std::sort(sizes.begin(), sizes.end());
      const int size = picture.Width();
      // For the 16 pixel close pictures this asks for 20, 24, 32 and 48. A list with a size
      // missing, doubled or added fails.
      EXPECT_EQ(sizes, (std::vector<int>{size * 5 / 4, size * 3 / 2, size * 2, size * 3})) << name;
    }
  }});
}

}  // namespace

namespace {

// Reads a whole file as bytes. A file that cannot be opened is reported and gives an empty vector.
// EXPECT is used because a fatal ASSERT cannot return from a function that has a result.
std::vector<std::uint8_t> ReadResource(const std::string& relative) {
  std::string path = std::string(QUELLON_SOURCE_DIR) + "/resources/" + relative;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  EXPECT_NE(file, nullptr) << path;
  std::vector<std::uint8_t> bytes;
  if (file == nullptr) return bytes;
  // An int, because EOF lies outside the byte range; in a char, a 0xFF byte could be taken for the
  // end of the file.
  int c;
  while ((c = std::fgetc(file)) != EOF) bytes.push_back(static_cast<std::uint8_t>(c));
  std::fclose(file);
  return bytes;
}

// Searches depth first, the object itself before its children, and returns the first match or
// null. The pointer leads into the tree passed in, so that tree has to outlive it.
const LayoutObject* FindObject(const LayoutObject& object, const std::string& name) {
  if (object.Name == name) return &object;
  for (const LayoutObject& child : object.Children) {
    if (const LayoutObject* found = FindObject(child, name)) return found;
  }
  return nullptr;
}

// --- Keys ---

using platform::Key;

constexpr char kLock[] = "LockWorkStation()";
constexpr char kRestart[] = "ExitWindowsEx(2, 0)";

// Each letter, in either case, presses its button at once; a repeating
// key and letters with Ctrl or Alt press nothing.
TEST_F(MainWindowTest, EachLetterMakesExactlyItsRequest) {
  struct Case {
    char Letter;
    std::uint16_t Shift;
    const char* Request;  // null: none
  } cases[] = {
      {'l', 0, kLock},
      {'L', platform::kShift, kLock},
      {'o', 0, "ExitWindowsEx(0, 0)"},
      {'r', 0, kRestart},
      {'S', platform::kShift, "SetSuspendState(SetSuspendState, false, false, false)"},
      {'h', 0, "SetSuspendState(SetSuspendState, true, false, false)"},
      {'p', 0, "ExitWindowsEx(8, 0)"},
      {'l', platform::kCtrl, nullptr},
      {'r', platform::kAlt, nullptr},
      {'x', 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.Letter) + " shift " + std::to_string(c.Shift));
    backend = platform::HeadlessBackend();
    system = platform::RecordingSystem();
    closed = false;
    ForgetSuspendEntryForTesting();
    EXPECT_EQ(RunWith({[&] {
                // Held: the key repeats before it comes up.
                backend.PressKey(window, Key::Character, c.Letter, c.Shift);
                // The last argument marks a repeat. If repeats counted, a held letter would make
                // three requests where the table expects one.
                backend.PressKey(window, Key::Character, c.Letter, c.Shift, true);
                backend.PressKey(window, Key::Character, c.Letter, c.Shift, true);
                backend.ReleaseKey(window, Key::Character, c.Letter, c.Shift);
              }}),
              0);
    // A case without a request expects an empty list, so a letter with Ctrl or Alt must not act in
    // any other way that is recorded either.
    EXPECT_EQ(Requests(system), c.Request != nullptr ? Calls{c.Request} : Calls{});
    EXPECT_TRUE(closed);
  }
}

TEST_F(MainWindowTest, TabAndTheArrowsMoveTheFocusInTheButtonsVisualOrderThenToClose) {
  std::vector<std::string> focus;
  auto note = [&] {
    TControl* focused = frmMain->FocusedControl();
    focus.push_back(focused != nullptr ? focused->GetName() : "none");
  };
  auto step = [&](Key key, std::uint16_t shift = 0) {
    // Notes the focus before typing, so each entry shows what the previous key did and the closing
    // `note` records the last one: 14 keys give 15 entries. `key` and `shift` are captured by
    // value because the parameters are gone by the time the step runs.
    return [&, key, shift] {
      note();
      backend.TypeKey(window, key, 0, shift);
    };
  };
  RunWith({step(Key::Tab), step(Key::Tab), step(Key::Tab), step(Key::Tab), step(Key::Tab),
           step(Key::Tab), step(Key::Tab), step(Key::Tab), step(Key::Tab, platform::kShift),
           step(Key::Left), step(Key::Right), step(Key::End), step(Key::Home), step(Key::Left),
           note});
  // SpeedButton6 comes before SpeedButton5 because it stands further left, at column 148 against
  // 183.
  EXPECT_EQ(focus,
            (std::vector<std::string>{"none", "SpeedButton1", "SpeedButton2", "SpeedButton3",
                                      "SpeedButton4", "SpeedButton6", "SpeedButton5", "OrvLLClose",
                                      // wrapped
                                      "SpeedButton1", "OrvLLClose", "SpeedButton5", "OrvLLClose",
                                      "OrvLLClose", "SpeedButton1", "OrvLLClose"}));
  EXPECT_TRUE(Requests(system).empty());
}

// Going backwards with nothing focused starts at the far end of the order. Only Tab needs Shift
// for that; Left goes backwards by itself.
TEST_F(MainWindowTest, ShiftTabAndLeftFromNoFocusGoToTheCloseButton) {
  for (Key key : {Key::Tab, Key::Left}) {
    backend = platform::HeadlessBackend();
    closed = false;
    std::string focused;
    std::uint16_t shift = key == Key::Tab ? platform::kShift : 0;
    RunWith({[&] { backend.TypeKey(window, key, 0, shift); },
             [&] { focused = frmMain->FocusedControl()->GetName(); }});
    EXPECT_EQ(focused, "OrvLLClose");
  }
}

// Tab three times, then Enter or Space held with the key repeating: the
// button looks pressed while the key is down and makes its one request as
// the key comes up.
TEST_F(MainWindowTest, EnterAndSpacePressTheFocusedButtonOnce) {
  for (Key key : {Key::Enter, Key::Space}) {
    backend = platform::HeadlessBackend();
    system = platform::RecordingSystem();
    closed = false;
    TButtonState held = bsUp;
    Calls whileHeld;
    RunWith({[&] {
               // Three Tabs from no focus reach SpeedButton3, the Restart button.
               for (int i = 0; i < 3; ++i) backend.TypeKey(window, Key::Tab);
               backend.PressKey(window, key, key == Key::Space ? U' ' : U'\r');
               backend.PressKey(window, key, 0, 0, true);
               backend.PressKey(window, key, 0, 0, true);
             },
             [&] {
               // Copied while the key is still down: the state shows the pressed look, and the
               // empty list shows that the request waits for the release. The button itself no
               // longer exists when the run is over.
               held = frmMain->SpeedButton3->State();
               whileHeld = Requests(system);
               backend.ReleaseKey(window, key);
             },
             [&] { EXPECT_EQ(frmMain->SpeedButton3->State(), bsUp); }});
    EXPECT_EQ(held, bsDown);
    EXPECT_TRUE(whileHeld.empty());
    EXPECT_EQ(Requests(system), Calls{kRestart});
  }
}

// The key held on a button is let go without a request when the focus
// moves on or the window loses the keyboard focus.
TEST_F(MainWindowTest, AHeldKeyLetGoElsewhereRequestsNothing) {
  for (bool windowLosesFocus : {false, true}) {
    backend = platform::HeadlessBackend();
    system = platform::RecordingSystem();
    closed = false;
    RunWith({[&] {
               backend.TypeKey(window, Key::Tab);
               backend.PressKey(window, Key::Space, U' ');
               // Everything is queued in one step and handled in order: Space goes down on
               // SpeedButton1, then the focus is lost, and only then does the key come up. In the
               // other case Tab moves the focus to SpeedButton2, which gets a release it saw no
               // press for and must ignore it.
               if (windowLosesFocus) {
                 platform::Event lost;
                 lost.Type = platform::Event::Kind::FocusOut;
                 lost.Window = window;
                 backend.Post(lost);
               } else {
                 backend.TypeKey(window, Key::Tab);
               }
               backend.ReleaseKey(window, Key::Space, U' ');
             },
             [&] { EXPECT_EQ(frmMain->SpeedButton1->State(), bsUp); }});
    EXPECT_TRUE(Requests(system).empty()) << windowLosesFocus;
  }
}

// The fixture does not close the window here, so only the Escape key can end the run; a second
// step would report that it failed to.
TEST_F(MainWindowTest, EscapeEndsTheProgramAsTheCloseButtonDoes) {
  int steps = 0;
  int code = RunWith({[&] {
                        ++steps;
                        backend.TypeKey(window, Key::Escape);
                      },
                      [&] { ADD_FAILURE() << "the program went on after Esc"; }},
                     false);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(steps, 1);
  EXPECT_TRUE(Requests(system).empty());
}

// No focus cue at rest; after Tab, the dotted rectangle inside the first
// button, every other pixel of its outline inverted; gone again once the
// mouse is used, and nothing else on the window changes.
TEST_F(MainWindowTest, TheFocusCueShowsOnlyAfterTheKeyboardIsUsed) {
  std::vector<std::uint32_t> atRest, afterTab, afterMouse;
  // The gap between the bar and the buttons: no control reacts there.
  int gapX = kPanelX + 2;
  int gapY = kPanelY + 1;
  TRect button;
  RunWith({[&] {
             // A copy of the whole window, since later painting changes the backend's own pixels.
             atRest = backend.Find(window)->Pixels;
             button = frmMain->SpeedButton1->BoundsRect();
             backend.TypeKey(window, Key::Tab);
           },
           [&] {
             afterTab = backend.Find(window)->Pixels;
             backend.Click(window, gapX, gapY);
           },
           [&] { afterMouse = backend.Find(window)->Pixels; }});
  // The loop below indexes both images by the same position, so a difference in size has to stop
  // the test here.
  ASSERT_EQ(afterTab.size(), atRest.size());
  int width = backend.Find(window)->Bounds.Width();
  // The button's bounds count from inside the panel, hence the offsets. Two pixels in from each
  // side of a 36 pixel button leaves a 32 pixel square, starting at 7, 30 for the first button.
  TRect cue = Bounds(kPanelX + button.Left + 2, kPanelY + button.Top + 2, button.Width() - 4,
                     button.Height() - 4);
  int changed = 0;
  for (std::size_t i = 0; i < atRest.size(); ++i) {
    int x = static_cast<int>(i) % width;
    int y = static_cast<int>(i) / width;
    bool onOutline = cue.Contains({x, y}) &&
                     (x == cue.Left || x == cue.Right - 1 || y == cue.Top || y == cue.Bottom - 1);
    // Distances from the cue's corner are added, so the corner itself is a dot and the dots
    // alternate along all four sides.
    bool dot = onOutline && (x - cue.Left + y - cue.Top) % 2 == 0;
    if (dot) {
      // The exclusive or inverts the three colour bytes and leaves the top one: 0x343434 becomes
      // 0xCBCBCB.
      EXPECT_EQ(afterTab[i], atRest[i] ^ 0x00FFFFFFu) << x << ", " << y;
    } else {
      EXPECT_EQ(afterTab[i], atRest[i]) << x << ", " << y;
    }
    changed += afterTab[i] != atRest[i] ? 1 : 0;
  }
  // With an empty cue rectangle the loop would only have shown that nothing changed, and would
  // have passed without any cue.
  EXPECT_GT(changed, 0);
  EXPECT_EQ(afterMouse, atRest);
}

// --- Assistive technology ---

TEST_F(MainWindowTest, AssistiveTechnologyReadsTheFrameAndItsSevenControls) {
  // Items are listed in the order the focus takes, so Hibernate comes before Power Off and the
  // close button is item 6.
  struct Item {
    const char* Name;
    platform::AccessibleRole Role;
    const char* Key;
  };
  const Item expected[] = {
      {"Lock Console", platform::AccessibleRole::PushButton, "L"},
      {"Logoff User", platform::AccessibleRole::PushButton, "O"},
      {"Restart Computer", platform::AccessibleRole::PushButton, "R"},
      {"Standby", platform::AccessibleRole::PushButton, "S"},
      {"Hibernate", platform::AccessibleRole::PushButton, "H"},
      {"Power Off", platform::AccessibleRole::PushButton, "P"},
      {"Close", platform::AccessibleRole::Link, "Escape"},
  };
  for (int dpi : {96, 192}) {
    SCOPED_TRACE(dpi);
    backend = platform::HeadlessBackend();
    closed = false;
    backend.SetScreenPixelsPerInch(dpi);
    // 1 or 2, a whole number, so the products below are exact and need no rounding.
    int scale = dpi / 96;
    RunWith({[&] {
      platform::IAccessibleContent* content = backend.Find(window)->Accessible;
      ASSERT_NE(content, nullptr);
      platform::AccessibleItem frame = content->Frame();
      EXPECT_EQ(frame.Name, "Quellon 2007");
      EXPECT_EQ(frame.Role, platform::AccessibleRole::Frame);
      EXPECT_EQ(frame.Bounds, (TRect{0, 0, 228 * scale, 69 * scale}));
      ASSERT_EQ(content->ItemCount(), 7);
      // The buttons from left to right, 36 pixels square, in the panel
      // below the bar; the panel's one-pixel frame keeps its width.
      const int columns[] = {4, 40, 76, 112, 148, 183};
      for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        platform::AccessibleItem item = content->Item(i);
        EXPECT_EQ(item.Name, expected[i].Name);
        EXPECT_EQ(item.Role, expected[i].Role);
        EXPECT_EQ(item.KeyBinding, expected[i].Key);
        EXPECT_TRUE(item.Enabled && item.Visible && item.Focusable);
        EXPECT_FALSE(item.Focused);
        // The 23 rows of the bar and the 4 above the button scale, while the frame stays one
        // pixel: the top is 28 at 96 dpi and 27 * 2 + 1 = 55 at 192.
        TRect bounds = i < 6 ? Bounds(kPanelX + columns[i] * scale, (23 + 4) * scale + 1,
                                      36 * scale, 36 * scale)
                             : frmMain->OrvLLClose->BoundsRect();
        EXPECT_EQ(item.Bounds, bounds);
      }
      // The loop compared the close button only with the control's own bounds, so fixed numbers
      // make sure that the two are not wrong together.
      EXPECT_EQ(content->Item(6).Bounds,
                (dpi == 96 ? TRect{207, 5, 223, 21} : TRect{414, 10, 446, 42}));
    }});
  }
}

// The backend keeps each focus report as an item index. Tab, Tab, Shift+Tab and End give 0, 1, 0
// and 6, so a report left out or sent twice fails.
TEST_F(MainWindowTest, AssistiveTechnologyHearsEveryFocusChange) {
  std::vector<int> told;
  bool secondFocused = false;
  RunWith({[&] {
             backend.TypeKey(window, Key::Tab);
             backend.TypeKey(window, Key::Tab);
             backend.TypeKey(window, Key::Tab, 0, platform::kShift);
             backend.TypeKey(window, Key::End);
           },
           [&] {
             told = backend.Find(window)->AccessibleFocus;
             // Item 6 is the close button, which End focused last; the item's own flag has to
             // agree with the last report.
             secondFocused = backend.Find(window)->Accessible->Item(6).Focused;
           }});
  EXPECT_EQ(told, (std::vector<int>{0, 1, 0, 6}));
  EXPECT_TRUE(secondFocused);
}

// "Restart Computer" asked to act by assistive technology: one request,
// as a click makes, and no pressed look left behind.
TEST_F(MainWindowTest, AnAccessibleActionIsOneClick) {
  RunWith({[&] {
             platform::Event action;
             action.Type = platform::Event::Kind::AccessibleAction;
             action.Window = window;
             // X carries the item's index, not a coordinate. 2 is Restart, the third button; 7 is
             // one past the last item and -1 is before the first.
             action.X = 2;
             backend.Post(action);
             // Outside the items: nothing.
             action.X = 7;
             backend.Post(action);
             action.X = -1;
             backend.Post(action);
           },
           [&] { EXPECT_EQ(frmMain->SpeedButton3->State(), bsUp); }});
  EXPECT_EQ(Requests(system), Calls{kRestart});
}

TEST_F(MainWindowTest, TheWindowWithdrawsItsDescriptionWhenItGoes) {
  // With no steps, the window is asked to close at the first wait for input.
  RunWith({});
  // The backend keeps a closed window's record, so it can still be found here. A description left
  // in it would point to a form that is gone.
  EXPECT_EQ(backend.Find(window)->Accessible, nullptr);
}

// The layout carries the pictures in resources/ (tools/layout_pictures.py).
TEST(MainWindowLayoutTest, PicturesMatchTheResourceFiles) {
  LayoutObject root = ParseLayout(MainWindowLayout());
  const std::pair<const char*, const char*> buttons[] = {
      {"SpeedButton1", "lock.bmp"},     {"SpeedButton2", "logoff.bmp"},
      {"SpeedButton3", "restart.bmp"},  {"SpeedButton4", "standby.bmp"},
      {"SpeedButton5", "poweroff.bmp"}, {"SpeedButton6", "hibernate.bmp"}};
  for (const auto& [name, file] : buttons) {
    const LayoutObject* button = FindObject(root, name);
    ASSERT_NE(button, nullptr) << name;
    bool found = false;
    for (const LayoutProperty& property : button->Properties) {
      if (property.PathText() != "Glyph.Data") continue;
      found = true;
      EXPECT_EQ(property.Value.Bytes, ReadResource(std::string("buttons/") + file)) << name;
    }
    EXPECT_TRUE(found) << name;
  }
  std::vector<std::uint8_t> close;
  for (int i = 0; i < 3; ++i) {
    for (const char* part : {"", "_mask"}) {
      auto bytes = ReadResource("close/close" + std::to_string(i) + part + ".bmp");
      close.insert(close.end(), bytes.begin(), bytes.end());
    }
  }
  const LayoutObject* icons = FindObject(root, "ILWinIcons");
  ASSERT_NE(icons, nullptr);
  ASSERT_FALSE(icons->Properties.empty());
  EXPECT_EQ(icons->Properties.back().Value.Bytes, close);
}

}  // namespace
