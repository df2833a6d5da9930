// Numbers at the ends of int in stored layouts: each is refused with the
// line and the property, or loads and paints without overflowing anything.

#include <gtest/gtest.h>

#include <limits>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "framework/Form.h"
#include "framework/FrameworkScope.h"
#include "framework/LayoutReader.h"
#include "framework/Panel.h"
#include "framework/StandardClasses.h"
#include "tests/support/HeadlessPlatform.h"

namespace {

// A form whose Loaded fails as a buffer allocation does.
class TUnloadableForm : public TForm {
 public:
  explicit TUnloadableForm(TComponent* owner) : TForm(owner) {}
  static const TClassInfo& StaticClass() {
    // Publishing Inner under its name lets the reader store the created panel in the field, which
    // gives the failure test a pointer that has to be cleared again.
    static const TClassInfo info =
        ClassBuilder<TUnloadableForm>("TUnloadableForm", &TForm::StaticClass())
            .PublishedField<&TUnloadableForm::Inner>("Inner")
            .Creatable()
            .Build();
    return info;
  }
  const TClassInfo& ClassType() const override { return StaticClass(); }
  void Loaded() override {
    // The base runs first, so the failure comes at the very end of loading, when the child already
    // exists. The exception thrown is not an ELayoutError; the reader has to turn it into one.
    TForm::Loaded();
    throw std::length_error("vector::_M_fill_insert");
  }
  TPanel* Inner = nullptr;
};

class ExtremeLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterStandardClasses();
    RegisterClass(TUnloadableForm::StaticClass());
  }

  HeadlessPlatform platform_;
  // Declared after platform_ because it is built from its services; members are destroyed in
  // reverse order, so the scope ends while the platform still exists.
  TFrameworkScope framework_{platform_.Services()};
};

struct ExtremeCase {
  const char* Line;  // one property line of a panel on a form
  const char* Message;
};

// Besides the ends of int, the table holds values one step past a bound, such as 1048577 for Top
// or 16385 for Height, so a limit that is off by one shows up.
const ExtremeCase kRefused[] = {
    {"Left = 2147483647", "number 2147483647 is out of range for Left"},
    {"Left = -2147483648", "number -2147483648 is out of range for Left"},
    {"Top = 1048577", "out of range for Top (-1048576 to 1048576)"},
    {"Width = 2147483647", "out of range for Width (0 to 16384)"},
    {"Height = 16385", "out of range for Height (0 to 16384)"},
    {"Width = -1", "out of range for Width"},
    {"Font.Height = -2147483648", "number -2147483648 is out of range for Font.Height"},
    {"Font.Height = 2147483647", "out of range for Font.Height (-1024 to 1024)"},
    {"Font.Height = -1025", "out of range for Font.Height"},
    {"BorderWidth = 2147483647", "out of range for BorderWidth (0 to 16384)"},
    {"BevelWidth = 2147483647", "out of range for BevelWidth (1 to 16384)"},
    {"BevelWidth = 16385", "out of range for BevelWidth"},
};

TEST_F(ExtremeLayoutTest, NumbersTheFrameworkCannotHoldAreRefusedWithLineAndProperty) {
  for (const ExtremeCase& c : kRefused) {
    SCOPED_TRACE(c.Line);
    std::string layout = std::string("object Form1: TForm\n  object Inner: TPanel\n    ") + c.Line +
                         "\n  end\nend\n";
    TForm form(nullptr);
    try {
      ReadComponentLayout(form, layout);
      ADD_FAILURE() << "accepted";
    } catch (const ELayoutError& error) {
      EXPECT_EQ(error.Line(), 3) << error.what();
      const std::string message = error.what();
      // Searching backwards from position 0 can match only at the start, so this is a test for a
      // prefix.
      EXPECT_EQ(message.rfind("layout line 3: number ", 0), 0u) << message;
      EXPECT_NE(message.find(c.Message), std::string::npos) << message;
    }
    // The panel's object line comes before the bad property, so a refusal must also take back a
    // panel already created in the form.
    EXPECT_EQ(form.ComponentCount(), 0);
  }
}

TEST_F(ExtremeLayoutTest, FormSizesTheFrameworkCannotHoldAreRefused) {
  const ExtremeCase cases[] = {
      {"ClientWidth = 2147483647", "out of range for ClientWidth (0 to 16384)"},
      {"ClientHeight = 2147483647", "out of range for ClientHeight (0 to 16384)"},
      {"TextHeight = -2147483648", "out of range for TextHeight"},
      // Densities no screen has: the layout would scale past what a form holds.
      {"PixelsPerInch = 0", "out of range for PixelsPerInch (48 to 768)"},
      {"PixelsPerInch = 769", "out of range for PixelsPerInch (48 to 768)"},
  };
  for (const ExtremeCase& c : cases) {
    SCOPED_TRACE(c.Line);
    TForm form(nullptr);
    try {
      ReadComponentLayout(form, std::string("object Form1: TForm\n  ") + c.Line + "\nend\n");
      ADD_FAILURE() << "accepted";
    } catch (const ELayoutError& error) {
      const std::string message = error.what();
      EXPECT_EQ(message.rfind("layout line 2: number ", 0), 0u) << message;
      EXPECT_NE(message.find(c.Message), std::string::npos) << message;
    }
  }
}

