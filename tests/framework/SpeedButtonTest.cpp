// Flat speed buttons on a headless form: their looks pixel by pixel, their
// clicks, and a stored layout that carries a picture.

#include "framework/SpeedButton.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/Application.h"
#include "framework/Form.h"
#include "framework/FrameworkScope.h"
#include "framework/LayoutParser.h"
#include "framework/LayoutReader.h"
#include "framework/StandardClasses.h"
#include "graphics/ScaledPicture.h"
#include "tests/support/HeadlessPlatform.h"

namespace {

// A 4 × 4 test picture, top row first: M magenta (the lower-left pixel, so
// transparent), R red, B blue, W white.
const std::vector<std::string> kPicture = {
    "MRRM",
    "RBBR",
    "RBWR",
    "MRRM",
};

// Gives 0x00RRGGBB, the form that buffer pixels are compared in. Any letter other than M, R or B
// counts as white.
std::uint32_t PixelOf(char c) {
  switch (c) {
    case 'M':
      return 0xFF00FF;
    case 'R':
      return 0xFF0000;
    case 'B':
      return 0x0000FF;
    default:
      return 0xFFFFFF;
  }
}

// Low byte first, as BMP fields are stored: 40 becomes 28 00 in hex. Bits above the sixteenth are
// dropped by the casts.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Low half first, so red, 0x00FF0000, comes out as the bytes 00 00 FF 00, which is the blue,
// green, red, zero order of a BMP pixel or palette entry.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// A BMP file of `rows` at 32 bits per pixel (fourth byte 0), or at 8 bits
// with a full 256-colour palette.
std::vector<std::uint8_t> MakeBmp(const std::vector<std::string>& rows, int bits) {
  auto width = static_cast<std::uint32_t>(rows[0].size());
  auto height = static_cast<std::uint32_t>(rows.size());
  // Rows are padded to whole 32-bit words. Four pixels at 8 bits make 32 bits and a stride of 4;
  // at 32 bits they make 128 bits and a stride of 16.
  std::uint32_t stride = (width * static_cast<std::uint32_t>(bits) + 31) / 32 * 4;
  std::uint32_t paletteSize = bits == 8 ? 256 * 4 : 0;
  // Pixels start behind the 14-byte file header, the 40-byte picture header and the palette: at 54
  // for 32 bits, at 1078 for 8 bits.
  std::uint32_t offset = 14 + 40 + paletteSize;
  std::vector<std::uint8_t> out{'B', 'M'};
  Put32(out, offset + stride * height);
  Put32(out, 0);
  Put32(out, offset);
  Put32(out, 40);
  Put32(out, width);
  // A positive height means that the bottom row is stored first, which the row loop below relies
  // on.
  Put32(out, height);
  Put16(out, 1);
  Put16(out, static_cast<std::uint32_t>(bits));
  Put32(out, 0);
  Put32(out, stride * height);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, bits == 8 ? 256 : 0);
  Put32(out, 0);
  const std::string kIndexed = "MRBW";
  if (bits == 8) {
    for (int i = 0; i < 256; ++i) {
      // The first four entries follow the order of kIndexed. The others hold a colour that no test
      // picture uses, so a wrongly decoded index shows up as a wrong pixel.
      Put32(out, i < 4 ? PixelOf(kIndexed[static_cast<std::size_t>(i)]) : 0x123456);
    }
  }
  for (std::uint32_t row = 0; row < height; ++row) {
    // Bottom row first: with four rows, row 0 of the file is rows[3].
    const std::string& line = rows[height - 1 - row];
    std::size_t start = out.size();
    for (char c : line) {
      if (bits == 8) {
        // The position in kIndexed is the palette index, so B is stored as 2. Letters must come
        // from that string for the index to match PixelOf.
        out.push_back(static_cast<std::uint8_t>(kIndexed.find(c)));
      } else {
        Put32(out, PixelOf(c));  // B, G, R and a zero fourth byte
      }
    }
    // Fills the row up to the stride with zeros; at 32 bits there is nothing to add.
    out.resize(start + stride, 0);
  }
  return out;
}

// Differs from the picture's colours, so a pixel that lets the form through can be told from a
// painted one.
constexpr TColor kFormColor = 0x00305070;

