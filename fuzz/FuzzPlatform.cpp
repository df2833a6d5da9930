/*
 * Builds the in-memory platform that fuzz targets run on, one kept for the process or a fresh one
 * per layout, while class registration runs just once through a static initialiser.
 */
#include "fuzz/FuzzPlatform.h"

#include <memory>

#include "app/ufrmMain.h"
#include "components/ComponentClasses.h"
#include "components/OrvThemes.h"
#include "framework/Form.h"
#include "framework/LayoutParser.h"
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

// Members are built in declaration order, so Framework, the last, starts on filled Services and
// ends before them.
FuzzPlatform::FuzzPlatform() : Services{&Backend, &System, &Text}, Framework(Services) {
  RegisterFuzzClasses();
}

FuzzPlatform& StartFuzzPlatform() {
  // Never destroyed: a run ends with the process, and inputs still being
  // judged for leaks must not see it go.
  static FuzzPlatform* platform = new FuzzPlatform;
  return *platform;
}

void ReadLayoutAndPaint(TComponent* (*read)(std::string_view, TComponent*),
                        std::string_view layout) {
  FuzzPlatform platform;
  try {
    // Declared after the platform, so the component is destroyed while the framework still runs,
    // even when painting throws.
    std::unique_ptr<TComponent> root(read(layout, nullptr));
    if (auto* form = dynamic_cast<TForm*>(root.get())) {
      if (form->GetWidth() > 0 && form->GetHeight() > 0) form->PaintAll();
    }
  } catch (const ELayoutError&) {
  }
}
