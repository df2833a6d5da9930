#pragma once
// The smallest and largest size a control accepts, as a layout stores them
// (Constraints.MinWidth = 100). Zero means no limit.

#include "framework/NotifyEvent.h"
#include "framework/TypeInfo.h"

class TSizeConstraints : public TPersistent {
 public:
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  int GetMaxHeight() const { return maxHeight_; }
  void SetMaxHeight(int value);
  int GetMaxWidth() const { return maxWidth_; }
  void SetMaxWidth(int value);
  int GetMinHeight() const { return minHeight_; }
  void SetMinHeight(int value);
  int GetMinWidth() const { return minWidth_; }
  void SetMinWidth(int value);

  TNotifyEvent OnChange;

 private:
  void Store(int& field, int value);

  int maxHeight_ = 0;
  int maxWidth_ = 0;
  int minHeight_ = 0;
  int minWidth_ = 0;
};
