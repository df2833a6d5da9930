#pragma once
// Questions to the X server asked together, answered in one round trip:
// Xlib's own calls wait for each answer before the next question (and its
// extension libraries ask a few questions of their own first).

#include <memory>
#include <optional>
#include <vector>

#include "platform/WindowBackend.h"

struct _XDisplay;

namespace platform {

struct RandrMonitor {
  Rect Bounds;
  bool Primary = false;
};

// Requests whose answers are taken as they pass, on the way to the answer
// of a later request the display waits for (Xlib's own or Wait's). Each
// answer lands in the place its request names, which must outlive the
// batch; a place is left as it was when the server refuses the request.
class X11Queries {
 public:
  explicit X11Queries(_XDisplay* display);
  // Waits for the answers still to come.
  ~X11Queries();
  X11Queries(const X11Queries&) = delete;
  X11Queries& operator=(const X11Queries&) = delete;

  // The extension's major opcode; 0 without it.
  void AskExtension(const char* name, int& opcode);
  // The selection's owner; 0 for none.
  void AskSelectionOwner(unsigned long selection, unsigned long& owner);
  // The monitors RandR lists on the screen of `root`, through the extension
  // of major opcode `randrOpcode`; nothing when the server's RandR is older
  // than 1.5, which lists none (its refusal is not reported).
  void AskRandrMonitors(int randrOpcode, unsigned long root,
                        std::optional<std::vector<RandrMonitor>>& monitors);
  // One round trip for all the answers still to come.
  void Wait();

  struct Pending;

 private:
  _XDisplay* display_;
  std::unique_ptr<Pending> pending_;
};

}  // namespace platform
