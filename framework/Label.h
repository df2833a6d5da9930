#pragma once
// TLabel: the plain label, with the label properties published for stored
// layouts.

#include "framework/CustomLabel.h"

class TLabel : public TCustomLabel {
 public:
  explicit TLabel(TComponent* owner) : TCustomLabel(owner) {}
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }
};
