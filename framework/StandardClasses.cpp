/*
 * Enters the form, panel, label, image list, action list, action and speed button classes in the
 * name-keyed class registry, where a repeated call rewrites the same entries.
 */
#include "framework/StandardClasses.h"

#include "framework/Actions.h"
#include "framework/Form.h"
#include "framework/GraphicsClasses.h"
#include "framework/Label.h"
#include "framework/Panel.h"
#include "framework/SpeedButton.h"

void RegisterStandardClasses() {
  RegisterClass(TForm::StaticClass());
  RegisterClass(TPanel::StaticClass());
  RegisterClass(TLabel::StaticClass());
  RegisterClass(TImageList::StaticClass());
  RegisterClass(TActionList::StaticClass());
  RegisterClass(TAction::StaticClass());
  RegisterClass(TSpeedButton::StaticClass());
}
