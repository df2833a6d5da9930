#include "app/Quellon.h"

#include "app/ufrmMain.h"
#include "components/OrvThemes.h"
#include "framework/Application.h"
#include "framework/Screen.h"
#include "framework/SysUtils.h"

namespace {

// The framework's units: the run-time library reads the system's version
// numbers, the controls unit creates the application and screen objects.
void FrameworkStartup(const PlatformServices& services, std::vector<std::string> args) {
  InitVersionInfo(*services.System);
  SetCommandLineArgs(std::move(args));
  Application = new TApplication(nullptr);
  Screen = new TScreen(nullptr);
}

void FrameworkShutdown() {
  delete Application;
  Application = nullptr;
  frmMain = nullptr;
  delete Screen;
  Screen = nullptr;
}

}  // namespace

int RunQuellon(const PlatformServices& services, std::vector<std::string> args) {
  ScopedPlatform platform(services);
  FrameworkStartup(services, std::move(args));
  // The program's units, in their order; only the themes unit does work.
  OrvThemesInitialize();
  RegisterMainWindowClasses();

  Application->Initialize();
  Application->SetTitle("Quellon 2007");
  Application->CreateForm(frmMain);
  Application->Run();

  OrvThemesFinalize();
  FrameworkShutdown();
  return 0;
}
