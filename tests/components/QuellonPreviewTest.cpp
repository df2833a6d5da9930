// Runs the layout previewer as a program and reads back what it wrote.

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "components/OrvStylePanel.h"
#include "components/OrvThemes.h"
#include "framework/Form.h"
#include "tests/support/HeadlessPlatform.h"

namespace {

namespace fs = std::filesystem;

const fs::path kFixture =
    fs::path(QUELLON_SOURCE_DIR) / "tests/components/fixtures/StylePanelForm.layout";

struct RunResult {
  // No expected code is negative, so a result that was never filled in cannot pass for a real
  // exit.
  int ExitCode = -1;
  std::string Errors;
};

// Pixels are packed three bytes each, row after row without padding. At does no range check, so
// tests assert Width and Height before they call it.
struct PngPicture {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Rgb;
  TColor At(int x, int y) const {
    // In a picture 228 wide, pixel (100, 2) starts at byte (2 * 228 + 100) * 3 = 1668.
    const std::uint8_t* p = &Rgb[(static_cast<std::size_t>(y) * Width + x) * 3];
    // Red goes into the lowest byte, as in TColor: the bytes 59 87 D6 give 0xD68759.
    return p[0] | (p[1] << 8) | (p[2] << 16);
  }
};

// Makes one shell word, so spaces and dollar signs stay literal. The text itself must not contain
// a single quote, which would end the word early.
std::string Quote(const std::string& text) {
  return "'" + text + "'";
}

// A file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const fs::path& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

class PreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The test's name and the fixture's address keep directories of different tests apart.
    dir_ = fs::temp_directory_path() / ("quellon-preview-test-" + std::string(info->name()) + "-" +
                                        std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    // Clears what an interrupted run may have left under the same name; a stale out.png would
    // break the checks that no picture was written.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the previewer through the shell and waits for it. The arguments are inserted as they are,
  // so callers quote their own paths. Both capture files are overwritten on each call, so a loop
  // of cases never sees an earlier message.
  RunResult Run(const std::string& arguments) {
    fs::path errors = dir_ / "stderr.txt";
    fs::path code = dir_ / "exit.txt";
    // The previewer keeps font matches under XDG_CACHE_HOME: a test's own.
    std::string command = "XDG_CACHE_HOME=" + Quote((dir_ / "cache").string()) + " " +
                          Quote(QUELLON_PREVIEW) + " " + arguments + " 2> " +
                          Quote(errors.string()) + "; echo $? > " + Quote(code.string());
    // The return value would describe the final echo, not the previewer, which is why the exit
    // code travels through a file. The echo must directly follow the previewer, or $? would belong
    // to another command.
    std::system(command.c_str());
    RunResult result;
    // Throws if exit.txt is missing or empty, which fails the test rather than returning a made-up
    // code.
    result.ExitCode = std::stoi(ReadFile(code));
    result.Errors = ReadFile(errors);
    return result;
  }

  fs::path Write(const std::string& name, const std::string& text) {
    fs::path path = dir_ / name;
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // another process reads it.
    std::ofstream(path) << text;
    return path;
  }

  static PngPicture ReadPng(const fs::path& path) {
    png_image image;
    // libpng's simplified reader requires a zeroed structure with the version set before the first
    // call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    PngPicture picture;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
      // ASSERT macros cannot be used in a function that returns a value. The empty picture
      // returned here then fails the caller's size check before any pixel is read.
      ADD_FAILURE() << path << ": " << image.message;
      return picture;
    }
    // Must be set before PNG_IMAGE_SIZE, which computes the buffer size from the format: 228 by 23
    // in RGB needs 15732 bytes.
    image.format = PNG_FORMAT_RGB;
    picture.Width = static_cast<int>(image.width);
    picture.Height = static_cast<int>(image.height);
    picture.Rgb.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows, the layout that PngPicture::At relies on.
    if (png_image_finish_read(&image, nullptr, picture.Rgb.data(), 0, nullptr) == 0) {
      ADD_FAILURE() << path << ": " << image.message;
    }
    return picture;
  }

  fs::path dir_;
};

