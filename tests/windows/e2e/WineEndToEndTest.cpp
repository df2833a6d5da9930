// The Windows program under Wine on a private Xvfb: where its window is and
// what it shows, which system calls each button and each command line makes
// (read from Wine's relay trace), that a power library planted beside it is
// never loaded, and the close button. One Wine prefix and
// one X server serve the whole run; every process started here is ended by
// its id (Wine's through the prefix's wineserver).
//
// Wine answers ExitWindowsEx by ending its own session, never this
// machine's: the program may then be ended by Wine, so the next click starts
// it again.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/e2e/ChildProcess.h"
#include "tests/e2e/MainWindowPicture.h"
#include "tests/e2e/PngPicture.h"
#include "tests/e2e/PreviewPicture.h"
#include "tests/e2e/ScreenProbe.h"
#include "tests/platform/XvfbServer.h"
#include "tests/windows/e2e/RelayTrace.h"
#include "tests/windows/e2e/WinePrefix.h"

#ifndef QUELLON_WINDOWS_EXE
#error "QUELLON_WINDOWS_EXE must name the Windows program under test"
#endif
#ifndef QUELLON_WINDOWS_HELPERS
#error "QUELLON_WINDOWS_HELPERS must name the folder of the Windows helper programs"
#endif
#ifndef QUELLON_SOURCE_DIR
#error "QUELLON_SOURCE_DIR must name the source tree"
#endif

