#include "framework/FrameworkScope.h"

#include <utility>

#include "framework/Application.h"
#include "framework/Screen.h"
#include "framework/SysUtils.h"

TFrameworkScope::TFrameworkScope(const PlatformServices& services, std::vector<std::string> args)
    : platform_(services) {
  InitVersionInfo(*services.System);
  SetCommandLineArgs(std::move(args));
  Application = new TApplication(nullptr);
  Screen = new TScreen(nullptr);
}

// The services go last, as the members' own end: the forms the application
// takes down still give their windows back to the backend.
TFrameworkScope::~TFrameworkScope() {
  delete Application;
  Application = nullptr;
  delete Screen;
  Screen = nullptr;
}