// System colours such as clBtnFace have to be resolved to real ones by ColorToRGB before they can
// be compared with buffer pixels.
std::uint32_t Px(TColor color) {
  return RgbToPixel(ColorToRGB(color));
}

// Shows one borderless form on the headless backend. The helpers are public because the Arrange
// and End functions of the parameter tables call them from outside the class.
class SpeedButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterStandardClasses();
    // The Application owns the form, so the fixture keeps a plain pointer and does not delete it.
    form = new TForm(Application);
    form->SetBorderStyle(bsNone);
    form->SetColor(kFormColor);
    form->SetBounds(0, 0, 260, 60);
    form->Show();
  }

 public:
  // The form is both owner and parent, so tests need not delete the button. Where buttons overlap,
  // one added later lies on top.
  TSpeedButton* AddButton(int left, int top, int width, int height, int bits = 32) {
    auto* button = new TSpeedButton(form);
    button->SetParent(form);
    button->SetBounds(left, top, width, height);
    button->SetFlat(true);
    button->GetGlyph()->LoadFromBytes(MakeBmp(kPicture, bits));
    return button;
  }

  platform::WindowId Window() const { return form->WindowHandle(); }
  // The input helpers run the message loop after feeding the backend, so button state and recorded
  // events are up to date when they return.
  void Move(int x, int y) {
    backend.MoveMouse(Window(), x, y);
    Application->ProcessMessages();
  }
  void Press(int x, int y, platform::MouseButton button = platform::MouseButton::Left) {
    backend.PressButton(Window(), x, y, button);
    Application->ProcessMessages();
  }
  void Release(int x, int y, platform::MouseButton button = platform::MouseButton::Left) {
    backend.ReleaseButton(Window(), x, y, button);
    Application->ProcessMessages();
  }
  void Click(int x, int y, platform::MouseButton button = platform::MouseButton::Left) {
    backend.Click(Window(), x, y, button);
    Application->ProcessMessages();
  }
  // Paints the whole form before the read, so a test sees the current state without asking for a
  // repaint. Reading many pixels this way means as many paints.
  std::uint32_t PixelAt(int x, int y) {
    form->PaintAll();
    return form->Buffer().At(x, y);
  }

  // The order of these members matters: the backend reference and the framework scope are taken
  // from platform_, so it must be built first, and it is destroyed after the scope has ended.
  HeadlessPlatform platform_;
  platform::HeadlessBackend& backend = platform_.Backend();
  TFrameworkScope framework{platform_.Services()};
  TForm* form = nullptr;
};

// --- Looks ---

enum class Frame { None, Raised, Sunken };

struct LookCase {
  const char* Name;
  // Brings a freshly added button into the state to be checked. It runs after the button is in
  // place and before the paint.
  std::function<void(SpeedButtonTest&, TSpeedButton&)> Arrange;
  int Bits;
  Frame Expected;
  int GlyphShift;  // 1 when the picture sits one pixel right and down
  // When set, the picture is expected as a shadow-coloured shape with a highlight beside it, not
  // in its own colours.
  bool Embossed;
};

class SpeedButtonLookTest : public SpeedButtonTest,
                            public ::testing::WithParamInterface<LookCase> {};