namespace {

using e2e::ChildProcess;
using e2e::ScreenProbe;
using Lines = std::vector<std::string>;
using namespace std::chrono_literals;

const std::string kLayout = std::string(QUELLON_SOURCE_DIR) + "/app/ufrmMain.layout";
constexpr auto kPatience = 30s;
const std::string kResources = std::string(QUELLON_SOURCE_DIR) + "/resources";
const ScreenProbe::Geometry kCentred{398, 349, e2e::kWindowWidth, e2e::kWindowHeight};
const std::filesystem::path kHelpers = QUELLON_WINDOWS_HELPERS;
// What the program draws the title with, the colour aside; and by how many
// levels a channel of its letters may differ from GDI's own drawing of them.
const std::string kTitle = "Quellon 2007";
constexpr int kTitleFontHeight = 11;
constexpr int kTitleTolerance = 8;

// The calls the relay trace lists: the version query that marks the
// program's thread, and every call of the six operations.
const Lines kRelayed = {"GetVersionExA",    "LockWorkStation",       "ExitWindowsEx",
                        "OpenProcessToken", "LookupPrivilegeValueA", "AdjustTokenPrivileges",
                        "GetModuleHandleA", "LoadLibraryA",          "GetProcAddress",
                        "SetSuspendState",  "ShellExecuteA",         "GetCurrentProcess"};

std::string RelayIncludeOfTheSuite() {
  std::string relayed;
  for (const std::string& name : kRelayed) relayed += (relayed.empty() ? "" : ";") + name;
  return relayed;
}

std::string Settings() {
  return e2e::ProgramPrefixSettings(RelayIncludeOfTheSuite());
}

// Expected calls as patterns; a pointer is any hexadecimal number.
const std::string kPointer = "[0-9a-f]+";
Lines PrivilegedExit(const std::string& flags) {
  return {"OpenProcessToken\\(ffffffffffffffff,00000028," + kPointer + "\\)",
          "LookupPrivilegeValueA\\(00000000," + kPointer + " \"SeShutdownPrivilege\"," + kPointer +
              "\\)",
          "AdjustTokenPrivileges\\(" + kPointer + ",00000000," + kPointer + ",00000010," +
              kPointer + "," + kPointer + "\\)",
          "ExitWindowsEx\\(" + flags + ",00000000\\)"};
}
Lines Suspend(const std::string& hibernate, bool firstLookUp) {
  Lines calls;
  if (firstLookUp) {
    calls = {"GetModuleHandleA\\(" + kPointer + " \"POWRPROF.dll\"\\)",
             "LoadLibraryA\\(" + kPointer + " \"POWRPROF.dll\"\\)",
             "GetProcAddress\\(" + kPointer + "," + kPointer + " \"SetSuspendState\"\\)"};
  }
  calls.push_back("SetSuspendState\\(" + hibernate + ",00000000,00000000\\)");
  return calls;
}
const Lines kLock = {"LockWorkStation\\(\\)"};
const Lines kLogoff = {"ExitWindowsEx\\(00000000,00000000\\)"};

// Empty when `calls` match `patterns` one by one; otherwise both lists.
std::string Mismatch(const Lines& calls, const Lines& patterns) {
  bool same = calls.size() == patterns.size();
  for (std::size_t i = 0; same && i < calls.size(); ++i) {
    same = std::regex_match(calls[i], std::regex(patterns[i]));
  }
  if (same) return "";
  std::string text = "calls made:\n";
  for (const std::string& call : calls) text += "  " + call + "\n";
  text += "expected:\n";
  for (const std::string& pattern : patterns) text += "  " + pattern + "\n";
  return text;
}

class WineEndToEndTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    xvfb_ = new testsupport::XvfbServer();
    if (xvfb_->Started()) prefix_ = new e2e::WinePrefix(xvfb_->Name(), Settings());
  }
  static void TearDownTestSuite() {
    delete prefix_;
    prefix_ = nullptr;
    delete xvfb_;
    xvfb_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(xvfb_->Started()) << xvfb_->Error();
    ASSERT_TRUE(prefix_->Ready()) << prefix_->Error();
    ASSERT_TRUE(std::filesystem::exists(QUELLON_WINDOWS_EXE))
        << QUELLON_WINDOWS_EXE << " is not built: run scripts/build-windows.sh";
    probe_ = std::make_unique<ScreenProbe>(xvfb_->Name());
    ASSERT_TRUE(probe_->Connected());
  }

  void TearDown() override {
    if (program_ != nullptr) program_->Stop();
    program_.reset();
  }

  std::string Trace() const { return prefix_->Directory() + "/trace.txt"; }
  Lines Calls() const { return e2e::RelayedCallsInFile(Trace()); }
  // The calls once there are at least `count`, or once the program ended.
  Lines WaitForCalls(std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
      Lines calls = Calls();
      if (calls.size() >= count || !program_->Running() ||
          std::chrono::steady_clock::now() >= deadline) {
        // What a running program adds after the last expected call.
        if (program_->Running()) std::this_thread::sleep_for(300ms);
        return Calls();
      }
      std::this_thread::sleep_for(50ms);
    }
  }

  ChildProcess::Options ProgramOptions(const Lines& arguments) const {
    ChildProcess::Options options;
    options.Argv = {"wine", QUELLON_WINDOWS_EXE};
    options.Argv.insert(options.Argv.end(), arguments.begin(), arguments.end());
    options.Environment = prefix_->Environment(true);
    if (!scaleOverride_.empty()) options.Environment["QUELLON_SCALE"] = scaleOverride_;
    options.ErrorPath = Trace();
    return options;
  }

  // Wine ends a session with wineboot, which goes on ending the session's
  // processes after the program has gone: a program started then may be
  // ended with them before its window appears. The prefix's server, and
  // with it that session, is ended here first.
  void AwaitSessionEnd() { prefix_->EndServer(); }

  // Starts the program without arguments and waits for its window.
  void LaunchWindow(const Lines& arguments = {}) {
    ASSERT_TRUE(PointAt(-origin_.X, -origin_.Y));
    program_ = std::make_unique<ChildProcess>();
    ASSERT_TRUE(program_->Start(ProgramOptions(arguments))) << program_->Error();
    window_ = probe_->WaitForTopLevel(program_->Pid(), kPatience);
    ASSERT_NE(window_, 0u) << "no window appeared";
  }

  // The same, and gives the window the keyboard focus as a window manager
  // would (Wine leaves the X focus of a borderless popup to one), waiting
  // until it has it.
  void LaunchWithFocus() {
    ASSERT_NO_FATAL_FAILURE(LaunchWindow());
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (probe_->FocusedWindow() != window_) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline)
          << "the window has no focus, " << probe_->FocusedWindow() << " has";
      Xdotool({"windowfocus", std::to_string(window_)});
      std::this_thread::sleep_for(50ms);
    }
  }

  bool Xdotool(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "xdotool");
    ChildProcess::Options options;
    options.Argv = std::move(arguments);
    options.Environment = {{"DISPLAY", xvfb_->Name()}};
    const std::optional<int> status = e2e::RunToEnd(options, 10s);
    return status && *status == 0;
  }
  // (x, y) in the window where the test expects it.
  bool PointAt(int x, int y) {
    const int screenX = origin_.X + x;
    const int screenY = origin_.Y + y;
    if (probe_->PointerPosition() == std::make_pair(screenX, screenY)) return true;
    return Xdotool({"mousemove", "--sync", std::to_string(screenX), std::to_string(screenY)});
  }
  bool ClickAt(int x, int y) { return PointAt(x, y) && Xdotool({"click", "1"}); }

  std::string WaitForPicture(const ScreenProbe::Geometry& area,
                             const e2e::ExpectedPicture& expected) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
      std::string differences = e2e::Differences(probe_->Grab(area), expected);
      if (differences.empty() || std::chrono::steady_clock::now() >= deadline) return differences;
      std::this_thread::sleep_for(50ms);
    }
  }

  static testsupport::XvfbServer* xvfb_;
  static e2e::WinePrefix* prefix_;
  std::unique_ptr<ScreenProbe> probe_;
  std::unique_ptr<ChildProcess> program_;
  unsigned long window_ = 0;
  ScreenProbe::Geometry origin_ = kCentred;
  std::string scaleOverride_;  // QUELLON_SCALE for the program, when set
};

// A registry value of the prefix for as long as the object lives, and the
// value before it again afterwards.
class RegistryValue {
 public:
  RegistryValue(e2e::WinePrefix& prefix, std::string key, std::string name, std::string type,
                const std::string& value, std::string restored)
      : prefix_(prefix),
        key_(std::move(key)),
        name_(std::move(name)),
        type_(std::move(type)),
        restored_(std::move(restored)) {
    set_ = Set(value);
  }
  ~RegistryValue() { Set(restored_); }
  RegistryValue(const RegistryValue&) = delete;
  RegistryValue& operator=(const RegistryValue&) = delete;

  // Whether the value is in place; the prefix's Error() tells why not.
  bool IsSet() const { return set_; }

 private:
  bool Set(const std::string& value) {
    // Each program reads it as it starts: no new session is needed.
    return prefix_.Run({"wine", "reg", "add", key_, "/v", name_, "/t", type_, "/d", value, "/f"},
                       "setting " + key_ + "\\" + name_);
  }
  e2e::WinePrefix& prefix_;
  std::string key_;
  std::string name_;
  std::string type_;
  std::string restored_;
  bool set_ = false;
};

// The desktop's scale: this Wine takes the user's LogPixels before the
// machine's (Hardware Profiles\Current\Software\Fonts).
RegistryValue DesktopScale(e2e::WinePrefix& prefix, int dpi) {
  return RegistryValue(prefix, "HKCU\\Control Panel\\Desktop", "LogPixels", "REG_DWORD",
                       std::to_string(dpi), "96");
}

