// The X11 backend's windows as a screen reader sees them: a window on a
// private Xvfb with a described content, private session and accessibility
// buses (at-spi2's bus launcher and registry), and pyatspi reading the tree,
// acting and listening from Debian's /usr/bin/python3.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/Accessibility.h"
#include "platform/linux/x11/X11Backend.h"
#include "tests/e2e/ChildProcess.h"
#include "tests/platform/XvfbServer.h"
#include "tests/support/MockLogind.h"
#include "tests/support/SilentBus.h"

namespace {

using platform::AccessibleItem;
using platform::AccessibleRole;
using platform::Event;
using platform::Rect;
using platform::WindowId;
using platform::X11Backend;
using Kind = platform::Event::Kind;
using namespace std::chrono_literals;

constexpr const char* kTitle = "Quellon 2007";
const Rect kWindow{100, 120, 328, 189};

// A window of six buttons and a close link, as the main window describes
// itself; Hibernate is disabled, as where the system cannot hibernate.
class FakeContent : public platform::IAccessibleContent {
 public:
  AccessibleItem Frame() override {
    AccessibleItem frame;
    frame.Name = kTitle;
    frame.Role = AccessibleRole::Frame;
    frame.Bounds = {0, 0, kWindow.Width(), kWindow.Height()};
    return frame;
  }
  int ItemCount() override { return 7; }
  AccessibleItem Item(int index) override {
    static const char* const kNames[] = {"Lock Console", "Logoff User", "Restart Computer",
                                         "Standby",      "Hibernate",   "Power Off",
                                         "Close"};
    static const char* const kKeys[] = {"L", "O", "R", "S", "H", "P", ""};
    AccessibleItem item;
    item.Name = kNames[index];
    item.KeyBinding = kKeys[index];
    item.Role = index == 6 ? AccessibleRole::Link : AccessibleRole::PushButton;
    item.Bounds =
        index == 6 ? Rect{200, 2, 224, 14} : Rect{8 + 36 * index, 24, 40 + 36 * index, 56};
    item.Enabled = index != 4;
    item.Focusable = item.Enabled;
    item.Focused = index == Focused;
    return item;
  }
  int Focused = -1;
};

// Sets a variable (or removes it, with nothing) for the scope.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

std::vector<std::string> ReadLines(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::vector<std::string> lines;
  std::string line;
  // A line without its newline is still being written.
  while (std::getline(file, line)) {
    if (!file.eof()) lines.push_back(line);
  }
  return lines;
}

std::string ExtentsText(const Rect& r) {
  return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Width()) +
         "," + std::to_string(r.Height());
}

class AtSpiTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new testsupport::XvfbServer(); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override { ASSERT_TRUE(server_->Started()) << server_->Error(); }

  void TearDown() override {
    if (backend_) backend_->SetAccessibleContent(window_, nullptr);
    backend_.reset();
  }

  // A shown window with `content_` on it and its first frame presented.
  void OpenWindow() {
    X11Backend::Options options;
    options.DisplayName = server_->Name();
    backend_ = X11Backend::Open(options);
    ASSERT_NE(backend_, nullptr);
    backend_->SetApplicationTitle(kTitle);
    platform::WindowParams params;
    params.Caption = kTitle;
    params.Style = platform::kStylePopup;
    params.X = kWindow.Left;
    params.Y = kWindow.Top;
    params.Width = kWindow.Width();
    params.Height = kWindow.Height();
    window_ = backend_->CreateNativeWindow(params);
    ASSERT_NE(window_, 0u);
    backend_->SetAccessibleContent(window_, &content_);
    backend_->ShowNativeWindow(window_, true);
    pixels_.assign(static_cast<std::size_t>(kWindow.Width() * kWindow.Height()), 0x00D4D0C8);
    backend_->Present(
        window_,
        platform::PixelView{pixels_.data(), kWindow.Width(), kWindow.Height(), kWindow.Width()},
        Rect{0, 0, kWindow.Width(), kWindow.Height()});
  }

  // Runs the backend's loop on a 10 ms timer until `done` holds or `limit`
  // has passed; returns the longest wait for one event. Every other event
  // is kept in events_.
  std::chrono::milliseconds RunLoop(std::chrono::milliseconds limit,
                                    const std::function<bool()>& done) {
    const platform::TimerId timer = backend_->StartTimer(10);
    const auto end = std::chrono::steady_clock::now() + limit;
    std::chrono::milliseconds longest{0};
    while (std::chrono::steady_clock::now() < end && !done()) {
      const auto before = std::chrono::steady_clock::now();
      Event event;
      backend_->WaitEvent(event);
      longest = std::max(longest, std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::steady_clock::now() - before));
      if (event.Type != Kind::Timer) events_.push_back(event);
    }
    backend_->StopTimer(timer);
    return longest;
  }

  // Private session bus with at-spi2's accessibility bus on it.
  void StartAccessibilityBuses() {
    MockLogind::Options options;
    options.SessionBus = true;
    options.AccessibilityBus = true;
    options.WithLogind = false;
    ASSERT_TRUE(buses_.Start(options));
  }
  std::string AccessibilityBusAddress() const {
    return "unix:path=" + buses_.Directory() + "/at-spi/bus";
  }

  // Runs a probe script while the backend's loop answers its questions;
  // `onLines` sees its output so far at every turn. Its output once it has
  // ended with status 0; nothing (with a failure added) otherwise.
  std::optional<std::vector<std::string>> RunProbe(
      std::vector<std::string> argv, std::map<std::string, std::optional<std::string>> environment,
      const std::function<void(const std::vector<std::string>&)>& onLines) {
    const std::filesystem::path output = buses_.Directory() + "/probe.out";
    e2e::ChildProcess probe;
    e2e::ChildProcess::Options options;
    options.Argv = std::move(argv);
    options.Environment = std::move(environment);
    options.OutputPath = output;
    options.ErrorPath = buses_.Directory() + "/probe.err";
    if (!probe.Start(options)) {
      ADD_FAILURE() << probe.Error();
      return std::nullopt;
    }
    std::optional<int> status;
    RunLoop(40s, [&] {
      onLines(ReadLines(output));
      status = probe.Wait(0ms);
      return status.has_value();
    });
    const std::vector<std::string> lines = ReadLines(output);
    std::ifstream errors(options.ErrorPath);
    const std::string errorText{std::istreambuf_iterator<char>(errors), {}};
    if (!status || *status != 0) {
      ADD_FAILURE() << (status ? e2e::ChildProcess::Describe(*status) : "the probe did not end")
                    << "\n"
                    << errorText << ::testing::PrintToString(lines);
      return std::nullopt;
    }
    return lines;
  }

  std::vector<Event> ActionsOf(WindowId window) const {
    std::vector<Event> actions;
    for (const Event& event : events_) {
      if (event.Type == Kind::AccessibleAction && event.Window == window) actions.push_back(event);
    }
    return actions;
  }

  static testsupport::XvfbServer* server_;
  MockLogind buses_;
  std::unique_ptr<X11Backend> backend_;
  WindowId window_ = 0;
  FakeContent content_;
  std::vector<std::uint32_t> pixels_;
  std::vector<Event> events_;
};

