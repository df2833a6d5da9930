/*
 * Builds TLabel's class information once, on first use, with the label properties published.
 */
#include "framework/Label.h"

const TClassInfo& TLabel::StaticClass() {
  static const TClassInfo info = [] {
    ClassBuilder<TLabel> builder("TLabel", &TCustomLabel::StaticClass());
    PublishLabelProperties(builder, false, true);
    return builder.Creatable().Build();
  }();
  return info;
}
