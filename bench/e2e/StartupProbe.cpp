/*
 * Measures an X11 program from outside by starting it as a child and watching two descriptors: the
 * X connection and the one that becomes readable when the child ends. The constructor opens the
 * display and keeps a failure in problem_, which FirstFrame hands back as its error. FirstFrame
 * takes the first ordinary window mapped, has the server report damage on it and compares pixels
 * through Shows after each report, until they match, the child ends or the time is up. ToExit
 * needs no display and times the child's end alone.
 */
#include "bench/e2e/StartupProbe.h"

#include "bench/e2e/BenchChild.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

namespace e2ebench {

namespace {

using Clock = std::chrono::steady_clock;

// Xlib's default handler would end this whole process on an error. A measured window may vanish
// between its event and a request on it, so errors are dropped and the callers go by the results.
int IgnoreXError(Display*, XErrorEvent*) {
  return 0;
}

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

StartupProbe::StartupProbe() {
  XSetErrorHandler(IgnoreXError);
  display_ = XOpenDisplay(nullptr);
  if (display_ == nullptr) {
    problem_ = "cannot open the display (DISPLAY is not set or not reachable)";
    return;
  }
  int damageError = 0;
  if (!XDamageQueryExtension(display_, &damageEvent_, &damageError)) {
    problem_ = "the X server has no DAMAGE extension";
    return;
  }
  XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
  XSync(display_, True);
}

StartupProbe::~StartupProbe() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

// XGetImage gives null when the window is gone or the pixel lies outside it, and that counts as
// not shown yet. An empty probe list is met by any window.
bool StartupProbe::Shows(unsigned long window, const std::vector<ProbePixel>& probes) {
  for (const ProbePixel& probe : probes) {
    XImage* image = XGetImage(display_, window, probe.X, probe.Y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    if ((pixel & 0xFFFFFF) != probe.Rgb) return false;
  }
  return true;
}

Measurement StartupProbe::FirstFrame(const std::vector<std::string>& argv,
                                     const std::vector<ProbePixel>& probes,
                                     std::chrono::milliseconds timeout,
                                     const std::vector<std::string>& environment) {
  Measurement result;
  if (!problem_.empty()) {
    result.Error = problem_;
    return result;
  }
  // Forget the windows of earlier runs.
  XSync(display_, True);

  BenchChild child;
  const Clock::time_point start = Clock::now();
  if (!StartChild(argv, environment, child, result.Error)) return result;
  const Clock::time_point deadline = start + timeout;

  Window window = 0;
  Damage damage = 0;
  bool painted = false;
  bool ended = false;
  while (!painted && !ended) {
    // The queue is drained before poll, since events that Xlib has already read no longer make the
    // connection readable.
    while (!painted && XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type == MapNotify && window == 0 && !event.xmap.override_redirect) {
        window = event.xmap.window;
        // Paints made from here on are reported; one made before is seen
        // by the look that follows at once.
        damage = XDamageCreate(display_, window, XDamageReportNonEmpty);
        painted = Shows(window, probes);
      } else if (event.type == damageEvent_ + XDamageNotify && window != 0) {
        // The server reports once when the damage region stops being empty, so it must be emptied
        // to get another report. Emptying it before the look means that a paint during the look
        // raises a new event.
        XDamageSubtract(display_, damage, None, None);
        painted = Shows(window, probes);
      }
    }
    if (painted) break;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // The cast drops fractions, so 0.7 ms left counts as 0 and ends the wait.
    if (left.count() <= 0) {
      result.Error = argv.front() + " painted no first frame within " +
                     std::to_string(timeout.count()) + " ms";
      break;
    }
    pollfd waits[2] = {{ConnectionNumber(display_), POLLIN, 0}, {child.EndFd, POLLIN, 0}};
    if (poll(waits, 2, static_cast<int>(left.count())) > 0 && (waits[1].revents & POLLIN) != 0) {
      ended = true;
    }
  }
  if (painted) result.Seconds = SecondsSince(start);
  if (damage != 0) XDamageDestroy(display_, damage);

  FinishFirstFrame(child, ended, painted, argv.front(), result);
  return result;
}

Measurement StartupProbe::ToExit(const std::vector<std::string>& argv,
                                 std::chrono::milliseconds timeout,
                                 const std::vector<std::string>& environment) {
  Measurement result;
  BenchChild child;
  const Clock::time_point start = Clock::now();
  if (!StartChild(argv, environment, child, result.Error)) return result;
  pollfd ended{child.EndFd, POLLIN, 0};
  const bool inTime = poll(&ended, 1, static_cast<int>(timeout.count())) > 0;
  // Read before the child is collected, so that work stays out of the time. It is set on a timeout
  // too, where Ok stays false.
  result.Seconds = SecondsSince(start);
  long rss = 0;
  const int status = inTime ? CollectChild(child, rss) : EndChild(child, rss);
  result.PeakRssKiB = rss;
  if (!inTime) {
    result.Error = argv.front() + " did not end within " + std::to_string(timeout.count()) + " ms";
  } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    result.Error = argv.front() + " ended with " + DescribeStatus(status);
  } else {
    result.Ok = true;
  }
  return result;
}

}  // namespace e2ebench
