#include "fuzz/FuzzPlatform.h"

#include "app/ufrmMain.h"
#include "components/ComponentClasses.h"
#include "components/OrvThemes.h"
#include "framework/StandardClasses.h"

FuzzPlatform::FuzzPlatform() : Services{&Backend, &System, &Text}, Framework(Services) {
  OrvThemesInitialize();
  RegisterStandardClasses();
  RegisterComponentClasses();
  RegisterMainWindowClasses();
}

FuzzPlatform& StartFuzzPlatform() {
  // Never destroyed: a run ends with the process, and inputs still being
  // judged for leaks must not see it go.
  static FuzzPlatform* platform = new FuzzPlatform;
  return *platform;
}