// A length of the window at 96 dpi at another scale, rounded as MulDiv does.
int Scaled(int length, int dpi) {
  return (length * dpi + 48) / 96;
}

// The window at `dpi`, centred on the 1024 × 768 screen.
ScreenProbe::Geometry CentredAt(int dpi) {
  const int width = Scaled(e2e::kWindowWidth, dpi);
  const int height = Scaled(e2e::kWindowHeight, dpi);
  return {(1024 - width) / 2, (768 - height) / 2, width, height};
}

// The title's box at `dpi`, from its left and top to the close button.
bool InTitleBox(int x, int y, int dpi) {
  return x >= Scaled(e2e::kTitleLeft, dpi) && x < Scaled(e2e::kCloseLeft, dpi) &&
         y >= Scaled(e2e::kTitleTop, dpi) && y < Scaled(e2e::kTitleTop + e2e::kTitleHeight, dpi);
}

#ifdef QUELLON_PREVIEW
// The title's box as GDI itself draws the title at `dpi` (the previewer's
// `factor`): the Windows helper draws it in the prefix over the window
// without it (the previewer's picture of the layout with an empty title).
// Only the title's box is checked. An empty picture, with why in `error`,
// when a step failed.
e2e::ExpectedPicture TitleDrawnByGdi(e2e::WinePrefix& prefix, const std::string& factor, int dpi,
                                     std::string* error) {
  const std::filesystem::path directory =
      std::filesystem::path(prefix.Directory()) / ("untitled-" + (factor.empty() ? "1" : factor));
  std::filesystem::create_directories(directory);
  std::stringstream layout;
  layout << std::ifstream(kLayout).rdbuf();
  std::string text = layout.str();
  const std::string caption = "Caption = '" + kTitle + "'";
  const std::size_t at = text.find(caption);
  if (at == std::string::npos) {
    *error = "the layout has no " + caption;
    return {};
  }
  text.replace(at, caption.size(), "Caption = ''");
  const std::string untitled = (directory / "untitled.layout").string();
  std::ofstream(untitled) << text;
  TPixelBuffer background =
      e2e::PreviewPicture(QUELLON_PREVIEW, untitled, factor, directory, kPatience, error);
  const int width = background.Width();
  const int height = background.Height();
  if (width == 0) return {};

  const std::filesystem::path helper = kHelpers / "gdi-text-reference.exe";
  if (!std::filesystem::exists(helper)) {
    *error = helper.string() + " is not built: run scripts/build-windows.sh --all x86_64";
    return {};
  }
  const std::string pixels = (directory / "title.pixels").string();
  const auto bytes = static_cast<std::streamsize>(sizeof(std::uint32_t)) * width * height;
  std::ofstream(pixels, std::ios::binary)
      .write(reinterpret_cast<const char*>(background.Data()), bytes);
  if (!prefix.Run({"wine", helper.string(), "Z:" + pixels, std::to_string(width),
                   std::to_string(height), std::to_string(Scaled(e2e::kTitleLeft, dpi)),
                   std::to_string(Scaled(e2e::kTitleTop, dpi)), "Tahoma",
                   std::to_string(-Scaled(kTitleFontHeight, dpi)), "1", "FFFFFF", kTitle},
                  "drawing the title with GDI")) {
    *error = prefix.Error();
    return {};
  }
  e2e::ExpectedPicture expected;
  expected.Pixels.Resize(width, height);
  std::ifstream drawn(pixels, std::ios::binary);
  if (!drawn.read(reinterpret_cast<char*>(expected.Pixels.Row(0)), bytes)) {
    *error = "cannot read GDI's title back from " + pixels;
    return {};
  }
  expected.Checked.resize(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      expected.Checked[static_cast<std::size_t>(y) * width + x] = InTitleBox(x, y, dpi);
    }
  }
  expected.Tolerance = kTitleTolerance;
  return expected;
}
#endif

testsupport::XvfbServer* WineEndToEndTest::xvfb_ = nullptr;
e2e::WinePrefix* WineEndToEndTest::prefix_ = nullptr;

#ifdef QUELLON_PREVIEW
// Outside the title, whose letters are the system's, the window is the
// Linux previewer's picture of the same layout, to the last pixel; the
// title is as GDI itself draws it over the bar.
TEST_F(WineEndToEndTest, TheCentredWindowShowsThePreviewOfTheLayout) {
  std::string error;
  TPixelBuffer preview =
      e2e::PreviewPicture(QUELLON_PREVIEW, kLayout, "", prefix_->Directory(), kPatience, &error);
  ASSERT_GT(preview.Width(), 0) << error;

  ASSERT_NO_FATAL_FAILURE(LaunchWindow());
  EXPECT_EQ(probe_->GeometryOf(window_), kCentred);
  e2e::ExpectedPicture expected = e2e::MainWindowPicture(kResources, 0);
  expected.Pixels = std::move(preview);
  ASSERT_EQ(expected.Pixels.Width(), e2e::kWindowWidth);
  ASSERT_EQ(expected.Pixels.Height(), e2e::kWindowHeight);
  EXPECT_EQ(WaitForPicture(kCentred, expected), "");

  // The title is there, in white.
  const TPixelBuffer shot = probe_->Grab(kCentred);
  int white = 0;
  for (int y = e2e::kTitleTop; y < e2e::kTitleTop + e2e::kTitleHeight; ++y) {
    for (int x = e2e::kTitleLeft; x < e2e::kCloseLeft; ++x) white += shot.At(x, y) == 0xFFFFFF;
  }
  EXPECT_GT(white, 20) << "the title is not drawn in white";
  const e2e::ExpectedPicture title = TitleDrawnByGdi(*prefix_, "", 96, &error);
  ASSERT_EQ(title.Pixels.Width(), e2e::kWindowWidth) << error;
  EXPECT_EQ(WaitForPicture(kCentred, title), "") << "the title against GDI's own drawing of it";
  if (HasFailure()) {
    e2e::WritePngPicture(
        (std::filesystem::path(::testing::TempDir()) / "quellon-wine.png").string(), shot);
  }
}
#endif

