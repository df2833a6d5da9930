// The process entry point: picks the platform and runs the program.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/Quellon.h"
#include "app/QuellonVersion.h"
#include "platform/NativePlatform.h"

int main(int argc, char** argv) {
  // Asked alone, the release version; a package manager or a user compares it.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("quellon %s\n", QUELLON_VERSION_TEXT);
    return 0;
  }
  std::vector<std::string> args(argv, argv + argc);
  // Switches ask for a request right away: the system may get ready for it
  // while the rest starts.
  const auto requests =
      argc > 1 ? platform::SystemRequests::Expected : platform::SystemRequests::OnDemand;
  std::unique_ptr<platform::NativePlatform> native = platform::CreateNativePlatform(true, requests);
  // With switches the requests are made even without a display; without
  // them there would be nothing to show.
  if (!native->HasDisplay() && argc <= 1) {
    const char* display = std::getenv("DISPLAY");
    std::fprintf(stderr, "quellon: no display could be opened (DISPLAY is %s%s%s)\n",
                 display != nullptr ? "\"" : "", display != nullptr ? display : "not set",
                 display != nullptr ? "\"" : "");
    return 1;
  }
  return RunQuellon({native->Backend(), native->System(), native->Text()}, std::move(args));
}
