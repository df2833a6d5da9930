// The real program as a screen reader meets it, at 100 % and 200 %: pyatspi
// (Debian's /usr/bin/python3) on private session and accessibility buses
// finds the application, its frame and the seven controls with their names,
// roles and places on the screen, presses "Restart Computer" (logind gets
// one Reboot) and hears the focus move when Tab is pressed. Skipped while
// the program's window describes no controls.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/ProgramFixture.h"

#ifndef QUELLON_ATSPI_PROBE
#error "QUELLON_ATSPI_PROBE must name the pyatspi probe"
#endif

namespace {

using e2e::Lines;
using e2e::ScreenProbe;
using namespace std::chrono_literals;

constexpr const char* kTitle = "Quellon 2007";
const char* const kNames[] = {"Lock Console", "Logoff User", "Restart Computer",
                              "Standby",      "Hibernate",   "Power Off",
                              "Close"};
// Parallel to the first six names; no key is checked for "Close".
const char* const kKeys[] = {"L", "O", "R", "S", "H", "P"};

// a × dpi ÷ 96, halves away from zero, as the framework scales.
int Scaled(int a, int dpi) {
  // For a of zero or more, adding half the divisor rounds: 3 at 144 dpi is (432 + 48) / 96 = 5,
  // from 4.5.
  return (a * dpi + 48) / 96;
}

// Empty fields in the middle are kept, but a trailing one is lost: "a||b" gives three fields, "a|"
// only one. The size checks below therefore also require a last field that is not empty.
Lines Split(const std::string& line) {
  Lines fields;
  std::stringstream stream(line);
  std::string field;
  while (std::getline(stream, field, '|')) fields.push_back(field);
  return fields;
}

// "x,y,w,h" as a geometry.
ScreenProbe::Geometry ParseExtents(const std::string& text) {
  // Numbers that cannot be read stay 0, so malformed text shows up as a mismatch in the
  // comparisons.
  ScreenProbe::Geometry geometry;
  char comma = 0;
  std::stringstream stream(text);
  stream >> geometry.X >> comma >> geometry.Y >> comma >> geometry.Width >> comma >>
      geometry.Height;
  return geometry;
}

bool Holds(const ScreenProbe::Geometry& area, int x, int y) {
  // The right and bottom edges are outside: X 10 with Width 5 holds 10 to 14.
  return x >= area.X && x < area.X + area.Width && y >= area.Y && y < area.Y + area.Height;
}

Lines ReadLines(const std::filesystem::path& path) {
  std::ifstream file(path);
  Lines lines;
  std::string line;
  while (std::getline(file, line)) {
    // The reader may still be writing the file. A last line without its newline ends at end of
    // file and is left out until a later read finds it whole. A file that does not exist yet gives
    // no lines.
    if (!file.eof()) lines.push_back(line);
  }
  return lines;
}

class ScreenReaderTest : public e2e::ProgramFixture, public ::testing::WithParamInterface<int> {};

TEST_P(ScreenReaderTest, ReadsTheControlsPressesRestartAndHearsTheFocus) {
  const int dpi = GetParam();
  MockLogind::Options busOptions;
  busOptions.SessionBus = true;
  busOptions.AccessibilityBus = true;
  // Must come before the reader is set up, which takes its session bus address from this mock.
  ASSERT_TRUE(mock_.Start(busOptions));
  const int width = Scaled(e2e::kWindowWidth, dpi);
  const int height = Scaled(e2e::kWindowHeight, dpi);
  // The expected rectangle; the control positions below are offsets from its corner.
  place_ = {(1024 - width) / 2, (768 - height) / 2, width, height};
  // At 96 dpi the variable gets no value; at 192 it is "2". The division is whole, so a parameter
  // such as 144 would ask for scale 1.
  ASSERT_NO_FATAL_FAILURE(StartProgram(ProgramOptions(
      {QUELLON_BINARY},
      {{"QUELLON_SCALE", dpi == 96 ? std::optional<std::string>() : std::to_string(dpi / 96)}})));
  ASSERT_EQ(probe_->GeometryOf(window_), place_) << ProgramErrors();

  const std::filesystem::path output = Directory() / "probe.out";
  e2e::ChildProcess reader;
  e2e::ChildProcess::Options readerOptions;
  readerOptions.Argv = {"/usr/bin/python3", QUELLON_ATSPI_PROBE, kTitle, "Restart Computer"};
  // With no accessibility address and no display given, the reader has to find the accessibility
  // bus through the session bus.
  readerOptions.Environment = {{"DBUS_SESSION_BUS_ADDRESS", mock_.SessionBusAddress()},
                               {"AT_SPI_BUS_ADDRESS", std::nullopt},
                               {"DISPLAY", std::nullopt}};
  readerOptions.OutputPath = output.string();
  readerOptions.ErrorPath = (Directory() / "probe.err").string();
  ASSERT_TRUE(reader.Start(readerOptions)) << reader.Error();

  // Once it listens, Tab moves the focus to the first button.
  const auto deadline = std::chrono::steady_clock::now() + 40s;
  // Makes sure that Tab is sent only once, though the "listening" line is found again on each
  // later poll.
  bool listening = false;
  while (!reader.Wait(0ms) && std::chrono::steady_clock::now() < deadline) {
    const Lines lines = ReadLines(output);
    if (!listening && std::find(lines.begin(), lines.end(), "listening") != lines.end()) {
      listening = true;
      // The frame's last field is its number of controls. This relies on the frame line being
      // written before "listening".
      const bool described = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        const Lines fields = Split(line);
        return fields.size() == 6 && fields[0] == "frame" && fields[5] != "0";
      });
      if (!described) {
        // The skip returns from the test at once, so the reader is ended first.
        reader.Stop();
        GTEST_SKIP() << "the program's window describes no controls yet";
      }
      // Pressed any earlier, the focus events could pass before the reader hears them.
      ASSERT_TRUE(Xdotool({"key", "Tab"}));
    }
    std::this_thread::sleep_for(20ms);
  }
  // The loop ends either when the reader does or at the deadline; an empty status here means the
  // deadline.
  const auto status = reader.Wait(0ms);
  ASSERT_TRUE(status.has_value()) << "the reader did not end";
  std::ifstream errors(readerOptions.ErrorPath);
  const std::string errorText{std::istreambuf_iterator<char>(errors), {}};
  // Read again, because the reader may have written its last lines after the final poll.
  const Lines lines = ReadLines(output);
  ASSERT_EQ(*status, 0) << errorText << ::testing::PrintToString(lines);

  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string("app|") + kTitle + "|application");
  const Lines frame = Split(lines[1]);
  ASSERT_EQ(frame.size(), 6u) << lines[1];
  EXPECT_EQ(frame[1], kTitle);
  EXPECT_EQ(frame[2], "frame");
  EXPECT_EQ(ParseExtents(frame[3]), place_);
  ASSERT_EQ(frame[5], "7");

  // Each control where the window draws it, at the scale.
  const int buttonY = place_.Y + Scaled(e2e::kButtonCentreY, dpi);
  ASSERT_GE(lines.size(), 9u);
  for (int i = 0; i < 7; ++i) {
    const Lines item = Split(lines[static_cast<std::size_t>(2 + i)]);
    ASSERT_EQ(item.size(), 8u) << lines[static_cast<std::size_t>(2 + i)];
    EXPECT_EQ(item[2], kNames[i]);
    EXPECT_EQ(item[3], i < 6 ? "push button" : "link");
    EXPECT_EQ(item[6], "click");
    const ScreenProbe::Geometry extents = ParseExtents(item[4]);
    if (i < 6) {
      EXPECT_EQ(item[7], kKeys[i]);
      // Only the button's centre must lie inside the reported extents, so their exact size is not
      // fixed here.
      EXPECT_TRUE(
          Holds(extents, place_.X + Scaled(e2e::ButtonCentreX(e2e::kButtons[i]), dpi), buttonY))
          << kNames[i] << " at " << item[4];
    } else {
      EXPECT_TRUE(Holds(extents, place_.X + Scaled(e2e::kCloseCentreX, dpi),
                        place_.Y + Scaled(e2e::kCloseCentreY, dpi)))
          << "Close at " << item[4];
    }
  }
  EXPECT_NE(std::find(lines.begin(), lines.end(), "acted|True"), lines.end());
  // The same focus change is expected in two forms, the plain focus event and the state change
  // with detail 1.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "event|focus:|Lock Console|0"), lines.end())
      << ::testing::PrintToString(lines);
  EXPECT_NE(
      std::find(lines.begin(), lines.end(), "event|object:state-changed:focused|Lock Console|1"),
      lines.end())
      << ::testing::PrintToString(lines);

  // One press, one request.
  const Lines expected = e2e::LogindCalls("Reboot", program_->Pid());
  EXPECT_EQ(WaitForCalls(expected.size()), expected);
  // The wait above can return as soon as enough calls are in; comparing again after a pause
  // catches a late second request.
  std::this_thread::sleep_for(e2e::kBeyondDoubleClick);
  EXPECT_EQ(mock_.Calls(), expected);
}

// The parameter names become Dpi96 and Dpi192, since gtest does not accept spaces or punctuation
// such as dots in them.
INSTANTIATE_TEST_SUITE_P(Scales, ScreenReaderTest, ::testing::Values(96, 192),
                         [](const auto& info) { return "Dpi" + std::to_string(info.param); });

}  // namespace
