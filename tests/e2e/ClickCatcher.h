#pragma once
// A plain window of the test's own, on its own connection, that reports
// where it was pressed: what lies below the program's window, to show which
// clicks pass it by. Override-redirect, so that no window manager moves or
// frames it, and stacked below every window there is.

#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "tests/e2e/ScreenProbe.h"

struct _XDisplay;

namespace e2e {

class ClickCatcher {
 public:
  ClickCatcher(const std::string& displayName, const ScreenProbe::Geometry& where);
  ~ClickCatcher();
  ClickCatcher(const ClickCatcher&) = delete;
  ClickCatcher& operator=(const ClickCatcher&) = delete;

  bool Shown() const { return window_ != 0; }
  // The screen position of the next press, if one comes within `timeout`.
  std::optional<std::pair<int, int>> WaitForPress(std::chrono::milliseconds timeout);

 private:
  _XDisplay* display_ = nullptr;
  unsigned long window_ = 0;
};

}  // namespace e2e
