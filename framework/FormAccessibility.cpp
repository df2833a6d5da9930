/*
 * Answers each query from the form's state at that moment and keeps nothing between calls.
 * Counting, lookup and Item, through ItemControl, all number the form's current tab stops, so an
 * index holds only while those stay unchanged.
 */
#include "framework/FormAccessibility.h"

#include <algorithm>
#include <vector>

#include "framework/Application.h"
#include "framework/Form.h"

platform::AccessibleItem TFormAccessibility::Frame() {
  platform::AccessibleItem frame;
  // An application without a title leaves even the main form named by its own caption.
  bool mainForm = Application != nullptr && Application->MainForm() == &form_ &&
                  !Application->GetTitle().empty();
  frame.Name = mainForm ? Application->GetTitle() : form_.GetCaption();
  frame.Role = platform::AccessibleRole::Frame;
  frame.Bounds = {0, 0, form_.ClientWidth(), form_.ClientHeight()};
  frame.Enabled = form_.GetEnabled();
  frame.Visible = form_.Showing();
  return frame;
}

int TFormAccessibility::ItemCount() {
  return static_cast<int>(form_.TabStops().size());
}

TControl* TFormAccessibility::ItemControl(int index) const {
  std::vector<TControl*> stops = form_.TabStops();
  if (index < 0 || index >= static_cast<int>(stops.size())) return nullptr;
  return stops[static_cast<std::size_t>(index)];
}

int TFormAccessibility::IndexOf(const TControl* control) const {
  std::vector<TControl*> stops = form_.TabStops();
  auto at = std::find(stops.begin(), stops.end(), control);
  return at == stops.end() ? -1 : static_cast<int>(at - stops.begin());
}

platform::AccessibleItem TFormAccessibility::Item(int index) {
  platform::AccessibleItem item;
  TControl* control = ItemControl(index);
  // An index that has gone out of range yields a default item, not an error.
  if (control == nullptr) return item;
  item.Name = control->AccessibleName();
  item.Role = control->AccessibleRole();
  TPoint offset = control->ClientOffset();
  // Width and height cover the whole control, so the origin must be its outer corner: with an
  // offset of (2, 2), that is client point (-2, -2).
  TPoint origin = control->ClientToForm({-offset.X, -offset.Y});
  item.Bounds = Bounds(origin.X, origin.Y, control->GetWidth(), control->GetHeight());
  item.KeyBinding = control->GetAccessibleKey();
  item.Enabled = control->GetEnabled();
  item.Visible = control->Showing();
  item.Focusable = control->CanFocus();
  item.Focused = control->Focused();
  return item;
}
