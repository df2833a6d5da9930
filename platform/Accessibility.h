#pragma once
// What assistive technology (a screen reader) learns of a window: the window
// itself and the controls on it, each with a name, a role, its place and
// its state. The framework describes its forms through IAccessibleContent;
// a backend hands that description to the system's accessibility service
// (AT-SPI on Linux, MSAA on Windows), asking it anew whenever the service
// asks. A request to act ("click", "Press") comes back to the framework as
// an event (Event::Kind::AccessibleAction), handled on the GUI thread like
// any other input.

#include <cstdint>
#include <string>

#include "platform/Geometry.h"

namespace platform {

enum class AccessibleRole : std::uint8_t { Frame, PushButton, Link };

struct AccessibleItem {
  std::string Name;  // what is read out: "Lock Console"
  AccessibleRole Role = AccessibleRole::PushButton;
  Rect Bounds;             // in window coordinates, at the window's scale
  std::string KeyBinding;  // the key that acts on it, as shown: "L"; empty for none
  bool Enabled = true;
  bool Visible = true;
  bool Focusable = false;
  bool Focused = false;
};

// A window's content as assistive technology sees it. The frame is the
// window itself; items are its controls in reading order. Asked on the GUI
// thread only.
class IAccessibleContent {
 public:
  virtual ~IAccessibleContent() = default;
  virtual AccessibleItem Frame() = 0;
  virtual int ItemCount() = 0;
  virtual AccessibleItem Item(int index) = 0;
};

}  // namespace platform
