/*
 * Passes the call on to each control's own registration function.
 */
#include "components/ComponentClasses.h"

#include "components/OrvLinkLabel.h"
#include "components/OrvStylePanel.h"

void RegisterComponentClasses() {
  RegisterOrvLinkLabel();
  RegisterOrvStylePanel();
}
