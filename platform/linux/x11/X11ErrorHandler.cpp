#include "platform/linux/x11/X11ErrorHandler.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/linux/x11/X11Headers.h"

namespace platform {

namespace {

std::uint64_t gReported = 0;
int gTrapDepth = 0;
int gTrappedCode = 0;
thread_local const std::function<void()>* tOnLostWhileOpening = nullptr;

// Requests whose errors are dropped, until the server is known past them.
struct IgnoredRequest {
  Display* Connection;
  unsigned long Serial;
};
std::vector<IgnoredRequest> gIgnored;

// Forgets the requests of `display` the server has answered beyond.
void ForgetAnswered(Display* display, unsigned long answered) {
  std::erase_if(gIgnored, [&](const IgnoredRequest& r) {
    return r.Connection == display && r.Serial < answered;
  });
}

bool Ignored(Display* display, unsigned long serial) {
  // Errors come in the order of their requests: earlier ones are past.
  ForgetAnswered(display, serial);
  return std::any_of(gIgnored.begin(), gIgnored.end(), [&](const IgnoredRequest& r) {
    return r.Connection == display && r.Serial == serial;
  });
}

int OnError(Display* display, XErrorEvent* error) {
  if (Ignored(display, error->serial)) return 0;
  if (gTrapDepth > 0) {
    if (gTrappedCode == 0) gTrappedCode = error->error_code;
    return 0;
  }
  ++gReported;
  char text[256] = "";
  XGetErrorText(display, error->error_code, text, sizeof text);
  char request[256] = "";
  if (error->request_code < 128) {
    std::string number = std::to_string(error->request_code);
    XGetErrorDatabaseText(display, "XRequest", number.c_str(), "", request, sizeof request);
  }
  std::fprintf(stderr, "quellon: X error %s in request %s (%u.%u), resource 0x%lx; carrying on\n",
               text, request[0] != '\0' ? request : "of an extension", error->request_code,
               error->minor_code, error->resourceid);
  return 0;
}

[[noreturn]] int OnIoError(Display* display) {
  if (tOnLostWhileOpening != nullptr) {
    (*tOnLostWhileOpening)();
    // Returning would let Xlib end the process; the connection is dead and
    // nothing on this thread may touch it again.
    for (;;) pause();
  }
  const char* name = display != nullptr ? DisplayString(display) : "";
  std::fprintf(stderr, "quellon: lost the connection to the X display \"%s\"; ending\n", name);
  std::fflush(stderr);
  std::exit(0);
}

}  // namespace

void InstallX11ErrorHandlers() {
  XSetErrorHandler(OnError);
  XSetIOErrorHandler(OnIoError);
}

X11OpeningThread::X11OpeningThread(std::function<void()> onLost) {
  InstallX11ErrorHandlers();
  tOnLostWhileOpening = new std::function<void()>(std::move(onLost));
}

X11OpeningThread::~X11OpeningThread() {
  delete tOnLostWhileOpening;
  tOnLostWhileOpening = nullptr;
}

void X11IgnoreErrorOfNextRequest(_XDisplay* display) {
  ForgetAnswered(display, LastKnownRequestProcessed(display) + 1);
  gIgnored.push_back({display, NextRequest(display)});
}

void X11ForgetIgnoredErrors(_XDisplay* display) {
  ForgetAnswered(display, ~0UL);
}

std::uint64_t X11ErrorCount() {
  return gReported;
}

X11ErrorTrap::X11ErrorTrap(_XDisplay* display) : display_(display), savedCode_(gTrappedCode) {
  // Errors of earlier requests are not the caller's. When the server has
  // answered every request so far, none of them can still be on its way,
  // and the round trip is saved.
  if (NextRequest(display_) - 1 != LastKnownRequestProcessed(display_)) XSync(display_, False);
  ++gTrapDepth;
  gTrappedCode = 0;
}

X11ErrorTrap::~X11ErrorTrap() {
  Finish();
}

int X11ErrorTrap::Finish() {
  if (finished_) return code_;
  finished_ = true;
  XSync(display_, False);
  code_ = gTrappedCode;
  --gTrapDepth;
  gTrappedCode = gTrapDepth > 0 ? savedCode_ : 0;
  return code_;
}

}  // namespace platform