// The fixture is the main window's caption bar alone on a borderless form:
// the picture equals the panel's own painting of the same look.
TEST_F(PreviewTest, DrawsTheFormAsThePanelPaintsItself) {
  fs::path output = dir_ / "caption.png";
  RunResult result = Run(Quote(kFixture.string()) + " " + Quote(output.string()));
  ASSERT_EQ(result.ExitCode, 0) << result.Errors;
  // Success must be silent too: even a warning on stderr fails the test.
  EXPECT_EQ(result.Errors, "");
  PngPicture picture = ReadPng(output);
  ASSERT_EQ(picture.Width, 228);
  ASSERT_EQ(picture.Height, 23);

  // Declared before the form, so it is also destroyed after it.
  HeadlessPlatform headless;
  OrvThemesInitialize();
  TForm form(nullptr);
  form.SetBorderStyle(bsNone);
  form.SetBounds(0, 0, 228, 23);
  auto* panel = new TOrvStylePanel(&form);
  panel->SetParent(&form);
  panel->SetBounds(0, 0, 228, 23);
  panel->SetTheme(thVerticalDark);
  panel->SetLineTop(true);
  panel->SetLineBottom(true);
  panel->SetLineLeft(true);
  panel->SetLineRight(true);
  form.PaintAll();
  for (int y = 0; y < 23; ++y) {
    for (int x = 0; x < 228; ++x) {
      // ASSERT stops at the first wrong pixel instead of reporting up to 5244 of them.
      ASSERT_EQ(picture.At(x, y), PixelToRgb(form.Buffer().At(x, y))) << x << "," << y;
    }
  }
  // The loop would also pass if both paintings were wrong in the same way; these fixed values rule
  // that out near each end of the gradient.
  EXPECT_EQ(picture.At(100, 2), 0x434343u);
  EXPECT_EQ(picture.At(100, 21), 0x060606u);
}

struct BadCase {
  const char* Name;
  const char* Layout;  // null: the layout file does not exist
  const char* Output;  // relative to the test's directory
  const char* Mentions;
};

// Every fault is one line on stderr that says what and where, exit code 1,
// and no picture.
TEST_F(PreviewTest, RejectsBadInputWithOneClearMessage) {
  const BadCase cases[] = {
      {"missing layout", nullptr, "out.png", "cannot read"},
      {"not a layout", "\x89PNG\r\n\x1a\n", "out.png", "line 1"},
      {"syntax", "object Form1: TForm\n  Left = 1\n  Width 5\nend\n", "out.png", "line 3"},
      {"unknown class", "object Form1: TForm\n  object X: TNoSuchControl\n  end\nend\n", "out.png",
       "TNoSuchControl"},
      {"unknown root class", "object F: TNoSuchForm\nend\n", "out.png", "TNoSuchForm"},
      {"root not a form", "object P: TOrvStylePanel\nend\n", "out.png", "not a form"},
      {"unknown property",
       "object Form1: TForm\n  object P: TOrvStylePanel\n    Colour = clRed\n  end\nend\n",
       "out.png", "line 3: unknown property 'Colour'"},
      {"unknown value",
       "object Form1: TForm\n  object P: TOrvStylePanel\n    Theme = thPurple\n  end\nend\n",
       "out.png", "thPurple"},
      {"unknown handler", "object Form1: TForm\n  OnCreate = FormCreate\nend\n", "out.png",
       "FormCreate"},
      {"empty form", "object Form1: TForm\n  Width = 0\n  Height = 0\nend\n", "out.png", "no area"},
      {"place past int", "object Form1: TForm\n  Left = 2147483647\n  Width = 5\nend\n", "out.png",
       "line 2: number 2147483647 is out of range for Left"},
      {"client size past int",
       "object Form1: TForm\n  ClientWidth = 2147483647\n  ClientHeight = 2147483647\nend\n",
       "out.png", "line 2: number 2147483647 is out of range for ClientWidth"},
      {"font height past int", "object Form1: TForm\n  Font.Height = -2147483648\nend\n", "out.png",
       "line 2: number -2147483648 is out of range for Font.Height"},
      {"unwritable output", "object Form1: TForm\nend\n", "missing/out.png", "cannot write"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.Name);
    fs::path layout = c.Layout != nullptr ? Write("bad.layout", c.Layout) : dir_ / "none.layout";
    fs::path output = dir_ / c.Output;
    RunResult result = Run(Quote(layout.string()) + " " + Quote(output.string()));
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_NE(result.Errors.find(c.Mentions), std::string::npos) << result.Errors;
    // The only newline must be the last character. An empty text would also satisfy this, since
    // both sides become npos, but the check for the mention before it fails in that case.
    EXPECT_EQ(result.Errors.find('\n'), result.Errors.size() - 1) << result.Errors;
    EXPECT_FALSE(fs::exists(output));
  }
}

