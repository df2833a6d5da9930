// The main window's own layout with one number at a time pushed to the ends
// of int and of the framework's ranges, and the components' spacing and
// picture numbers that the layout leaves at their defaults: each variant is
// refused at its line, or it loads, paints and takes the pointer without
// overflowing anything (run under UBSan, an overflow fails the run).

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/ufrmMain.h"
#include "app/ufrmMainLayout.h"
#include "components/ComponentClasses.h"
#include "framework/Application.h"
#include "framework/FrameworkScope.h"
#include "framework/LayoutReader.h"
#include "framework/StandardClasses.h"
#include "tests/support/HeadlessPlatform.h"

namespace {

// The main window read from a layout of the test's choosing.
class TSweptMainWindow : public TfrmMain {
 public:
  TSweptMainWindow(TComponent* owner, std::string layout)
      : TfrmMain(owner), layout_(std::move(layout)) {}
  std::string_view StoredLayout() const override { return layout_; }
  std::string_view CompiledLayout() const override { return {}; }

 private:
  std::string layout_;
};

// Beside the ends of the ranges: colours as a signed int sees them, a
// system colour with an index past every table (0x800000FF) and a colour
// with a high byte no scheme has (0xFF000000).
const std::vector<std::string> kExtremes = {
    "-2147483648", "2147483647", "-1048577",    "1048577",   "16385",
    "-1",          "0",          "-2147483393", "-16777216",
};

// Lines the layout does not have, each added as the first property of the
// object it names.
struct AddedLine {
  const char* Object;  // the object's header line, as in the layout
  const char* Property;
};
const AddedLine kAddedLines[] = {
    {"  object OrvStylePanel1: TOrvStylePanel", "GradientColor1"},
    {"  object OrvStylePanel1: TOrvStylePanel", "LineColor"},
    {"  object OrvStylePanel1: TOrvStylePanel", "Color"},
    {"    object OrvLLClose: TOrvLinkLabel", "ColorHot"},
    {"    object OrvLLClose: TOrvLinkLabel", "ColorFrame"},
    {"    object OrvLLClose: TOrvLinkLabel", "ImageTextSpace"},
    {"    object OrvLLClose: TOrvLinkLabel", "ImageBoarderSpace"},
    {"    object OrvLLClose: TOrvLinkLabel", "ImageIndexHot"},
    {"    object SpeedButton1: TSpeedButton", "Margin"},
    {"    object SpeedButton1: TSpeedButton", "Spacing"},
    {"    object SpeedButton1: TSpeedButton", "NumGlyphs"},
    {"    object Label1: TLabel", "Font.Height"},
    {"    object Label1: TLabel", "Font.Color"},
};

class MainLayoutExtremesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterStandardClasses();
    RegisterComponentClasses();
    RegisterMainWindowClasses();
    std::istringstream text{std::string(MainWindowLayout())};
    for (std::string line; std::getline(text, line);) lines_.push_back(line);
  }

  // Reads `lines` into a main window; when it loads, paints it and passes
  // the pointer over every control without clicking. Returns the line the
  // layout was refused at, or 0.
  int ReadPaintAndHover(const std::vector<std::string>& lines) {
    std::string layout;
    for (const std::string& line : lines) layout += line + '\n';
    TSweptMainWindow* form = nullptr;
    try {
      form = new TSweptMainWindow(Application, layout);
      form->AfterConstruction();
    } catch (const ELayoutError& error) {
      delete form;
      return error.Line();
    }
    form->Show();
    form->PaintAll();
    platform::WindowId window = form->WindowHandle();
    for (int y = 0; y < 69; y += 7) {
      for (int x = 0; x < 228; x += 9) backend_.MoveMouse(window, x, y);
    }
    Application->ProcessMessages();
    form->PaintAll();
    delete form;
    return 0;
  }

  HeadlessPlatform platform_;
  platform::HeadlessBackend& backend_ = platform_.Backend();
  TFrameworkScope framework_{platform_.Services()};
  std::vector<std::string> lines_;
};

TEST_F(MainLayoutExtremesTest, TheUntouchedLayoutLoads) {
  EXPECT_EQ(ReadPaintAndHover(lines_), 0);
}

TEST_F(MainLayoutExtremesTest, EveryNumberOfTheLayoutAtTheExtremesLoadsOrIsRefusedAtItsLine) {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    std::size_t equals = lines_[i].find(" = ");
    if (equals == std::string::npos) continue;
    char first = lines_[i][equals + 3];
    if (first != '-' && (first < '0' || first > '9')) continue;
    for (const std::string& value : kExtremes) {
      std::vector<std::string> swept = lines_;
      swept[i] = lines_[i].substr(0, equals + 3) + value;
      SCOPED_TRACE("line " + std::to_string(i + 1) + ": " + swept[i]);
      int refusedAt = ReadPaintAndHover(swept);
      if (refusedAt != 0) {
        EXPECT_EQ(refusedAt, static_cast<int>(i) + 1);
      }
    }
  }
}

TEST_F(MainLayoutExtremesTest, ComponentNumbersLeftAtTheirDefaultsLoadOrAreRefusedAtTheirLine) {
  for (const AddedLine& added : kAddedLines) {
    std::size_t header = 0;
    while (header < lines_.size() && lines_[header] != added.Object) ++header;
    ASSERT_LT(header, lines_.size()) << added.Object;
    std::string indent(lines_[header].find("object") + 2, ' ');
    for (const std::string& value : kExtremes) {
      std::vector<std::string> swept = lines_;
      swept.insert(swept.begin() + static_cast<long>(header) + 1,
                   indent + added.Property + " = " + value);
      SCOPED_TRACE(std::string(added.Object) + ": " + added.Property + " = " + value);
      int refusedAt = ReadPaintAndHover(swept);
      if (refusedAt != 0) {
        EXPECT_EQ(refusedAt, static_cast<int>(header) + 2);
      }
    }
  }
}

}  // namespace
