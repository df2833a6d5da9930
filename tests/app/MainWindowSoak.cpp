#include "tests/app/MainWindowSoak.h"

#include <unistd.h>

#include <fstream>

#include "app/Quellon.h"
#include "app/ufrmMain.h"
#include "framework/Application.h"
#include "framework/WinControl.h"

namespace soak {

namespace {

using platform::MouseButton;

// Form coordinates: the panel starts at row 23 with a one-pixel frame.
constexpr int kPanelX = 1;
constexpr int kButtonMidY = 24 + 4 + 18;

struct Place {
  int X;
  int Y;
  const char* Request;  // what a left click there asks for; null: nothing
};

// Each control, and the places between them. Column 183 is where two
// buttons overlap; the one on top takes it.
const Place kPlaces[] = {
    {60, 10, nullptr},  // caption bar
    {20, 12, nullptr},  // title
    {kPanelX + 4 + 18, kButtonMidY, "LockWorkStation()"},
    {kPanelX + 40 + 18, kButtonMidY, "ExitWindowsEx(0, 0)"},
    {kPanelX + 76 + 18, kButtonMidY, "ExitWindowsEx(2, 0)"},
    {kPanelX + 112 + 18, kButtonMidY, "SetSuspendState(SetSuspendState, false, false, false)"},
    {kPanelX + 148 + 18, kButtonMidY, "SetSuspendState(SetSuspendState, true, false, false)"},
    {kPanelX + 183, kButtonMidY, "SetSuspendState(SetSuspendState, true, false, false)"},
    {kPanelX + 184, kButtonMidY, "ExitWindowsEx(8, 0)"},
    {kPanelX + 183 + 18, kButtonMidY, "ExitWindowsEx(8, 0)"},
    {kPanelX + 2, kButtonMidY, nullptr},  // the panel's edge, left of the buttons
    {kPanelX + 22, 24 + 1, nullptr},      // above a button
    {kPanelX + 224, 24 + 44, nullptr},    // the panel's corner
};
constexpr int kCloseX = 214;
constexpr int kCloseY = 12;

std::vector<std::string> Requests(platform::RecordingSystem& system) {
  std::vector<std::string> requests;
  for (const auto& call : system.Calls()) {
    if (call.Name == "LockWorkStation" || call.Name == "ExitWindowsEx" ||
        call.Name == "SetSuspendState" || call.Name == "ShellExecuteA") {
      requests.push_back(call.Text());
    }
  }
  return requests;
}

std::size_t ControlsBelow(const TWinControl& parent) {
  std::size_t count = 0;
  for (TControl* child : parent.Controls()) {
    ++count;
    if (child->Is<TWinControl>()) count += ControlsBelow(*static_cast<TWinControl*>(child));
  }
  return count;
}

}  // namespace

int RunMainWindowSoak(HeadlessPlatform& platform, std::size_t events,
                      const std::function<void(const RoundEnd&)>& afterRound) {
  platform::HeadlessBackend& backend = platform.Backend();
  platform::RecordingSystem& system = platform.System();
  ForgetSuspendEntryForTesting();
  std::size_t sent = 0;
  std::vector<std::string> clicked;
  int round = 0;
  int phase = 0;  // of the round: each runs once the events before it are handled
  bool closed = false;
  backend.OnIdle = [&]() -> bool {
    const platform::WindowId window = frmMain->WindowHandle();
    switch (phase) {
      case 0: {
        if (sent >= events) {
          if (closed) return false;
          closed = true;
          backend.RequestClose(window);
          return true;
        }
        // Over each place in turn a move in and a left click (every third
        // round a right click; every fifth a press carried off before its
        // release); the close button pressed and released away from it.
        const bool right = round % 3 == 1;
        const bool carried = round % 5 == 4;
        const MouseButton button = right ? MouseButton::Right : MouseButton::Left;
        for (const Place& place : kPlaces) {
          backend.MoveMouse(window, place.X - 1, place.Y);
          backend.MoveMouse(window, place.X, place.Y);
          sent += 2;
          if (carried) {
            backend.PressButton(window, place.X, place.Y);
            backend.MoveMouse(window, place.X, place.Y + 40);
            backend.ReleaseButton(window, place.X, place.Y + 40);
            sent += 3;
          } else {
            backend.PressButton(window, place.X, place.Y, button);
            backend.ReleaseButton(window, place.X, place.Y, button);
            sent += 2;
            if (!right && place.Request != nullptr) clicked.push_back(place.Request);
          }
        }
        backend.MoveMouse(window, kCloseX, kCloseY);
        backend.PressButton(window, kCloseX, kCloseY);
        backend.MoveMouse(window, 100, kCloseY);
        backend.ReleaseButton(window, 100, kCloseY);
        // Then to rest over a button.
        backend.MoveMouse(window, kPanelX + 76 + 18, kButtonMidY);
        sent += 5;
        break;
      }
      case 1:
        // Every other round past the hint's pause, so that it shows.
        backend.AdvanceTime(round % 2 == 0 ? 900 : 50);
        break;
      case 2:
        backend.MoveMouse(window, 100, 12);
        backend.LeaveWindow(window);
        // No click of the next round makes a double click with this one's.
        backend.AdvanceTime(600);
        sent += 1;
        break;
      default: {
        RoundEnd end;
        end.EventsSent = sent;
        end.Clicked = std::move(clicked);
        end.Recorded = Requests(system);
        system.ClearCalls();
        end.FormComponents = frmMain->Components().size();
        end.ApplicationComponents = Application->Components().size();
        end.Controls = ControlsBelow(*frmMain);
        for (const auto& entry : backend.Windows()) end.LiveWindows += !entry.second.Destroyed;
        end.PendingEvents = backend.PendingEvents();
        clicked.clear();
        afterRound(end);
        ++round;
        phase = 0;
        return true;
      }
    }
    ++phase;
    return true;
  };
  return RunQuellon(platform.Services(), {"quellon"});
}

std::size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t size = 0;
  std::size_t resident = 0;
  if (!(statm >> size >> resident)) return 0;
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace soak
