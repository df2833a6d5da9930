#pragma once
// A test's own connection to an X server: finds a program's window, reads
// where it is and what it shows.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "graphics/PixelBuffer.h"

struct _XDisplay;

namespace e2e {

class ScreenProbe {
 public:
  struct Geometry {
    int X = 0;  // on the screen
    int Y = 0;
    int Width = 0;
    int Height = 0;
    bool operator==(const Geometry&) const = default;
  };

  // Connects to `displayName` (":3"); Connected() tells whether it could.
  explicit ScreenProbe(const std::string& displayName);
  ~ScreenProbe();
  ScreenProbe(const ScreenProbe&) = delete;
  ScreenProbe& operator=(const ScreenProbe&) = delete;

  bool Connected() const { return display_ != nullptr; }

  // The viewable top-level window that process `pid` made and a window
  // manager would manage (tool-tip popups are passed over); 0 for none.
  unsigned long TopLevelOf(pid_t pid);
  unsigned long WaitForTopLevel(pid_t pid, std::chrono::milliseconds timeout);

  // Where the window lies on the screen; nothing once it is gone.
  std::optional<Geometry> GeometryOf(unsigned long window);

  // What the screen shows in this rectangle, 0x00RRGGBB per pixel; empty
  // when the rectangle does not lie on the screen.
  TPixelBuffer Grab(const Geometry& area);

  // Whether a client owns this selection ("_NET_WM_CM_S0": a compositing
  // manager runs on screen 0).
  bool SelectionOwned(const std::string& selection);
  bool WaitForSelectionOwner(const std::string& selection, std::chrono::milliseconds timeout);

  // A 32-bit property of `window` ("_GTK_FRAME_EXTENTS"); empty when unset.
  std::vector<unsigned long> CardinalsOf(unsigned long window, const std::string& name);

  // Where the pointer is on the screen.
  std::optional<std::pair<int, int>> PointerPosition();
  // The window with the keyboard focus (0 for none or the root).
  unsigned long FocusedWindow();

  int ScreenWidth() const;
  int ScreenHeight() const;

 private:
  unsigned long TopLevelBelow(unsigned long window, pid_t pid, int depth);
  _XDisplay* display_ = nullptr;
};

}  // namespace e2e