TEST_F(WineEndToEndTest, EachButtonMakesExactlyItsSystemCallsInOrder) {
  struct Button {
    const char* Name;
    int PanelX;  // a column of the button panel
    Lines Calls;
    bool EndsSession;
  };
  const Button buttons[] = {
      {"Lock Console", 4 + 18, kLock, false},
      {"Logoff User", 40 + 18, kLogoff, true},
      {"Restart Computer", 76 + 18, PrivilegedExit("00000002"), true},
      {"Standby", 112 + 18, Suspend("00000000", true), false},
      // Column 183 belongs to Hibernate, which lies on top of Power Off.
      {"Hibernate", 183, Suspend("00000001", true), false},
      {"Power Off", 184, PrivilegedExit("00000008"), true},
  };
  const int y = e2e::PanelToWindowY(e2e::kButtonTop + e2e::kButtonSize / 2);
  for (const Button& button : buttons) {
    SCOPED_TRACE(button.Name);
    ASSERT_NO_FATAL_FAILURE(LaunchWindow());
    EXPECT_EQ(Calls(), Lines{}) << "calls before any click";
    ASSERT_TRUE(ClickAt(e2e::PanelToWindowX(button.PanelX), y));
    EXPECT_EQ(Mismatch(WaitForCalls(button.Calls.size()), button.Calls), "");
    if (button.EndsSession) {
      // Wine ends its session, and the program with it (asked first, then
      // ended by Wine, which also leaves 0): it must not outlive it.
      const std::optional<int> status = program_->Wait(kPatience);
      ASSERT_TRUE(status) << "the program outlived the session";
      EXPECT_EQ(*status, 0) << ChildProcess::Describe(*status);
      AwaitSessionEnd();
    } else {
      EXPECT_TRUE(program_->Running()) << "the window stays after the operation";
    }
    program_->Stop();
  }
}

TEST_F(WineEndToEndTest, ASecondSuspendUsesTheEntryItFoundBefore) {
  ASSERT_NO_FATAL_FAILURE(LaunchWindow());
  const int y = e2e::PanelToWindowY(e2e::kButtonTop + e2e::kButtonSize / 2);
  ASSERT_TRUE(ClickAt(e2e::PanelToWindowX(112 + 18), y));
  Lines expected = Suspend("00000000", true);
  EXPECT_EQ(Mismatch(WaitForCalls(expected.size()), expected), "");
  // Away and back, so that the two clicks make no double click.
  ASSERT_TRUE(PointAt(100, 11));
  std::this_thread::sleep_for(700ms);
  ASSERT_TRUE(ClickAt(e2e::PanelToWindowX(148 + 18), y));
  const Lines hibernate = Suspend("00000001", false);
  expected.insert(expected.end(), hibernate.begin(), hibernate.end());
  EXPECT_EQ(Mismatch(WaitForCalls(expected.size()), expected), "");
}

// A DLL of the power library's name beside the program (as a download may
// land in the program's folder) never runs: the library comes from the
// system's folder. The DLL override makes Wine prefer a DLL in the
// program's folder to its own, as Windows's default search order does; Wine
// keeps its own power library in its system folder.
TEST_F(WineEndToEndTest, APowerLibraryPlantedBesideTheProgramNeverRuns) {
  const std::filesystem::path folder = std::filesystem::path(prefix_->Directory()) / "downloads";
  std::filesystem::create_directories(folder);
  const auto overwrite = std::filesystem::copy_options::overwrite_existing;
  for (const char* helper : {"POWRPROF.dll", "power-library-loader.exe"}) {
    ASSERT_TRUE(std::filesystem::exists(kHelpers / helper))
        << (kHelpers / helper) << " is not built: run scripts/build-windows.sh --all x86_64";
    std::filesystem::copy_file(kHelpers / helper, folder / helper, overwrite);
  }
  std::filesystem::copy_file(QUELLON_WINDOWS_EXE, folder / "Quellon.exe", overwrite);
  // The planted code writes here whenever it runs.
  const std::filesystem::path marker = folder / "planted-code-ran.txt";
  auto planted = [&] {
    std::stringstream said;
    said << std::ifstream(marker).rdbuf();
    std::filesystem::remove(marker);
    return said.str();
  };
  auto run = [&](const std::string& program, const Lines& arguments) {
    ChildProcess::Options options = ProgramOptions(arguments);
    options.Argv[1] = (folder / program).string();
    options.Environment["WINEDLLOVERRIDES"] = "mscoree,mshtml=;powrprof=n,b";
    return e2e::RunToEnd(options, kPatience);
  };

  // The stand-in holds: a program that takes no care gets the planted DLL.
  planted();
  const std::optional<int> loaded = run("power-library-loader.exe", {});
  ASSERT_TRUE(loaded && *loaded == 0) << "the loader could not load the power library";
  ASSERT_NE(planted(), "") << "Wine loaded its own library before the one beside the loader";

  const std::pair<const char*, Lines> switches[] = {{"/STANDBY", Suspend("00000000", true)},
                                                    {"/HIBERNATE", Suspend("00000001", true)}};
  for (const auto& [argument, calls] : switches) {
    SCOPED_TRACE(argument);
    const std::optional<int> status = run("Quellon.exe", {argument});
    ASSERT_TRUE(status) << "the program did not end by itself";
    EXPECT_EQ(*status, 0) << ChildProcess::Describe(*status);
    EXPECT_EQ(planted(), "") << "the planted DLL's code ran";
    // The system's own SetSuspendState is what the trace lists.
    EXPECT_EQ(Mismatch(Calls(), calls), "");
  }
}

