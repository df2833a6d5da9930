#include "components/ComponentClasses.h"

#include "components/OrvStylePanel.h"

void RegisterComponentClasses() {
  RegisterOrvStylePanel();
}
