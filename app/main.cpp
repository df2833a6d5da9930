// The process entry point: picks the platform and runs the program.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/Quellon.h"
#include "platform/NativePlatform.h"
#include "platform/StartupMarks.h"

int main(int argc, char** argv) {
  platform::StartStartupMarks();
  std::vector<std::string> args(argv, argv + argc);
  // Switches ask for a request right away: the system may get ready for it
  // while the rest starts.
  const auto requests =
      argc > 1 ? platform::SystemRequests::Expected : platform::SystemRequests::OnDemand;
  std::unique_ptr<platform::NativePlatform> native = platform::CreateNativePlatform(true, requests);
  platform::StartupMark("platform_up");
  // The display may still be connecting while the main window's form is
  // read and built: whether there is one is asked once the window is made.
  // With switches the requests are made even without a display; without
  // them there would be nothing to show.
  auto displayOrSwitches = [&native, argc] {
    if (argc > 1 || native->HasDisplay()) return true;
    auto quoted = [](const char* name) {
      const char* value = std::getenv(name);
      return value != nullptr ? "\"" + std::string(value) + "\"" : std::string("not set");
    };
    // WAYLAND_DISPLAY only where a Wayland session named one.
    std::string wayland = std::getenv("WAYLAND_DISPLAY") != nullptr
                              ? "WAYLAND_DISPLAY is " + quoted("WAYLAND_DISPLAY") + ", "
                              : "";
    std::fprintf(stderr, "quellon: no display could be opened (%sDISPLAY is %s)\n", wayland.c_str(),
                 quoted("DISPLAY").c_str());
    return false;
  };
  const int code = RunQuellon({native->Backend(), native->System(), native->Text()},
                              std::move(args), displayOrSwitches);
  platform::StartupMark("units_down");
  native.reset();
  platform::StartupMark("platform_down");
  return code;
}