// Standby is held when a dialog's WM_CANCELMODE takes the capture away;
// the release comes outside the window. Standby requests nothing, and the
// first click on Lock locks.
TEST_F(WineEndToEndTest, APressWhoseCaptureIsTakenAwayLeavesTheNextClickWhole) {
  const std::filesystem::path helper = kHelpers / "cancel-mode.exe";
  ASSERT_TRUE(std::filesystem::exists(helper))
      << helper << " is not built: run scripts/build-windows.sh --all x86_64";
  ASSERT_NO_FATAL_FAILURE(LaunchWindow());
  const int y = e2e::PanelToWindowY(e2e::kButtonTop + e2e::kButtonSize / 2);
  ASSERT_TRUE(PointAt(e2e::PanelToWindowX(112 + 18), y));
  ASSERT_TRUE(Xdotool({"mousedown", "1"}));
  // The press reaches the program before its modes are cancelled.
  std::this_thread::sleep_for(500ms);
  ChildProcess::Options cancel;
  cancel.Argv = {"wine", helper.string(), "Quellon 2007"};
  cancel.Environment = prefix_->Environment(false);
  std::string error;
  const std::optional<int> status = e2e::RunToEnd(cancel, kPatience, &error);
  ASSERT_TRUE(status && *status == 0) << "no window to cancel the modes of " << error;
  ASSERT_TRUE(PointAt(-40, y));
  ASSERT_TRUE(Xdotool({"mouseup", "1"}));
  std::this_thread::sleep_for(700ms);  // no double click

  ASSERT_TRUE(ClickAt(e2e::PanelToWindowX(4 + 18), y));
  EXPECT_EQ(Mismatch(WaitForCalls(kLock.size()), kLock), "");
}

// --- Keys ---

// Each letter, then Tab three times and Enter, make exactly the calls of
// their buttons; the keys that end the session start the program anew.
TEST_F(WineEndToEndTest, EachKeyMakesExactlyItsButtonsSystemCalls) {
  struct Case {
    std::vector<std::string> Keys;
    Lines Calls;
    bool EndsSession;
  };
  const Case cases[] = {
      {{"l"}, kLock, false},
      {{"shift+s"}, Suspend("00000000", true), false},
      {{"h"}, Suspend("00000001", true), false},
      {{"o"}, kLogoff, true},
      {{"r"}, PrivilegedExit("00000002"), true},
      {{"p"}, PrivilegedExit("00000008"), true},
      {{"Tab", "Tab", "Tab", "Return"}, PrivilegedExit("00000002"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Keys.back());
    ASSERT_NO_FATAL_FAILURE(LaunchWithFocus());
    for (const std::string& key : c.Keys) ASSERT_TRUE(Xdotool({"key", key}));
    EXPECT_EQ(Mismatch(WaitForCalls(c.Calls.size()), c.Calls), "");
    if (c.EndsSession) {
      const std::optional<int> status = program_->Wait(kPatience);
      ASSERT_TRUE(status) << "the program outlived the session";
      AwaitSessionEnd();
    } else {
      EXPECT_TRUE(program_->Running()) << "the window stays after the operation";
    }
    program_->Stop();
  }
}

// Space held on the focused first button, the key repeating, locks once;
// so does L held. Esc, and Alt+F4, end the program with 0 and no call.
TEST_F(WineEndToEndTest, AHeldSpaceLocksOnceAndEscOrAltF4Ends) {
  ASSERT_NO_FATAL_FAILURE(LaunchWithFocus());
  ASSERT_TRUE(Xdotool({"key", "Tab"}));
  ASSERT_TRUE(Xdotool({"keydown", "space"}));
  std::this_thread::sleep_for(1500ms);
  ASSERT_TRUE(Xdotool({"keyup", "space"}));
  // WaitForCalls looks on a while for calls after the last one expected.
  EXPECT_EQ(Mismatch(WaitForCalls(kLock.size()), kLock), "");
  // The letter held, repeating: one lock more.
  ASSERT_TRUE(Xdotool({"keydown", "l"}));
  std::this_thread::sleep_for(1500ms);
  ASSERT_TRUE(Xdotool({"keyup", "l"}));
  Lines twice = kLock;
  twice.insert(twice.end(), kLock.begin(), kLock.end());
  EXPECT_EQ(Mismatch(WaitForCalls(twice.size()), twice), "");
  ASSERT_TRUE(Xdotool({"key", "Escape"}));
  std::optional<int> status = program_->Wait(kPatience);
  ASSERT_TRUE(status) << "Esc did not end the program";
  EXPECT_EQ(*status, 0) << ChildProcess::Describe(*status);

  ASSERT_NO_FATAL_FAILURE(LaunchWithFocus());
  ASSERT_TRUE(Xdotool({"key", "alt+F4"}));
  status = program_->Wait(kPatience);
  ASSERT_TRUE(status) << "Alt+F4 did not end the program";
  EXPECT_EQ(*status, 0) << ChildProcess::Describe(*status);
  EXPECT_EQ(Calls(), Lines{});
}

TEST_F(WineEndToEndTest, CommandLineSwitchesMakeTheirCallsInArgumentOrder) {
  struct Case {
    Lines Arguments;
    std::vector<Lines> Operations;
  };
  const Case cases[] = {
      {{"/LOCK"}, {kLock}},
      {{"/lock"}, {kLock}},
      {{"/Lock"}, {kLock}},
      {{"/SHUTDOWN"}, {PrivilegedExit("00000008")}},
      {{"/LOCK", "/STANDBY"}, {kLock, Suspend("00000000", true)}},
      {{"/STANDBY", "/LOCK"}, {Suspend("00000000", true), kLock}},
      {{"/HIBERNATE", "/STANDBY"}, {Suspend("00000001", true), Suspend("00000000", false)}},
      {{"/LOCK", "/LOCK"}, {kLock, kLock}},
      {{"/LOCK", "abc"}, {kLock}},
      {{"/LOGOFF", "/RESTART"}, {kLogoff, PrivilegedExit("00000002")}},
      {{"abc"}, {}},
      // "/LO CK" reaches the program quoted: one argument, no switch.
      {{"LOCK", "-LOCK", "/LOCK:", "/LOCKS", "/LO CK", "/"}, {}},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& argument : c.Arguments) line += " " + argument;
    SCOPED_TRACE("Quellon.exe" + line);
    Lines expected;
    bool endsSession = false;
    for (const Lines& operation : c.Operations) {
      expected.insert(expected.end(), operation.begin(), operation.end());
      endsSession |= operation.back().rfind("ExitWindowsEx", 0) == 0;
    }
    ChildProcess child;
    ASSERT_TRUE(child.Start(ProgramOptions(c.Arguments))) << child.Error();
    const std::optional<int> status = child.Wait(kPatience);
    ASSERT_TRUE(status) << "the program did not end by itself";
    // Wine may end the program with its session once ExitWindowsEx is in.
    if (!endsSession) {
      EXPECT_EQ(*status, 0) << ChildProcess::Describe(*status);
    }
    EXPECT_EQ(Mismatch(Calls(), expected), "");
  }
}