testsupport::XvfbServer* AtSpiTest::server_ = nullptr;

// How the program finds the accessibility bus: through the session bus's
// org.a11y.Bus, or named outright by at-spi's own AT_SPI_BUS_ADDRESS.
class ScreenReaderTest : public AtSpiTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ScreenReaderTest, FindsTheWindowsControlsActsOnOneAndHearsTheFocusMove) {
  const bool throughOverride = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartAccessibilityBuses());
  std::optional<std::string> session = buses_.SessionBusAddress();
  std::optional<std::string> override;
  if (throughOverride) {
    // The launcher has its bus up once it owns its name.
    override = AccessibilityBusAddress();
    session.reset();
  }
  ScopedVariable sessionVariable("DBUS_SESSION_BUS_ADDRESS", session);
  ScopedVariable overrideVariable("AT_SPI_BUS_ADDRESS", override);
  OpenWindow();

  // The focus moves once the probe listens.
  bool focusMoved = false;
  const auto output = RunProbe(
      {"/usr/bin/python3", QUELLON_ATSPI_PROBE, kTitle, "Restart Computer"},
      {{"DBUS_SESSION_BUS_ADDRESS", session},
       {"AT_SPI_BUS_ADDRESS", override},
       {"DISPLAY", std::nullopt}},
      [&](const std::vector<std::string>& lines) {
        if (!focusMoved && std::find(lines.begin(), lines.end(), "listening") != lines.end()) {
          content_.Focused = 2;
          backend_->AccessibleFocusChanged(window_, 2);
          focusMoved = true;
        }
      });
  ASSERT_TRUE(output.has_value());
  const std::vector<std::string>& lines = *output;

  std::vector<std::string> expected{
      std::string("app|") + kTitle + "|application",
      std::string("frame|") + kTitle + "|frame|" + ExtentsText(kWindow) +
          "|active,enabled,sensitive,showing,visible|7",
  };
  for (int i = 0; i < content_.ItemCount(); ++i) {
    FakeContent unfocused;
    const AccessibleItem item = unfocused.Item(i);
    const Rect screen{kWindow.Left + item.Bounds.Left, kWindow.Top + item.Bounds.Top,
                      kWindow.Left + item.Bounds.Right, kWindow.Top + item.Bounds.Bottom};
    const std::string states =
        item.Enabled ? "enabled,focusable,sensitive,showing,visible" : "showing,visible";
    expected.push_back("item|" + std::to_string(i) + "|" + item.Name + "|" +
                       (i == 6 ? "link" : "push button") + "|" + ExtentsText(screen) + "|" +
                       states + "|click|" + item.KeyBinding);
  }
  expected.emplace_back("acted|True");
  expected.emplace_back("listening");
  ASSERT_GE(lines.size(), expected.size()) << ::testing::PrintToString(lines);
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]);

  // The focus move is heard: the state change and the focus event, from
  // the item that has it now.
  std::vector<std::string> heard(lines.begin() + static_cast<std::ptrdiff_t>(expected.size()),
                                 lines.end());
  EXPECT_NE(std::find(heard.begin(), heard.end(), "event|focus:|Restart Computer|0"), heard.end())
      << ::testing::PrintToString(heard);
  EXPECT_NE(std::find(heard.begin(), heard.end(),
                      "event|object:state-changed:focused|Restart Computer|1"),
            heard.end())
      << ::testing::PrintToString(heard);

  // One request to act, for the item asked.
  const std::vector<Event> actions = ActionsOf(window_);
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0].X, 2);
}

