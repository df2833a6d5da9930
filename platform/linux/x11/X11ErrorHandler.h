#pragma once
// How the X11 backend survives X errors.
//
// A protocol error (a request on a window that has gone, a refused grab) is
// reported on standard error with the request and resource it concerns, and
// the program carries on. Losing the connection to the display is reported
// and ends the program cleanly, with exit code 0 like every other way out.
// Errors that a caller expects (probing an extension) are trapped instead of
// reported.

#include <cstdint>
#include <functional>

struct _XDisplay;

namespace platform {

// Installs the process-wide handlers; calling it again changes nothing.
void InstallX11ErrorHandlers();

// Marks the calling thread as one that opens a display for a caller who may
// stop waiting for it. While it lives, losing the connection on this thread
// runs `onLost` and then parks the thread for good instead of ending the
// process: the caller has either given up on this connection and gone on
// without a display, or learns from `onLost` that there is none. Xlib's own
// handler would end the process with code 1.
class X11OpeningThread {
 public:
  explicit X11OpeningThread(std::function<void()> onLost);
  ~X11OpeningThread();
  X11OpeningThread(const X11OpeningThread&) = delete;
  X11OpeningThread& operator=(const X11OpeningThread&) = delete;
};

// The number of protocol errors reported so far (trapped ones not counted).
std::uint64_t X11ErrorCount();

// The error, should one come, of the request the display sends next: not
// reported, and nothing waits for the server's answer (the trap below waits).
// For a request whose refusal changes nothing.
void X11IgnoreErrorOfNextRequest(_XDisplay* display);
// Forgets the display's ignored requests; called before it is closed.
void X11ForgetIgnoredErrors(_XDisplay* display);

// Collects the errors of the requests made during its lifetime instead of
// reporting them. Not nestable across threads; the backend is single-threaded.
class X11ErrorTrap {
 public:
  explicit X11ErrorTrap(_XDisplay* display);
  ~X11ErrorTrap();
  X11ErrorTrap(const X11ErrorTrap&) = delete;
  X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

  // Waits for the server to handle the requests made so far and returns the
  // error code of the first one that failed, 0 when none did.
  int Finish();

 private:
  _XDisplay* display_;
  int savedCode_;
  int code_ = 0;
  bool finished_ = false;
};

}  // namespace platform