TEST_F(WineEndToEndTest, AnEmptyQuotedArgumentIsNoArgument) {
  // Wine writes the empty argument as "" on the command line, which the
  // Windows rule skips: the program shows its window and stays.
  ASSERT_NO_FATAL_FAILURE(LaunchWindow({""}));
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(program_->Running());
  EXPECT_EQ(Calls(), Lines{});
}

// A screen reader in another process reads the window through Active
// Accessibility (the accessible-client helper): the frame and its seven
// children with their names, roles and places on the screen; pressing Lock
// Console through the object locks once, as a click does.
TEST_F(WineEndToEndTest, AScreenReaderReadsTheButtonsAndPressesLockConsole) {
  const std::filesystem::path helper = kHelpers / "accessible-client.exe";
  ASSERT_TRUE(std::filesystem::exists(helper))
      << helper << " is not built: run scripts/build-windows.sh --all x86_64";
  ASSERT_NO_FATAL_FAILURE(LaunchWindow());
  // The helper's lines, split at the tabs; its status in `status`.
  auto read = [&](const Lines& arguments, std::optional<int>& status) {
    ChildProcess::Options options;
    options.Argv = {"wine", helper.string(), kTitle};
    options.Argv.insert(options.Argv.end(), arguments.begin(), arguments.end());
    options.Environment = prefix_->Environment(false);
    options.OutputPath = prefix_->Directory() + "/accessible-client.txt";
    std::string error;
    status = e2e::RunToEnd(options, kPatience, &error);
    std::vector<Lines> rows;
    std::ifstream printed(options.OutputPath);
    for (std::string line; std::getline(printed, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      Lines fields;
      std::stringstream split(line);
      for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
      rows.push_back(fields);
    }
    return rows;
  };
  std::optional<int> status;
  const std::vector<Lines> rows = read({}, status);
  ASSERT_TRUE(status && *status == 0) << "the helper could not read the window";
  ASSERT_FALSE(rows.empty());
  if (rows.size() == 1) GTEST_SKIP() << "the window describes no controls to assistive technology";

  // kind, id, name, role, left, top, width, height; ROLE_SYSTEM_CLIENT,
  // ROLE_SYSTEM_PUSHBUTTON and ROLE_SYSTEM_LINK.
  auto place = [](int left, int top, int size) {
    return Lines{std::to_string(kCentred.X + left), std::to_string(kCentred.Y + top),
                 std::to_string(size), std::to_string(size)};
  };
  std::vector<Lines> expected = {{"client", "0", kTitle, "10", std::to_string(kCentred.X),
                                  std::to_string(kCentred.Y), std::to_string(e2e::kWindowWidth),
                                  std::to_string(e2e::kWindowHeight)}};
  const char* const names[] = {"Lock Console", "Logoff User", "Restart Computer",
                               "Standby",      "Hibernate",   "Power Off"};
  for (std::size_t i = 0; i < std::size(names); ++i) {
    Lines row = {"child", std::to_string(i + 1), names[i], "43"};
    const Lines at = place(e2e::PanelToWindowX(e2e::kButtons[i].Left),
                           e2e::PanelToWindowY(e2e::kButtonTop), e2e::kButtonSize);
    row.insert(row.end(), at.begin(), at.end());
    expected.push_back(row);
  }
  Lines close = {"child", "7", "Close", "30"};
  const Lines at = place(e2e::kCloseLeft, e2e::kCloseTop, e2e::kCloseSize);
  close.insert(close.end(), at.begin(), at.end());
  expected.push_back(close);
  std::vector<Lines> described = rows;
  for (Lines& row : described) row.resize(std::min<std::size_t>(row.size(), 8));
  EXPECT_EQ(described, expected);
  for (std::size_t i = 1; i < rows.size(); ++i) {
    ASSERT_EQ(rows[i].size(), 11u);
    EXPECT_EQ(rows[i][10], "Press") << rows[i][2] << "'s default action";
  }
  // The first question looks up the accessibility functions, from the
  // system's own libraries, and makes no other call.
  Lines lookUps;
  for (const char* function : {"CoInitializeEx", "CoDisconnectObject", "SysAllocStringLen",
                               "LresultFromObject", "CreateStdAccessibleObject"}) {
    lookUps.push_back(std::string(R"(GetProcAddress\([0-9a-f]+,[0-9a-f]+ ")") + function +
                      R"("\))");
  }
  EXPECT_EQ(Mismatch(Calls(), lookUps), "") << "reading the window made other system calls";

  const std::vector<Lines> pressed = read({"Lock Console"}, status);
  ASSERT_TRUE(status && *status == 0) << "the helper could not press Lock Console";
  ASSERT_FALSE(pressed.empty());
  EXPECT_EQ(pressed.back(), (Lines{"pressed", "1"}));
  Lines lookUpsThenLock = lookUps;
  lookUpsThenLock.insert(lookUpsThenLock.end(), kLock.begin(), kLock.end());
  EXPECT_EQ(Mismatch(WaitForCalls(lookUpsThenLock.size()), lookUpsThenLock), "");
  EXPECT_TRUE(program_->Running()) << "the window stays after the operation";
}

