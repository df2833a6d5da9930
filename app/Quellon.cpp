/*
 * Starts the framework, registers what the main window needs, creates that window, runs the event
 * loop and shuts the themes down before each return. The order matters: the framework scope comes
 * first and outlives the rest.
 */
#include "app/Quellon.h"

#include <cstdio>

#include "app/ufrmMain.h"
#include "components/OrvThemes.h"
#include "framework/Application.h"
#include "framework/Form.h"
#include "framework/FrameworkScope.h"
#include "platform/StartupMarks.h"

int RunQuellon(const PlatformServices& services, std::vector<std::string> args,
               const std::function<bool()>& mayRun) {
  TFrameworkScope framework(services, std::move(args));
  // The program's units, in their order; only the themes unit does work.
  OrvThemesInitialize();
  // Must precede CreateForm, because the form's stored layout names these classes.
  RegisterMainWindowClasses();
  RegisterMainWindowPictures();
  platform::StartupMark("units_up");

  Application->Initialize();
  Application->SetTitle("Quellon 2007");
  try {
    Application->CreateForm(frmMain);
  } catch (const EWindowError& error) {
    std::fprintf(stderr, "quellon: %s\n", error.what());
    OrvThemesFinalize();
    return 1;
  }
  platform::StartupMark("form_created");
  // An empty `mayRun` counts as consent.
  if (mayRun && !mayRun()) {
    OrvThemesFinalize();
    return 1;
  }
  Application->Run();
  platform::StartupMark("loop_ended");

  OrvThemesFinalize();
  return 0;
}
