/*
 * Describes the four size limits to stored layouts and guards their values. The setters all go
 * through Store, which rejects negative numbers, ignores unchanged ones and raises OnChange for
 * the rest.
 */
#include "framework/SizeConstraints.h"

#include <string>

#include "framework/Component.h"

const TClassInfo& TSizeConstraints::StaticClass() {
  static const TClassInfo info =
      ClassBuilder<TSizeConstraints>("TSizeConstraints", nullptr)
          .Property<&TSizeConstraints::GetMaxHeight, &TSizeConstraints::SetMaxHeight>("MaxHeight",
                                                                                      0)
          .Property<&TSizeConstraints::GetMaxWidth, &TSizeConstraints::SetMaxWidth>("MaxWidth", 0)
          .Property<&TSizeConstraints::GetMinHeight, &TSizeConstraints::SetMinHeight>("MinHeight",
                                                                                      0)
          .Property<&TSizeConstraints::GetMinWidth, &TSizeConstraints::SetMinWidth>("MinWidth", 0)
          .Build();
  return info;
}

// `field` is the limit to change. The check throws before anything is assigned, so a refused value
// leaves the old limit standing and raises no event.
void TSizeConstraints::Store(int& field, int value) {
  if (value < 0)
    throw EComponentError("a size constraint cannot be negative: " + std::to_string(value));
  if (value == field) return;
  field = value;
  // Raised after the assignment, so a handler reads the new limit. Setting MinWidth to 100 twice
  // notifies once.
  if (OnChange) OnChange(this);
}

void TSizeConstraints::SetMaxHeight(int value) {
  Store(maxHeight_, value);
}

void TSizeConstraints::SetMaxWidth(int value) {
  Store(maxWidth_, value);
}

void TSizeConstraints::SetMinHeight(int value) {
  Store(minHeight_, value);
}

void TSizeConstraints::SetMinWidth(int value) {
  Store(minWidth_, value);
}
