#pragma once
// quellon-wl-pointer kept running for one test: one virtual pointer for the
// whole test, so that clients see a seat whose pointer stays, driven one
// line of commands at a time. Ended by its process id when the object goes.

#include <sys/types.h>

#include <string>

#include "tests/wayland/WaylandServer.h"

#ifndef QUELLON_WL_POINTER
#error "QUELLON_WL_POINTER must name quellon-wl-pointer"
#endif

namespace wayland_e2e {

class VirtualPointer {
 public:
  VirtualPointer() = default;
  ~VirtualPointer();
  VirtualPointer(const VirtualPointer&) = delete;
  VirtualPointer& operator=(const VirtualPointer&) = delete;

  bool Start(const WaylandServer& server);
  // Output coordinates in logical pixels; true once the compositor has the
  // events. Why not, in Error().
  bool MoveTo(int x, int y) { return Send("move " + Point(x, y)); }
  bool ClickAt(int x, int y) { return Send("click " + Point(x, y)); }
  const std::string& Error() const { return error_; }

 private:
  static std::string Point(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }
  bool Send(const std::string& line);

  pid_t pid_ = -1;
  int input_ = -1;    // its standard input
  int answers_ = -1;  // its standard output
  std::string error_;
};

}  // namespace wayland_e2e
