#pragma once
// Questions to the X server asked together, each batch in one round trip:
// Xlib's own calls wait for each answer before the next question (and its
// extension libraries ask a few questions of their own first).

#include <optional>
#include <span>
#include <vector>

#include "platform/WindowBackend.h"

struct _XDisplay;

namespace platform {

struct OwnersAndExtension {
  std::vector<unsigned long> Owners;  // per selection, in order; 0 for none
  int ExtensionOpcode = 0;            // the extension's major opcode; 0 without it
};

// The owners of `selections` and whether the server has `extension`.
OwnersAndExtension ReadSelectionOwnersAndExtension(_XDisplay* display,
                                                   std::span<const unsigned long> selections,
                                                   const char* extension);

struct RandrMonitor {
  Rect Bounds;
  bool Primary = false;
};

// The monitors RandR lists on the screen of `root`, through the extension
// of major opcode `randrOpcode`; nothing when the server's RandR is older
// than 1.5, which lists none.
std::optional<std::vector<RandrMonitor>> ReadRandrMonitors(_XDisplay* display, int randrOpcode,
                                                           unsigned long root);

}  // namespace platform
