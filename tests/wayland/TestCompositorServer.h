#pragma once
// quellon-test-compositor for one test: the first toplevel frame of its
// client recorded in Frame() and FramePicture().

#include <optional>
#include <string>

#include "graphics/PixelBuffer.h"
#include "tests/wayland/WaylandServer.h"

#ifndef QUELLON_TEST_COMPOSITOR
#error "QUELLON_TEST_COMPOSITOR must name quellon-test-compositor"
#endif

namespace wayland_e2e {

// What the compositor saw in the first commit of a toplevel with a buffer.
struct RecordedFrame {
  int BufferWidth = 0;
  int BufferHeight = 0;
  int DestinationWidth = -1;  // -1 without a viewport destination
  int DestinationHeight = -1;
  int BufferScale = 0;
  std::string Title;
  std::string AppId;
  int MinWidth = -1, MinHeight = -1, MaxWidth = -1, MaxHeight = -1;
};

class TestCompositorServer : public WaylandServer {
 public:
  // A preferred fractional scale of scale120 / 120; with `closeAfterFrame`
  // it asks the toplevel to close once it has its frame.
  bool Start(unsigned scale120, bool closeAfterFrame = false);
  // Waits within `patience` for the first frame.
  std::optional<RecordedFrame> WaitForFrame(std::chrono::milliseconds patience = kPatience);
  TPixelBuffer FramePicture() const;
  // The compositor's exit status once it has ended (after its client).
  std::optional<int> WaitForEnd(std::chrono::milliseconds patience = kPatience) {
    return process_.Wait(patience);
  }
};

}  // namespace wayland_e2e
