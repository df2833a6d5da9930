#include "fuzz/FuzzPlatform.h"

#include "app/ufrmMain.h"
#include "components/ComponentClasses.h"
#include "components/OrvThemes.h"
#include "framework/StandardClasses.h"

void RegisterFuzzClasses() {
  static const bool registered = [] {
    OrvThemesInitialize();
    RegisterStandardClasses();
    RegisterComponentClasses();
    RegisterMainWindowClasses();
    return true;
  }();
  (void)registered;
}

FuzzPlatform::FuzzPlatform() : Services{&Backend, &System, &Text}, Framework(Services) {
  RegisterFuzzClasses();
}

FuzzPlatform& StartFuzzPlatform() {
  // Never destroyed: a run ends with the process, and inputs still being
  // judged for leaks must not see it go.
  static FuzzPlatform* platform = new FuzzPlatform;
  return *platform;
}
