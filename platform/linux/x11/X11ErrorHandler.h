#pragma once
// How the X11 backend survives X errors.
//
// A protocol error of a request nobody waits on (a request on a window that
// has gone) comes in among the events; it is reported on standard error with
// the request and resource it concerns, and the program carries on. Losing
// the connection to the display is reported and ends the program cleanly,
// with exit code 0 like every other way out. A request whose failure is
// expected (a segment the server may not attach, a focus it may refuse) is
// sent checked: its error goes to whoever checks it, never to the report.

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// Reports an error that arrived among the events, and counts it.
void X11ReportError(const xcb_generic_error_t& error);
// The number of protocol errors reported so far.
std::uint64_t X11ErrorCount();

// The error code of a checked request once the server has handled it, 0
// when it succeeded; waits for the server when its answer has not come yet.
int X11RequestError(xcb_connection_t* connection, xcb_void_cookie_t request);
// A checked request whose refusal changes nothing: its error, should one
// come, is dropped, and nothing waits for it.
void X11IgnoreError(xcb_connection_t* connection, xcb_void_cookie_t request);

// The connection to `displayName` is broken: reported, and the program
// ends with code 0, unless the calling thread is opening a display (see
// below), where the opening's `onLost` runs and the call returns.
void X11ConnectionLost(const std::string& displayName);

// Marks the calling thread as one that opens a display for a caller who may
// stop waiting for it. While it lives, losing the connection on this thread
// runs `onLost` instead of ending the process: the caller has either given
// up on this connection and gone on without a display, or learns from
// `onLost` that there is none.
class X11OpeningThread {
 public:
  explicit X11OpeningThread(std::function<void()> onLost);
  ~X11OpeningThread();
  X11OpeningThread(const X11OpeningThread&) = delete;
  X11OpeningThread& operator=(const X11OpeningThread&) = delete;
};

}  // namespace platform