// The button is 10 × 10 at (10, 10); inside its one-pixel frame the 4 × 4
// picture is centred at (13, 13).
TEST_P(SpeedButtonLookTest, PaintsEveryPixelOfTheButton) {
  const LookCase& c = GetParam();
  TSpeedButton* button = AddButton(10, 10, 10, 10, c.Bits);
  c.Arrange(*this, *button);
  form->PaintAll();

  std::uint32_t light = Px(clBtnHighlight);
  std::uint32_t dark = Px(clBtnShadow);
  // Tells whether a picture pixel leaves a mark when engraved: transparent and white ones do not.
  // Positions outside the picture give false, so the caller may ask for gx - 1 or gy - 1 at the
  // border.
  auto shape = [&](int gx, int gy) {
    if (gx < 0 || gy < 0 || gx >= 4 || gy >= 4) return false;
    char p = kPicture[static_cast<std::size_t>(gy)][static_cast<std::size_t>(gx)];
    return p != 'M' && p != 'W';
  };
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      // The button is transparent by default here, so whatever it does not paint keeps the form's
      // colour.
      std::uint32_t expected = Px(kFormColor);
      bool edge = x == 0 || y == 0 || x == 9 || y == 9;
      // The bottom and right edges own the top-right and bottom-left corners.
      bool topLeft = (x == 0 || y == 0) && !(x == 9 && y == 0) && !(x == 0 && y == 9);
      // The picture starts at (10 - 4) / 2 = 3 within the button. With a shift of 1, x = 4 is its
      // first column.
      int gx = x - 3 - c.GlyphShift;
      int gy = y - 3 - c.GlyphShift;
      if (edge && c.Expected != Frame::None) {
        // Raised means light on the top and left edges and dark on the others. For a sunken frame
        // the comparison flips: top left gives false == true, so dark, and bottom right gives
        // false == false, so light.
        expected = (c.Expected == Frame::Raised) == topLeft ? light : dark;
      } else if (c.Embossed) {
        if (shape(gx, gy)) {
          expected = dark;
        } else if (shape(gx - 1, gy - 1)) {
          expected = light;
        }
      } else if (gx >= 0 && gy >= 0 && gx < 4 && gy < 4) {
        char p = kPicture[static_cast<std::size_t>(gy)][static_cast<std::size_t>(gx)];
        if (p != 'M') expected = PixelOf(p);
      }
      // An ASSERT stops at the first wrong pixel, so a shifted picture does not report up to a
      // hundred failures.
      ASSERT_EQ(form->Buffer().At(10 + x, 10 + y), expected) << "at " << x << ", " << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    States, SpeedButtonLookTest,
    ::testing::Values(
        LookCase{"AtRest", [](SpeedButtonTest&, TSpeedButton&) {}, 32, Frame::None, 0, false},
        LookCase{"PointerOver", [](SpeedButtonTest& t, TSpeedButton&) { t.Move(15, 15); }, 32,
                 Frame::Raised, 0, false},
        LookCase{"Pressed",
                 [](SpeedButtonTest& t, TSpeedButton&) {
                   // The button covers 10 to 19 both ways, so (15, 15) is on it and the (40, 40)
                   // used by other cases is off it.
                   t.Move(15, 15);
                   t.Press(15, 15);
                 },
                 32, Frame::Sunken, 1, false},
        // Held but dragged off: up again, still framed until the release.
        LookCase{"PressedThenDraggedOff",
                 [](SpeedButtonTest& t, TSpeedButton&) {
                   t.Move(15, 15);
                   t.Press(15, 15);
                   t.Move(40, 40);
                 },
                 32, Frame::Raised, 0, false},
        LookCase{"PressedDraggedOffAndBack",
                 [](SpeedButtonTest& t, TSpeedButton&) {
                   t.Move(15, 15);
                   t.Press(15, 15);
                   t.Move(40, 40);
                   // Coming back at another point than the press must push the button in again,
                   // since the press is still held.
                   t.Move(12, 12);
                 },
                 32, Frame::Sunken, 1, false},
        LookCase{"ReleasedOver", [](SpeedButtonTest& t, TSpeedButton&) { t.Click(15, 15); }, 32,
                 Frame::Raised, 0, false},
        LookCase{"ReleasedAway",
                 [](SpeedButtonTest& t, TSpeedButton&) {
                   t.Move(15, 15);
                   t.Press(15, 15);
                   t.Move(40, 40);
                   t.Release(40, 40);
                 },
                 32, Frame::None, 0, false},
        LookCase{"PointerLeft",
                 [](SpeedButtonTest& t, TSpeedButton&) {
                   t.Move(15, 15);
                   t.Move(40, 40);
                 },
                 32, Frame::None, 0, false},
        LookCase{"PaletteAtRest", [](SpeedButtonTest&, TSpeedButton&) {}, 8, Frame::None, 0, false},
        LookCase{"PalettePressed",
                 [](SpeedButtonTest& t, TSpeedButton&) {
                   // Same expectation as the 32-bit press, reached through a palette picture.
                   t.Move(15, 15);
                   t.Press(15, 15);
                 },
                 8, Frame::Sunken, 1, false},
        // Disabled: no frame even under the pointer, the picture engraved.
        LookCase{"Disabled",
                 [](SpeedButtonTest& t, TSpeedButton& b) {
                   b.SetEnabled(false);
                   t.Move(15, 15);
                 },
                 32, Frame::None, 0, true},
        LookCase{"DisabledWhileHot",
                 [](SpeedButtonTest& t, TSpeedButton& b) {
                   // Here the frame is already showing when the button is disabled, and it must go
                   // without a further mouse move.
                   t.Move(15, 15);
                   b.SetEnabled(false);
                 },
                 32, Frame::None, 0, true}),
    [](const ::testing::TestParamInfo<LookCase>& info) { return info.param.Name; });