TEST_F(WineEndToEndTest, TheCloseButtonLightsUpAndEndsTheProgram) {
  ASSERT_NO_FATAL_FAILURE(LaunchWindow());
  const ScreenProbe::Geometry close{kCentred.X + e2e::kCloseLeft, kCentred.Y + e2e::kCloseTop,
                                    e2e::kCloseSize, e2e::kCloseSize};
  const int x = e2e::kCloseLeft + e2e::kCloseSize / 2;
  const int y = e2e::kCloseTop + e2e::kCloseSize / 2;
  EXPECT_EQ(WaitForPicture(close, e2e::ClosePicture(kResources, 0)), "") << "at rest";
  ASSERT_TRUE(PointAt(x, y));
  EXPECT_EQ(WaitForPicture(close, e2e::ClosePicture(kResources, 1)), "") << "under the pointer";
  ASSERT_TRUE(Xdotool({"click", "1"}));
  const std::optional<int> status = program_->Wait(kPatience);
  ASSERT_TRUE(status) << "the program did not end after its close button was clicked";
  EXPECT_EQ(*status, 0) << ChildProcess::Describe(*status);
  EXPECT_EQ(Calls(), Lines{}) << "the close button made system calls";
}

// --- Desktop scales ---

struct ScaleCase {
  int DesktopDpi;        // the prefix's LogPixels
  const char* Override;  // QUELLON_SCALE, or ""
  int Dpi;               // what the window is drawn at
  const char* Factor;    // the same for the previewer
};
const ScaleCase kScales[] = {{144, "", 144, "1.5"}, {192, "", 192, "2"}, {96, "1.5", 144, "1.5"}};

#ifdef QUELLON_PREVIEW
// The previewer's picture at `factor`, with the title's box left unchecked:
// its letters are the system's (TitleDrawnByGdi checks them).
e2e::ExpectedPicture PreviewAt(const std::string& factor, int dpi, const std::string& directory) {
  e2e::ExpectedPicture expected = e2e::Exactly(
      e2e::PreviewPicture(QUELLON_PREVIEW, kLayout, factor, directory, kPatience, nullptr));
  const int width = expected.Pixels.Width();
  for (int y = 0; y < expected.Pixels.Height(); ++y) {
    for (int x = 0; x < width; ++x) {
      if (InTitleBox(x, y, dpi)) expected.Checked[static_cast<std::size_t>(y) * width + x] = false;
    }
  }
  return expected;
}
#endif

std::string Describe(const ScaleCase& c) {
  return std::to_string(c.DesktopDpi) + " dpi" +
         (*c.Override != '\0' ? std::string(", QUELLON_SCALE=") + c.Override : "");
}

