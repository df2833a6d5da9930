/*
 * Builds TPanel's class description on first use, as a creatable descendant of TCustomPanel.
 */
#include "framework/Panel.h"

const TClassInfo& TPanel::StaticClass() {
  static const TClassInfo info = [] {
    ClassBuilder<TPanel> builder("TPanel", &TCustomPanel::StaticClass());
    PublishPanelProperties(builder, true);
    return builder.Creatable().Build();
  }();
  return info;
}