TEST_F(SpeedButtonTest, AnOpaqueButtonFillsItsFaceAndTheTransparentPixels) {
  TSpeedButton* button = AddButton(10, 10, 10, 10);
  button->SetTransparent(false);
  // (11, 11) lies between the edge and the picture, which starts at 13. The form's colour would
  // show at this point if the button were transparent.
  EXPECT_EQ(PixelAt(11, 11), Px(clBtnFace));
  EXPECT_EQ(PixelAt(13, 13), Px(clBtnFace));  // the picture's magenta corner
  EXPECT_EQ(PixelAt(14, 13), 0xFF0000u);
}

TEST_F(SpeedButtonTest, TheDefaultButtonIs23By22AndNotFlat) {
  // Made without AddButton, so the values come from the constructor alone.
  TSpeedButton button(nullptr);
  EXPECT_EQ(button.GetWidth(), 23);
  EXPECT_EQ(button.GetHeight(), 22);
  EXPECT_FALSE(button.GetFlat());
  EXPECT_EQ(button.GetNumGlyphs(), 1);
}

TEST_F(SpeedButtonTest, AButtonThatIsNotFlatAlwaysHasItsEdge) {
  TSpeedButton* button = AddButton(10, 10, 12, 12);
  button->SetFlat(false);
  // The edge is two pixels wide: the outer ring is at 10 and 21, the inner one at 11 and 20.
  // Pressing swaps the light and dark sides of the outer ring.
  EXPECT_EQ(PixelAt(10, 10), Px(clBtnHighlight));
  EXPECT_EQ(PixelAt(21, 21), Px(cl3DDkShadow));
  EXPECT_EQ(PixelAt(11, 11), Px(cl3DLight));
  EXPECT_EQ(PixelAt(20, 20), Px(clBtnShadow));
  Move(15, 15);
  Press(15, 15);
  EXPECT_EQ(PixelAt(10, 10), Px(cl3DDkShadow));
  EXPECT_EQ(PixelAt(21, 21), Px(clBtnHighlight));
}

// A strip of two square pictures: the second one is the disabled picture.
TEST_F(SpeedButtonTest, AStripOfPicturesGivesEachStateItsOwn) {
  TSpeedButton* button = AddButton(10, 10, 10, 10);
  TBitmap strip;
  // Eight by four pixels, so the button works out two square pictures of four, as the count below
  // confirms. Both halves have magenta corners.
  strip.LoadFromBytes(MakeBmp({"MRRMMBBM", "RRRRBBBB", "RRRRBBBB", "MRRMMBBM"}, 32));
  button->SetGlyph(&strip);
  EXPECT_EQ(button->GetNumGlyphs(), 2);
  EXPECT_EQ(PixelAt(14, 14), 0xFF0000u);
  button->SetEnabled(false);
  // (14, 14) is pixel (1, 1) of the picture: red in the first half, blue in the second. A disabled
  // picture from the strip appears in its own colours, not engraved.
  EXPECT_EQ(PixelAt(14, 14), 0x0000FFu);
  EXPECT_EQ(PixelAt(13, 13), Px(kFormColor));
}

// --- Pictures at other scales ---

// A picture of one colour, its lower-left pixel the transparent one.
std::vector<std::uint8_t> SolidPicture(char colour) {
  std::string row(4, colour);
  // Only the lower-left pixel is magenta. If it had the picture's colour, that colour would be the
  // transparent one and nothing would be painted.
  return MakeBmp({row, row, row, "M" + row.substr(1)}, 32);
}

