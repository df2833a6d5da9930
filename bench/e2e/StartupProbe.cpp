#include "bench/e2e/StartupProbe.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace e2ebench {

namespace {

using Clock = std::chrono::steady_clock;

int IgnoreXError(Display*, XErrorEvent*) {
  return 0;
}

// A started program: its id, and a descriptor that becomes readable when it
// ends (so a wait costs no polling delay).
struct Child {
  pid_t Pid = -1;
  int EndFd = -1;
};

// This process's environment with `changes` ("NAME=value") put over it.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& changes) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('=') + 1);
    const bool replaced = std::any_of(changes.begin(), changes.end(), [&](const std::string& c) {
      return c.compare(0, name.size(), name) == 0;
    });
    if (!replaced) entries.push_back(text);
  }
  entries.insert(entries.end(), changes.begin(), changes.end());
  return entries;
}

std::vector<char*> Pointers(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
           Child& child, std::string& error) {
  std::vector<std::string> words = argv;
  std::vector<char*> pointers = Pointers(words);
  // Inside the measured time, as for every program: microseconds.
  std::vector<std::string> entries = EnvironmentWith(environment);
  std::vector<char*> environmentPointers = Pointers(entries);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const int spawned = posix_spawnp(&child.Pid, pointers[0], &actions, nullptr, pointers.data(),
                                   environmentPointers.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    error = "cannot start " + argv.front() + ": " + std::strerror(spawned);
    return false;
  }
  child.EndFd = static_cast<int>(syscall(SYS_pidfd_open, child.Pid, 0));
  if (child.EndFd < 0) {
    error = std::string("pidfd_open: ") + std::strerror(errno);
    kill(child.Pid, SIGKILL);
    waitpid(child.Pid, nullptr, 0);
    return false;
  }
  return true;
}

// Collects the ended program's status and peak memory.
int Collect(Child& child, long& peakRssKiB) {
  int status = 0;
  rusage usage{};
  while (wait4(child.Pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  close(child.EndFd);
  peakRssKiB = usage.ru_maxrss;
  return status;
}

// Ends the program by its id: SIGTERM, then SIGKILL if it lingers.
int End(Child& child, long& peakRssKiB) {
  kill(child.Pid, SIGTERM);
  pollfd ended{child.EndFd, POLLIN, 0};
  if (poll(&ended, 1, 3000) <= 0) kill(child.Pid, SIGKILL);
  return Collect(child, peakRssKiB);
}

std::string Describe(int status) {
  if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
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

  Child child;
  const Clock::time_point start = Clock::now();
  if (!Start(argv, environment, child, result.Error)) return result;
  const Clock::time_point deadline = start + timeout;

  Window window = 0;
  Damage damage = 0;
  bool painted = false;
  bool ended = false;
  while (!painted && !ended) {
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
        XDamageSubtract(display_, damage, None, None);
        painted = Shows(window, probes);
      }
    }
    if (painted) break;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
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

  long rss = 0;
  if (ended) {
    const int status = Collect(child, rss);
    result.Error = argv.front() + " ended before its first frame (" + Describe(status) + ")";
  } else {
    End(child, rss);
  }
  result.PeakRssKiB = rss;
  result.Ok = painted;
  return result;
}

Measurement StartupProbe::ToExit(const std::vector<std::string>& argv,
                                 std::chrono::milliseconds timeout,
                                 const std::vector<std::string>& environment) {
  Measurement result;
  Child child;
  const Clock::time_point start = Clock::now();
  if (!Start(argv, environment, child, result.Error)) return result;
  pollfd ended{child.EndFd, POLLIN, 0};
  const bool inTime = poll(&ended, 1, static_cast<int>(timeout.count())) > 0;
  result.Seconds = SecondsSince(start);
  long rss = 0;
  const int status = inTime ? Collect(child, rss) : End(child, rss);
  result.PeakRssKiB = rss;
  if (!inTime) {
    result.Error = argv.front() + " did not end within " + std::to_string(timeout.count()) + " ms";
  } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    result.Error = argv.front() + " ended with " + Describe(status);
  } else {
    result.Ok = true;
  }
  return result;
}

}  // namespace e2ebench
