#pragma once
// Questions to the X server asked together, answered in one round trip:
// each is sent at once, and the answers are taken together when wanted.

#include <xcb/xcb.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/WindowBackend.h"

namespace platform {

struct RandrMonitor {
  Rect Bounds;
  bool Primary = false;
};

// Each answer lands in the place its request names, which must outlive the
// batch; a place is left as it was when the server refuses the request.
// Refusals are never reported.
class X11Queries {
 public:
  explicit X11Queries(xcb_connection_t* connection) : connection_(connection) {}
  // Takes the answers still to come.
  ~X11Queries() { Wait(); }
  X11Queries(const X11Queries&) = delete;
  X11Queries& operator=(const X11Queries&) = delete;

  // The extension's major opcode; 0 without it.
  void AskExtension(const char* name, int& opcode);
  // The selection's owner; 0 for none.
  void AskSelectionOwner(unsigned long selection, unsigned long& owner);
  // The text of a window's 8-bit property of type `type`; empty without one.
  void AskText(unsigned long window, unsigned long property, unsigned long type, std::string& text);
  // The monitors RandR lists on the screen of `root`, through the extension
  // of major opcode `randrOpcode`; nothing when the server's RandR is older
  // than 1.5, which lists none.
  void AskRandrMonitors(int randrOpcode, unsigned long root,
                        std::optional<std::vector<RandrMonitor>>& monitors);
  // Takes every answer asked for so far, in one round trip at most.
  void Wait();

 private:
  enum class Kind { Extension, SelectionOwner, Text, RandrVersion, RandrMonitors };
  struct Question {
    unsigned Request = 0;
    Kind Type = Kind::Extension;
    void* Place = nullptr;
  };
  void Take(const Question& question, const void* reply);

  xcb_connection_t* connection_;
  std::vector<Question> questions_;  // in the order of their requests
  bool randr15_ = false;             // the version answered before the monitors
};

}  // namespace platform