// Whatever Loaded throws is a layout error at the root's line, and the
// components the layout created are gone, with no field left pointing at one.
TEST_F(ExtremeLayoutTest, AFailingLoadedIsALayoutErrorAndUndoesTheCreation) {
  TUnloadableForm form(nullptr);
  try {
    ReadComponentLayout(form,
                        "\nobject Form1: TUnloadableForm\n  object Inner: TPanel\n  end\nend\n");
    ADD_FAILURE() << "accepted";
  } catch (const ELayoutError& error) {
    EXPECT_EQ(error.Line(), 2);
    EXPECT_NE(std::string(error.what()).find("cannot be loaded: vector::_M_fill_insert"),
              std::string::npos)
        << error.what();
  }
  EXPECT_EQ(form.ComponentCount(), 0);
  EXPECT_EQ(form.Inner, nullptr);
  // The form outlives the failed read, so it must not stay marked as being read or loaded.
  EXPECT_FALSE(form.ComponentState.Contains(csReading));
  EXPECT_FALSE(form.ComponentState.Contains(csLoading));
}

// The text starts right after the opening parenthesis, without a blank line, so element i of the
// split text is line i + 1 of the layout. The sweep relies on this when it checks error lines.
const char* const kSweptLayout = R"(object Form1: TForm
  Left = 10
  Top = 20
  BorderStyle = bsNone
  ClientHeight = 69
  ClientWidth = 228
  Font.Height = -11
  PixelsPerInch = 96
  TextHeight = 13
  object Panel1: TPanel
    Left = 0
    Top = 23
    Width = 228
    Height = 46
    Align = alBottom
    object SpeedButton1: TSpeedButton
      Left = 4
      Top = 4
      Width = 36
      Height = 36
      Caption = 'Lock'
      Margin = 2
      Spacing = 4
      NumGlyphs = 1
      GroupIndex = 0
      Font.Height = -11
    end
    object Label1: TLabel
      Left = 44
      Top = 4
      Width = 60
      Height = 13
      Caption = 'Quellon'
      Font.Height = 13
    end
  end
end
)";

// Every number of a form, one at a time, set to the extremes and the
// bounds: the layout is refused as a layout or loads and paints. Run under
// UBSan, any overflow on the way fails the run.
TEST_F(ExtremeLayoutTest, EveryNumberAtTheExtremesLoadsOrIsRefused) {
  // Several of these are valid for one property and refused for another: 16384 is the largest
  // Width but too much for Font.Height, and -1024 is allowed for Font.Height but not for Width.
  // That way both outcomes occur during the sweep.
  const std::vector<std::string> extremes = {
      "-2147483648", "2147483647", "-1048577", "-1048576", "1048576",
      "16384",       "16385",      "-1024",    "1025",     "0",
  };
  std::istringstream lines(kSweptLayout);
  std::vector<std::string> layoutLines;
  for (std::string line; std::getline(lines, line);) layoutLines.push_back(line);
  int swept = 0;
  for (std::size_t i = 0; i < layoutLines.size(); ++i) {
    std::size_t equals = layoutLines[i].find(" = ");
    if (equals == std::string::npos) continue;
    char first = layoutLines[i][equals + 3];
    // The value starts three characters after the match, past the separator. A minus sign or a
    // digit there marks a number; enumeration names and quoted captions are passed over.
    if (first != '-' && (first < '0' || first > '9')) continue;
    ++swept;
    for (const std::string& value : extremes) {
      std::string layout;
      for (std::size_t j = 0; j < layoutLines.size(); ++j) {
        // Only line i changes, and its indentation and property name are kept: "  Left = 10"
        // becomes "  Left = " followed by the extreme. The other lines stay valid, so an error can
        // be blamed on line i.
        layout += j == i ? layoutLines[j].substr(0, equals + 3) + value : layoutLines[j];
        layout += '\n';
      }
      SCOPED_TRACE(layoutLines[i].substr(0, equals) + " = " + value);
      TForm form(nullptr);
      try {
        ReadComponentLayout(form, layout);
        // Painting is part of the check, since a number that passes the reader can still overflow
        // in the arithmetic of alignment and drawing.
        form.PaintAll();
      } catch (const ELayoutError& error) {
        // A refusal has to point at the replaced line. An exception of another type is not caught
        // here and fails the test.
        EXPECT_EQ(error.Line(), static_cast<int>(i) + 1) << error.what();
      }
    }
  }
  // If the filter above matched nothing, the loop would pass without checking a single layout.
  EXPECT_GT(swept, 0);
}

}  // namespace