INSTANTIATE_TEST_SUITE_P(SessionBusAndOverride, ScreenReaderTest, ::testing::Bool(),
                         [](const auto& info) {
                           return info.param ? "ThroughAtSpiBusAddress" : "ThroughSessionBus";
                         });

// A window destroyed while a screen reader knows its objects: they are gone
// from the bus (asking one is an error), and nothing asks the content the
// window had.
TEST_F(AtSpiTest, ADestroyedWindowsObjectsLeaveTheBus) {
  ASSERT_NO_FATAL_FAILURE(StartAccessibilityBuses());
  ScopedVariable sessionVariable("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
  ScopedVariable overrideVariable("AT_SPI_BUS_ADDRESS", AccessibilityBusAddress());
  OpenWindow();

  const std::filesystem::path go = buses_.Directory() + "/go";
  const auto output =
      RunProbe({"/usr/bin/python3", QUELLON_WITHDRAWN_PROBE, kTitle, go.string()},
               {{"AT_SPI_BUS_ADDRESS", AccessibilityBusAddress()}},
               [&](const std::vector<std::string>& lines) {
                 if (window_ != 0 && !lines.empty() && lines[0].starts_with("found|")) {
                   backend_->DestroyNativeWindow(window_);
                   window_ = 0;
                   std::ofstream{go};
                 }
               });
  ASSERT_TRUE(output.has_value());
  const std::vector<std::string>& lines = *output;
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "found|1|/org/a11y/atspi/accessible/1_0",
                       "item|org.freedesktop.DBus.Error.UnknownObject",
                       "root|0",
                   }));
}

// Desktops without an accessibility bus: the window opens and runs as
// ever, with nothing on standard error and no wait held by a bus.
struct NoBusCase {
  const char* Name;
  enum Setting { NoSessionBus, NobodyListens, SilentSessionBus, NoLauncher } Bus;
};

void PrintTo(const NoBusCase& c, std::ostream* out) {
  *out << c.Name;
}

class NoAccessibilityBusTest : public AtSpiTest, public ::testing::WithParamInterface<NoBusCase> {};

TEST_P(NoAccessibilityBusTest, TheWindowRunsAsEver) {
  MockLogind::Options busOptions;
  busOptions.SessionBus = true;
  busOptions.WithLogind = false;
  MockLogind& buses = buses_;
  ASSERT_TRUE(buses.Start(busOptions));
  std::optional<SilentBus> silent;
  std::optional<std::string> session;
  switch (GetParam().Bus) {
    case NoBusCase::NoSessionBus:
      break;
    case NoBusCase::NobodyListens:
      session = "unix:path=" + buses.Directory() + "/nobody";
      break;
    case NoBusCase::SilentSessionBus:
      silent.emplace(buses.Directory() + "/silent");
      ASSERT_TRUE(silent->Listening());
      session = silent->Address();
      break;
    case NoBusCase::NoLauncher:
      session = buses.SessionBusAddress();
      break;
  }
  ScopedVariable sessionVariable("DBUS_SESSION_BUS_ADDRESS", session);
  ScopedVariable overrideVariable("AT_SPI_BUS_ADDRESS", std::nullopt);

  ::testing::internal::CaptureStderr();
  OpenWindow();
  const auto longest = RunLoop(400ms, [] { return false; });
  content_.Focused = 1;
  backend_->AccessibleFocusChanged(window_, 1);
  RunLoop(50ms, [] { return false; });
  backend_->SetAccessibleContent(window_, nullptr);
  backend_.reset();
  const std::string errors = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(errors, "");
  // A wait held by the bus shows as one wait of seconds; the timer fires
  // every 10 ms.
  EXPECT_LT(longest, 1000ms);
  if (silent) {
    EXPECT_TRUE(silent->Called()) << "the session bus was never tried";
  }
}

INSTANTIATE_TEST_SUITE_P(Buses, NoAccessibilityBusTest,
                         ::testing::Values(NoBusCase{"NoSessionBus", NoBusCase::NoSessionBus},
                                           NoBusCase{"NobodyListens", NoBusCase::NobodyListens},
                                           NoBusCase{"SilentSessionBus",
                                                     NoBusCase::SilentSessionBus},
                                           NoBusCase{"NoLauncher", NoBusCase::NoLauncher}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
