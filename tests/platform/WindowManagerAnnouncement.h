#pragma once
// What a window manager says of itself on the root window, set by a test
// that runs none: its check window (_NET_SUPPORTING_WM_CHECK) and the hints
// it supports (_NET_SUPPORTED). Without a check window the list is a stale
// one that an ended window manager left behind. Both go with the object.

#include <string>
#include <vector>

struct _XDisplay;

namespace testsupport {

class WindowManagerAnnouncement {
 public:
  WindowManagerAnnouncement(_XDisplay* display, const std::vector<const char*>& supported,
                            bool withCheckWindow = true);
  // On a connection of its own to `displayName`, kept while it lasts.
  WindowManagerAnnouncement(const std::string& displayName,
                            const std::vector<const char*>& supported);
  ~WindowManagerAnnouncement();

  bool Made() const { return display_ != nullptr; }
  WindowManagerAnnouncement(const WindowManagerAnnouncement&) = delete;
  WindowManagerAnnouncement& operator=(const WindowManagerAnnouncement&) = delete;

 private:
  void Announce(const std::vector<const char*>& supported, bool withCheckWindow);

  _XDisplay* display_;
  bool ownsDisplay_ = false;
  unsigned long check_ = 0;
};

}  // namespace testsupport
