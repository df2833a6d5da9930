#pragma once
// TFormAccessibility: a form as assistive technology sees it. The frame is
// the form's window, named by its title as the system shows it (the
// application's title for the main form); the items are the form's tab
// stops in focus order, each named, placed in window coordinates at the
// form's current scale, and marked focused as the form's focus stands.

#include "platform/Accessibility.h"

class TForm;
class TControl;

class TFormAccessibility final : public platform::IAccessibleContent {
 public:
  explicit TFormAccessibility(TForm& form) : form_(form) {}

  platform::AccessibleItem Frame() override;
  int ItemCount() override;
  platform::AccessibleItem Item(int index) override;
  // The control of item `index`; null outside the items.
  TControl* ItemControl(int index) const;
  // The item of `control`; -1 for none.
  int IndexOf(const TControl* control) const;

 private:
  TForm& form_;
};