TEST_F(PreviewTest, ExplainsItsUsageAndRefusesABadScale) {
  const std::string layout = Quote(kFixture.string());
  const std::string output = Quote((dir_ / "out.png").string());
  // An option takes the next word as its value, so "--focus" before the two paths swallows the
  // layout and leaves one path too few: hence the usage text.
  const std::pair<std::string, const char*> cases[] = {
      {layout, "usage: quellon-preview [--scale FACTOR] [--focus CONTROL] LAYOUT_FILE OUTPUT.png"},
      {"--scale 2 " + layout,
       "usage: quellon-preview [--scale FACTOR] [--focus CONTROL] LAYOUT_FILE OUTPUT.png"},
      {"--focus " + layout + " " + output, "usage:"},
      {"--scale 2 --scale 1 " + layout + " " + output, "once, not \"1\""},
      {"--focus A --focus B " + layout + " " + output, "--focus takes one control's name"},
      {"--scale " + layout + " " + output, "usage:"},
      {"--scale huge " + layout + " " + output, "--scale takes a factor from 0.5 to 8"},
      {"--scale 0 " + layout + " " + output, "not \"0\""},
      {"--scale 9 " + layout + " " + output, "not \"9\""},
  };
  for (const auto& [arguments, mentions] : cases) {
    SCOPED_TRACE(arguments);
    RunResult result = Run(arguments);
    // 2 marks a faulty command line, as opposed to the 1 given for a bad layout or an output that
    // cannot be written.
    EXPECT_EQ(result.ExitCode, 2);
    EXPECT_NE(result.Errors.find(mentions), std::string::npos) << result.Errors;
    EXPECT_FALSE(fs::exists(dir_ / "out.png"));
  }
}

// A control that takes no focus, or none of that name: one message, no
// picture.
TEST_F(PreviewTest, RefusesAFocusOnWhatTakesNone) {
  for (const char* name : {"Nothing", "OrvStylePanel1"}) {
    SCOPED_TRACE(name);
    RunResult result = Run(std::string("--focus ") + name + " " + Quote(kFixture.string()) + " " +
                           Quote((dir_ / "out.png").string()));
    // The command line is well formed here, so the code is 1 and not 2.
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_NE(result.Errors.find(std::string("no control ") + name + " that takes the focus"),
              std::string::npos)
        << result.Errors;
    EXPECT_FALSE(fs::exists(dir_ / "out.png"));
  }
}

// At a scale the form and the panel are larger and the panel paints by its
// own rules at that size: border lines, 3-D line and both runs.
TEST_F(PreviewTest, DrawsTheFormAtAScale) {
  fs::path output = dir_ / "caption.png";
  RunResult result = Run("--scale 2 " + Quote(kFixture.string()) + " " + Quote(output.string()));
  ASSERT_EQ(result.ExitCode, 0) << result.Errors;
  PngPicture picture = ReadPng(output);
  ASSERT_EQ(picture.Width, 456);
  ASSERT_EQ(picture.Height, 46);
  EXPECT_EQ(picture.At(100, 0), 0x000000u);
  // Tells repainting from stretching: a doubled picture would repeat the black border in row 1,
  // whereas here the border stays one pixel thick and the light line follows at once.
  EXPECT_EQ(picture.At(100, 1), 0x999999u);
  EXPECT_EQ(picture.At(100, 45), 0x000000u);
  EXPECT_EQ(picture.At(0, 20), 0x000000u);
  EXPECT_EQ(picture.At(455, 20), 0x000000u);
  // 46 rows: the runs have 34 bands each over half the height, so bands are
  // one or two rows high and the first run's first colour shows at row 2.
  EXPECT_EQ(picture.At(100, 2), 0x444444u);
}

}  // namespace
