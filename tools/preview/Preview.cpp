/*
 * Builds a form from layout text on an in-memory platform, paints it once and hands back its
 * pixels with the client area. The text is read twice: first into a tree that only serves to check
 * the root and name it in messages, then by CreateComponentFromLayout, which makes the components.
 * Class registration comes first because the root check looks classes up by name.
 */
#include "tools/preview/Preview.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "app/ufrmMain.h"
#include "components/ComponentClasses.h"
#include "components/OrvThemes.h"
#include "framework/Form.h"
#include "framework/FrameworkScope.h"
#include "framework/LayoutParser.h"
#include "framework/LayoutReader.h"
#include "framework/StandardClasses.h"
#include "platform/NativePlatform.h"
#include "platform/headless/HeadlessBackend.h"

TPreview RenderLayout(std::string_view text, int pixelsPerInch, std::string_view focus) {
  OrvThemesInitialize();
  RegisterStandardClasses();
  RegisterComponentClasses();
  RegisterMainWindowClasses();
  RegisterMainWindowPictures();

  // Checked before anything is created, so that no other root is built.
  LayoutObject tree = ParseLayout(text);
  const TClassInfo* cls = FindClass(tree.ClassName);
  // A class name that is not registered passes this check and is left to
  // CreateComponentFromLayout.
  if (cls != nullptr && !cls->InheritsFrom(TForm::StaticClass())) {
    throw ELayoutError(tree.Line,
                       "the root object " + tree.Name + " is a " + tree.ClassName + ", not a form");
  }

  // In-memory windows, and the system's own text, as the program draws it.
  std::unique_ptr<platform::NativePlatform> native = platform::CreateNativePlatform(false);
  // The resolution is set before the framework and the form exist, so both start out with it.
  if (auto* headless = dynamic_cast<platform::HeadlessBackend*>(native->Backend())) {
    headless->SetScreenPixelsPerInch(pixelsPerInch);
  }
  TFrameworkScope framework({native->Backend(), native->System(), native->Text()});
  // Declared after the framework and the platform, so the form is destroyed before them.
  std::unique_ptr<TComponent> root(CreateComponentFromLayout(text, nullptr));
  // The cast is unchecked and relies on the root check above.
  auto& form = static_cast<TForm&>(*root);
  if (form.GetWidth() <= 0 || form.GetHeight() <= 0) {
    throw std::runtime_error("the form " + tree.Name + " has no area to draw (" +
                             std::to_string(form.GetWidth()) + " x " +
                             std::to_string(form.GetHeight()) + " pixels)");
  }
  if (!focus.empty()) {
    auto* control = dynamic_cast<TControl*>(form.FindComponent(std::string(focus)));
    if (control == nullptr || !control->GetTabStop() || !form.FocusControl(control)) {
      throw std::runtime_error("the form " + tree.Name + " has no control " + std::string(focus) +
                               " that takes the focus");
    }
    // Focus and cue are set before PaintAll, or the picture would lack them.
    form.ShowFocusCues(true);
  }
  form.PaintAll();
  TPreview preview;
  preview.Pixels = form.Buffer();
  // Moves the client rectangle into the coordinates of the whole form, which Pixels uses.
  TPoint offset = form.ClientOffset();
  preview.ClientArea = form.GetClientRect().Offset(offset.X, offset.Y);
  return preview;
}
