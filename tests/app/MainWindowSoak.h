#pragma once
// The main window driven for a long time through the headless backend:
// rounds of pointer moves, presses and releases over each of its controls
// (caption bar, title, close button, each button, the gaps between them),
// with the requests going to the recording system. After each round the
// caller is told what the round clicked, what was recorded (cleared for the
// next round), and the sizes of the containers that must not grow.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/HeadlessPlatform.h"

namespace soak {

// What a round leaves behind.
struct RoundEnd {
  std::size_t EventsSent = 0;         // since the start, over all rounds
  std::vector<std::string> Clicked;   // the requests the round's clicks ask for
  std::vector<std::string> Recorded;  // the requests the system received
  // Containers that hold as much after any round as after the first.
  std::size_t FormComponents = 0;
  std::size_t ApplicationComponents = 0;
  std::size_t Controls = 0;     // the form's, at every depth
  std::size_t LiveWindows = 0;  // windows the backend holds that are not destroyed
  std::size_t PendingEvents = 0;
  bool operator==(const RoundEnd&) const = default;
};

// Runs the program on `platform` until at least `events` pointer events are
// sent, calling `afterRound` after each round, then closes the window.
// Returns the program's exit code.
int RunMainWindowSoak(HeadlessPlatform& platform, std::size_t events,
                      const std::function<void(const RoundEnd&)>& afterRound);

// The process's resident memory in bytes, from /proc/self/statm; 0 when it
// cannot be read.
std::size_t ResidentBytes();

}  // namespace soak