// With QUELLON_SCALE_SHOTS naming a folder, each screenshot is also saved
// there as wine-<dpi>[-QUELLON_SCALE-<factor>].png, for a person to look at.
TEST_F(WineEndToEndTest, AtEachScaleTheWindowIsScaledCentredShowsThePreviewAndCloses) {
  for (const ScaleCase& c : kScales) {
    SCOPED_TRACE(Describe(c));
    const RegistryValue scale = DesktopScale(*prefix_, c.DesktopDpi);
    ASSERT_TRUE(scale.IsSet()) << prefix_->Error();
    scaleOverride_ = c.Override;
    origin_ = CentredAt(c.Dpi);
    ASSERT_NO_FATAL_FAILURE(LaunchWindow());
    EXPECT_EQ(probe_->GeometryOf(window_), origin_);

#ifdef QUELLON_PREVIEW
    const e2e::ExpectedPicture expected = PreviewAt(c.Factor, c.Dpi, prefix_->Directory());
    ASSERT_EQ(expected.Pixels.Width(), origin_.Width) << "quellon-preview --scale " << c.Factor;
    ASSERT_EQ(expected.Pixels.Height(), origin_.Height);
    EXPECT_EQ(WaitForPicture(origin_, expected), "");
    std::string error;
    const e2e::ExpectedPicture title = TitleDrawnByGdi(*prefix_, c.Factor, c.Dpi, &error);
    ASSERT_EQ(title.Pixels.Width(), origin_.Width) << error;
    EXPECT_EQ(WaitForPicture(origin_, title), "") << "the title against GDI's own drawing of it";
#endif
    if (const char* shots = std::getenv("QUELLON_SCALE_SHOTS"); shots != nullptr) {
      std::filesystem::create_directories(shots);
      e2e::WritePngPicture(
          std::string(shots) + "/wine-" + std::to_string(c.DesktopDpi) +
              (*c.Override != '\0' ? std::string("-QUELLON_SCALE-") + c.Override : "") + ".png",
          probe_->Grab(origin_));
    }

    const int x = Scaled(e2e::kCloseLeft + e2e::kCloseSize / 2, c.Dpi);
    const int y = Scaled(e2e::kCloseTop + e2e::kCloseSize / 2, c.Dpi);
    ASSERT_TRUE(ClickAt(x, y));
    const std::optional<int> status = program_->Wait(kPatience);
    ASSERT_TRUE(status) << "the program did not end after its close button was clicked";
    EXPECT_EQ(*status, 0) << ChildProcess::Describe(*status);
    EXPECT_EQ(Calls(), Lines{}) << "the close button made system calls";
  }
}

TEST_F(WineEndToEndTest, AtEachScaleEachButtonMakesItsCallsWhereItIsDrawn) {
  // In the order of e2e::kButtons.
  const Lines calls[] = {kLock,
                         kLogoff,
                         PrivilegedExit("00000002"),
                         Suspend("00000000", true),
                         Suspend("00000001", true),
                         PrivilegedExit("00000008")};
  for (const ScaleCase& c : kScales) {
    if (*c.Override != '\0') continue;  // the override scales as the desktop does
    SCOPED_TRACE(Describe(c));
    const RegistryValue scale = DesktopScale(*prefix_, c.DesktopDpi);
    ASSERT_TRUE(scale.IsSet()) << prefix_->Error();
    origin_ = CentredAt(c.Dpi);
    // The middle of each button: its edges move by a pixel with rounding.
    const int y = Scaled(e2e::PanelToWindowY(e2e::kButtonTop + e2e::kButtonSize / 2), c.Dpi);
    for (std::size_t i = 0; i < std::size(calls); ++i) {
      const e2e::ButtonPlace& button = e2e::kButtons[i];
      SCOPED_TRACE(button.Name);
      ASSERT_NO_FATAL_FAILURE(LaunchWindow());
      const int x = Scaled(e2e::PanelToWindowX(button.Left + e2e::kButtonSize / 2), c.Dpi);
      ASSERT_TRUE(ClickAt(x, y));
      EXPECT_EQ(Mismatch(WaitForCalls(calls[i].size()), calls[i]), "");
      if (calls[i].back().rfind("ExitWindowsEx", 0) == 0) {
        ASSERT_TRUE(program_->Wait(kPatience)) << "the program outlived the session";
        AwaitSessionEnd();
      } else {
        EXPECT_TRUE(program_->Running()) << "the window stays after the operation";
      }
      program_->Stop();
    }
  }
}

TEST_F(WineEndToEndTest, TheScaleIsAskedOfThePrimaryMonitorWithFunctionsLookedUpAtRunTime) {
  // Only the scale's calls, and the version query that marks the program's
  // thread.
  const RegistryValue relayed(*prefix_, "HKCU\\Software\\Wine\\Debug", "RelayInclude", "REG_SZ",
                              "GetVersionExA;LoadLibraryExW;GetDpiForMonitor;GetDpiForSystem;"
                              "GetDeviceCaps;GetSystemMetricsForDpi",
                              RelayIncludeOfTheSuite());
  ASSERT_TRUE(relayed.IsSet()) << prefix_->Error();
  const RegistryValue scale = DesktopScale(*prefix_, 144);
  ASSERT_TRUE(scale.IsSet()) << prefix_->Error();
  origin_ = CentredAt(144);
  ASSERT_NO_FATAL_FAILURE(LaunchWindow());
  program_->Stop();
  const Lines calls = e2e::RelayedCallsFromStart(e2e::TraceText(Trace()));
  // From the system's own folder; the primary monitor's effective scale
  // answers, so no older function is asked.
  const Lines first = {
      "LoadLibraryExW\\(" + kPointer + " L\"shcore.dll\",0+,0*800\\)",
      "GetDpiForMonitor\\(" + kPointer + ",0+," + kPointer + "," + kPointer + "\\)",
  };
  ASSERT_GE(calls.size(), first.size());
  EXPECT_EQ(Mismatch(Lines(calls.begin(), calls.begin() + 2), first), "");
  // Then only metrics at 144 dpi: the sizes of the class icons (SM_CXICON,
  // SM_CYICON, SM_CXSMICON, SM_CYSMICON) for each class registered.
  std::set<std::string> metrics;
  for (std::size_t i = first.size(); i < calls.size(); ++i) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(calls[i], match,
                                 std::regex("GetSystemMetricsForDpi\\(0*([0-9a-f]+),0*90\\)")))
        << calls[i];
    metrics.insert(match[1]);
  }
  EXPECT_EQ(metrics, (std::set<std::string>{"b", "c", "31", "32"}));
}

}  // namespace