class SpeedButtonScaleTest : public SpeedButtonTest {
 protected:
  // 96 pixels per inch is the unscaled size, so 144 is one and a half times and 192 twice as
  // large.
  void Scale(int pixelsPerInch) {
    backend.ChangeWindowScale(Window(), pixelsPerInch, {});
    Application->ProcessMessages();
  }
};

TEST_F(SpeedButtonScaleTest, RepaintsDoNotLookThePictureUpAgain) {
  TSpeedButton* button = AddButton(10, 10, 20, 20);
  // Taken before the scale change, so the one lookup allowed below includes fetching the picture
  // for the new scale.
  std::uint64_t before = PictureLookupCount();
  Scale(144);
  for (int i = 0; i < 5; ++i) {
    button->Invalidate();
    form->UpdateWindow();
  }
  // At 144 the button starts at 15 and is 30 wide, so (20, 20) is on it.
  Move(20, 20);  // the raised frame of a flat button: the same picture
  EXPECT_EQ(PictureLookupCount() - before, 1u);
}

TEST_F(SpeedButtonScaleTest, TheVariantFollowsThePictureAndTheScale) {
  struct Case {
    const char* how;
    std::function<void(TSpeedButton&, const std::vector<std::uint8_t>&)> change;
  };
  const Case cases[] = {
      {"loaded into the glyph",
       [](TSpeedButton& b, const std::vector<std::uint8_t>& bmp) {
         b.GetGlyph()->LoadFromBytes(bmp);
       }},
      {"assigned",
       [](TSpeedButton& b, const std::vector<std::uint8_t>& bmp) {
         // This bitmap is gone when the function returns, before the pixels are read, so the
         // button must not depend on it afterwards.
         TBitmap other;
         other.LoadFromBytes(bmp);
         b.SetGlyph(&other);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    TSpeedButton* button = AddButton(10, 10, 20, 20);
    // A red variant is painted first, so that after the change to blue a kept old variant would be
    // noticed.
    button->GetGlyph()->LoadFromBytes(SolidPicture('R'));
    Scale(192);  // the button 40 × 40, its picture 8 × 8 in the middle
    // The button has equal left and top, so one number serves for both coordinates.
    const int middle = button->GetLeft() + 20;
    EXPECT_EQ(PixelAt(middle, middle), 0xFF0000u);
    c.change(*button, SolidPicture('B'));
    EXPECT_EQ(PixelAt(middle, middle), 0x0000FFu);
    Scale(144);  // the button 30 × 30, its picture 6 × 6
    // (30 - 6) / 2 = 12 is where the picture starts. The checks run down the diagonal, which
    // avoids the transparent lower-left corner.
    const int first = button->GetLeft() + 12;
    EXPECT_EQ(PixelAt(first - 1, first - 1), Px(kFormColor));
    EXPECT_EQ(PixelAt(first, first), 0x0000FFu);
    EXPECT_EQ(PixelAt(first + 5, first + 5), 0x0000FFu);
    EXPECT_EQ(PixelAt(first + 6, first + 6), Px(kFormColor));
    // Back to the unscaled size, so the next round's button starts from the same bounds. The old
    // button is deleted so that it cannot affect the new one's pixels.
    Scale(96);
    delete button;
  }
}

// --- Clicks ---

class SpeedButtonClickTest : public SpeedButtonTest {
 protected:
  void SetUp() override {
    // The base must run first: it creates the form that the button is added to.
    SpeedButtonTest::SetUp();
    button = AddButton(10, 10, 20, 20);
    // Handlers write to one list, so tests can check both which events came and in which order. A
    // wrong sender leaves a different text and fails the comparison.
    button->SetOnClick(TNotifyEvent([this](TObject* sender) {
      events.push_back(sender == button ? "click" : "click from another");
    }));
    button->SetOnDblClick(TNotifyEvent([this](TObject*) { events.push_back("dblclick"); }));
  }

 public:
  TSpeedButton* button = nullptr;
  std::vector<std::string> events;
};

TEST_F(SpeedButtonClickTest, FiresWhenTheLeftButtonIsReleasedOverIt) {
  Move(15, 15);
  Press(15, 15);
  EXPECT_TRUE(events.empty());
  // Still on the button, which covers 10 to 29, but not where it was pressed: only the place of
  // the release decides.
  Move(20, 25);
  Release(20, 25);
  EXPECT_EQ(events, std::vector<std::string>{"click"});
}

TEST_F(SpeedButtonClickTest, ReleasedAwayFromTheButtonThereIsNoClick) {
  Move(15, 15);
  Press(15, 15);
  Move(100, 40);
  Release(100, 40);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(button->State(), bsUp);
}

TEST_F(SpeedButtonClickTest, TheRightButtonDoesNotClick) {
  Click(15, 15, platform::MouseButton::Right);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(button->State(), bsUp);
}

// Quick presses are clicks like any other; the second of a pair also tells
// OnDblClick, as it presses.
TEST_F(SpeedButtonClickTest, EveryPressReleasedOverItIsAClick) {
  // No time passes on the backend's clock between these two, so the second press counts as the
  // second of a pair.
  Click(15, 15);
  Click(15, 15);
  EXPECT_EQ(events, (std::vector<std::string>{"click", "dblclick", "click"}));
  // The second press came up again.
  EXPECT_EQ(button->State(), bsUp);
  // A third press starts the next pair, whose second press, released away
  // from the button, is no click.
  Click(15, 15);
  // The press already reports the double click; releasing it away from the button must add
  // nothing.
  Press(15, 15);
  Move(100, 40);
  Release(100, 40);
  EXPECT_EQ(events, (std::vector<std::string>{"click", "dblclick", "click", "click", "dblclick"}));
  EXPECT_EQ(button->State(), bsUp);
}

TEST_F(SpeedButtonClickTest, ADisabledButtonDoesNotClick) {
  button->SetEnabled(false);
  Click(15, 15);
  EXPECT_TRUE(events.empty());
}

TEST_F(SpeedButtonClickTest, TheHandlerSeesTheButtonUpAgain) {
  // Starts as down, so the test also fails if the handler is not called at all.
  TButtonState during = bsDown;
  button->SetOnClick(TNotifyEvent([&](TObject*) { during = button->State(); }));
  Click(15, 15);
  EXPECT_EQ(during, bsUp);
}

// --- A press that ends without a release ---

struct PressEndCase {
  const char* Name;
  // Called while the left button is held over the speed button; it has to end that press by some
  // way other than a release on it.
  std::function<void(SpeedButtonClickTest&)> End;
};

class SpeedButtonPressEndTest : public SpeedButtonClickTest,
                                public ::testing::WithParamInterface<PressEndCase> {
 protected:
  // The button's face inside its frame, where the pushed picture moves.
  std::vector<std::uint32_t> Face() {
    std::vector<std::uint32_t> face;
    // The button covers 10 to 29. The outermost pixels are left out because its frame depends on
    // where the pointer is, while the face changes only with the pushed picture.
    for (int y = 11; y < 29; ++y) {
      for (int x = 11; x < 29; ++x) face.push_back(PixelAt(x, y));
    }
    return face;
  }
};

// However the press ends, the button comes up without a click, and the
// next click on another button is a click at once.
TEST_P(SpeedButtonPressEndTest, ComesUpWithoutAClick) {
  TSpeedButton* next = AddButton(40, 10, 20, 20);
  next->SetOnClick(TNotifyEvent([this](TObject*) { events.push_back("next click"); }));
  std::vector<std::uint32_t> up = Face();
  Move(15, 15);
  Press(15, 15);
  // Without these two checks the test could pass on a button that had not gone down in the first
  // place.
  ASSERT_EQ(button->State(), bsDown);
  ASSERT_NE(Face(), up);

  GetParam().End(*this);
  EXPECT_EQ(button->State(), bsUp);
  // A capture left behind would send the later click to this button instead of the next one.
  EXPECT_FALSE(button->GetMouseCapture());
  Move(100, 40);
  EXPECT_EQ(Face(), up);

  // Lets the double-click time run out, so the click below is a single one.
  backend.AdvanceTime(1000);
  Click(45, 15);
  // The one entry shows both that the ended press gave no late click and that the other button's
  // first click was not swallowed.
  EXPECT_EQ(events, std::vector<std::string>{"next click"});
  EXPECT_EQ(button->State(), bsUp);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpeedButtonPressEndTest,
    ::testing::Values(PressEndCase{"CaptureTakenAway",
                                   [](SpeedButtonClickTest& t) {
                                     t.backend.TakeCaptureAway();
                                     // The release is given to window 0, not to the form, so the
                                     // form has only the loss of capture to go by.
                                     t.backend.ReleaseButton(0, 0, 0);
                                     Application->ProcessMessages();
                                   }},
                      // The release went elsewhere unheard; a move shows no button held.
                      PressEndCase{"MoveWithNoButtonHeld",
                                   [](SpeedButtonClickTest& t) {
                                     t.backend.TakeCaptureAway(false);
                                     t.backend.ReleaseButton(0, 0, 0);
                                     // With no notice of the lost capture, this move is what lets
                                     // the button find out that the press is over.
                                     t.Move(15, 15);
                                   }},
                      PressEndCase{"DisabledAndBack",
                                   [](SpeedButtonClickTest& t) {
                                     // Switched back at once, so the press has to be dropped when
                                     // the button is disabled; its final state looks as if nothing
                                     // happened.
                                     t.button->SetEnabled(false);
                                     t.button->SetEnabled(true);
                                   }},
                      PressEndCase{"HiddenAndBack",
                                   [](SpeedButtonClickTest& t) {
                                     t.button->SetVisible(false);
                                     t.button->SetVisible(true);
                                   }}),
    [](const ::testing::TestParamInfo<PressEndCase>& info) { return info.param.Name; });

// "Hibernate" at 148 is created after "Power Off" at 183: the column where
// they overlap is the later button's, for the mouse and for painting.
TEST_F(SpeedButtonTest, TheOverlapColumnBelongsToTheLaterButton) {
  // Power Off covers columns 183 to 218 and Hibernate 148 to 183, so they share 183 alone. The
  // loop tries both outer ends, the shared column and its neighbours.
  TSpeedButton* powerOff = AddButton(183, 4, 36, 36);
  TSpeedButton* hibernate = AddButton(148, 4, 36, 36);
  std::vector<std::string> clicks;
  powerOff->SetOnClick(TNotifyEvent([&](TObject*) { clicks.push_back("power off"); }));
  hibernate->SetOnClick(TNotifyEvent([&](TObject*) { clicks.push_back("hibernate"); }));
  for (int column : {148, 182, 183, 184, 218}) {
    backend.AdvanceTime(1000);  // single clicks, not double ones
    Click(column, 20);
  }
  EXPECT_EQ(clicks, (std::vector<std::string>{"hibernate", "hibernate", "hibernate", "power off",
                                              "power off"}));

  Move(183, 20);
  EXPECT_TRUE(hibernate->MouseInControl());
  EXPECT_FALSE(powerOff->MouseInControl());
  // Hibernate's raised frame: its right edge is column 183.
  EXPECT_EQ(PixelAt(183, 20), Px(clBtnShadow));

  // Power Off's raised frame would put highlight into column 183; Hibernate,
  // painted later, covers it with its face.
  hibernate->SetTransparent(false);
  Move(200, 20);
  EXPECT_TRUE(powerOff->MouseInControl());
  EXPECT_EQ(PixelAt(183, 20), Px(clBtnFace));
  // Power Off's own right edge, 183 + 35 = 218, is framed, so the plain face in column 183 comes
  // from being covered and not from a lacking frame.
  EXPECT_EQ(PixelAt(218, 20), Px(clBtnShadow));
}

// --- Groups ---

TEST_F(SpeedButtonTest, OneButtonOfAGroupStaysDown) {
  TSpeedButton* first = AddButton(10, 10, 20, 20);
  TSpeedButton* second = AddButton(40, 10, 20, 20);
  // Buttons with the same non-zero index under one parent form a group, where pressing one lets
  // the other up.
  first->SetGroupIndex(1);
  second->SetGroupIndex(1);
  Click(15, 15);
  EXPECT_TRUE(first->GetDown());
  Click(45, 15);
  EXPECT_FALSE(first->GetDown());
  EXPECT_TRUE(second->GetDown());
  // Without AllowAllUp the down button cannot be released.
  Click(45, 15);
  Click(45, 15);
  EXPECT_TRUE(second->GetDown());
  second->SetAllowAllUp(true);
  // Set on the second button, read from the first: the setting is shared by the group.
  EXPECT_TRUE(first->GetAllowAllUp());
  second->SetDown(false);
  EXPECT_FALSE(second->GetDown());
}

TEST_F(SpeedButtonTest, AnUngroupedButtonNeverStaysDown) {
  TSpeedButton* button = AddButton(10, 10, 20, 20);
  button->SetDown(true);
  EXPECT_FALSE(button->GetDown());
}

// --- Stored layout ---

class TButtonForm : public TForm {
 public:
  explicit TButtonForm(TComponent* owner) : TForm(owner) {}
  // The description is built once, on first use. Publishing ButtonClick under its name is what
  // lets a layout's OnClick line find it.
  static const TClassInfo& StaticClass() {
    static const TClassInfo info = ClassBuilder<TButtonForm>("TButtonForm", &TForm::StaticClass())
                                       .PublishedMethod<&TButtonForm::ButtonClick>("ButtonClick")
                                       .Creatable()
                                       .Build();
    return info;
  }
  const TClassInfo& ClassType() const override { return StaticClass(); }
  void ButtonClick(TObject*) { ++clicks; }
  int clicks = 0;
};

// Two digits a byte, high half first, 32 bytes a line. A line break comes before the first byte
// too, so the data begins on the line below the opening brace.
std::string Hex(const std::vector<std::uint8_t>& bytes) {
  static const char* const kDigits = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i % 32 == 0) out += "\n      ";
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

// Glyph.Data stands on the tenth line, which the test of a broken picture looks for in its
// message. A line added above it changes that number.
std::string ButtonLayout(const std::string& glyphData) {
  return "object Owner: TButtonForm\n"
         "  BorderStyle = bsNone\n"
         "  object SpeedButton1: TSpeedButton\n"
         "    Left = 4\n"
         "    Top = 4\n"
         "    Width = 36\n"
         "    Height = 36\n"
         "    Hint = 'Lock Console'\n"
         "    Flat = True\n"
         "    Glyph.Data = {" +
         glyphData +
         "}\n"
         "    ParentShowHint = False\n"
         "    ShowHint = True\n"
         "    OnClick = ButtonClick\n"
         "  end\n"
         "end\n";
}

TEST_F(SpeedButtonTest, AStoredLayoutCarriesThePictureAndTheHandler) {
  RegisterClass(TButtonForm::StaticClass());
  for (int bits : {32, 8}) {
    // A new form for each depth, so its click count starts at zero.
    TButtonForm owner(nullptr);
    ReadComponentLayout(owner, ButtonLayout(Hex(MakeBmp(kPicture, bits))));
    auto* button = static_cast<TSpeedButton*>(owner.FindComponent("SpeedButton1"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->GetFlat());
    EXPECT_TRUE(button->GetShowHint());
    EXPECT_FALSE(button->GetParentShowHint());
    EXPECT_EQ(button->GetHint(), "Lock Console");
    EXPECT_EQ(button->GetGlyph()->Width(), 4);
    EXPECT_EQ(button->GetGlyph()->BitsPerPixel(), bits);
    EXPECT_EQ(button->GetGlyph()->Pixels().At(1, 1), 0x0000FFu);
    // Calls the stored event directly, without the mouse, to show that the name in the layout was
    // bound to this owner's method.
    button->GetOnClick()(button);
    EXPECT_EQ(owner.clicks, 1);
  }
}

TEST_F(SpeedButtonTest, ABrokenPictureInALayoutIsRejectedWithItsLine) {
  RegisterClass(TButtonForm::StaticClass());
  TButtonForm owner(nullptr);
  try {
    // Four bytes: the BM signature and two zeros, too short for any header.
    ReadComponentLayout(owner, ButtonLayout("424D0000"));
    FAIL() << "the layout was accepted";
  } catch (const ELayoutError& error) {
    std::string message = error.what();
    // The message has to give the line of the picture as well as the reason. The lookup after the
    // catch checks that no half-read button stays in the form.
    EXPECT_NE(message.find("10"), std::string::npos) << message;
    EXPECT_NE(message.find("BMP"), std::string::npos) << message;
  }
  EXPECT_EQ(owner.FindComponent("SpeedButton1"), nullptr);
}

}  // namespace
