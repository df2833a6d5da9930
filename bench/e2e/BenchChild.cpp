/*
 * Starts a program for the start-up benchmarks, watches for its end through a pidfd, and gathers
 * its exit status and peak memory. StartChild fills the BenchChild; after that either CollectChild
 * takes a program that has ended or EndChild stops a running one and then calls CollectChild
 * itself. CollectChild reaps the process and closes the descriptor, so it may run only once per
 * started child.
 */
#include "bench/e2e/BenchChild.h"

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
#include <cstdlib>
#include <cstring>
#include <fstream>

extern char** environ;

namespace e2ebench {

namespace {

// This process's environment with `changes` ("NAME=value") put over it.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& changes) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    // The name keeps its '=', so a change to "DISPLAY=" replaces "DISPLAY=:1" but not
    // "DISPLAY_X=1".
    const std::string name = text.substr(0, text.find('=') + 1);
    const bool replaced = std::any_of(changes.begin(), changes.end(), [&](const std::string& c) {
      return c.compare(0, name.size(), name) == 0;
    });
    if (!replaced) entries.push_back(text);
  }
  entries.insert(entries.end(), changes.begin(), changes.end());
  return entries;
}

// The result points into `words`, which must outlive it unchanged. The closing null marks the end
// of the list for the spawn call.
std::vector<char*> Pointers(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

bool StartChild(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                BenchChild& child, std::string& error) {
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
  // posix_spawnp returns the error number itself instead of setting errno.
  if (spawned != 0) {
    error = "cannot start " + argv.front() + ": " + std::strerror(spawned);
    return false;
  }
  child.EndFd = static_cast<int>(syscall(SYS_pidfd_open, child.Pid, 0));
  if (child.EndFd < 0) {
    // errno is read before kill and waitpid, which could overwrite it. The child is already
    // running here, so it is killed and reaped rather than left behind.
    error = std::string("pidfd_open: ") + std::strerror(errno);
    kill(child.Pid, SIGKILL);
    waitpid(child.Pid, nullptr, 0);
    return false;
  }
  return true;
}

int CollectChild(BenchChild& child, long& peakRssKiB) {
  int status = 0;
  rusage usage{};
  // A signal to this process can interrupt the wait, which is then simply repeated.
  while (wait4(child.Pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  close(child.EndFd);
  peakRssKiB = usage.ru_maxrss;
  return status;
}

namespace {

// The running program's peak resident memory since its exec; 0 when it
// cannot be read.
long OwnPeakRssKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // For "VmHWM:   5120 kB" the number is read after the six-character label: strtol skips the
    // blanks and stops before the unit, giving 5120.
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}

}  // namespace

int EndChild(BenchChild& child, long& peakRssKiB) {
  // This must precede the signal, since an ended process no longer lists its memory in /proc.
  const long ownPeak = OwnPeakRssKiB(child.Pid);
  kill(child.Pid, SIGTERM);
  pollfd ended{child.EndFd, POLLIN, 0};
  // Both a timeout after three seconds and a failed poll lead to SIGKILL, so the wait in
  // CollectChild cannot hang on a program that ignores SIGTERM.
  if (poll(&ended, 1, 3000) <= 0) kill(child.Pid, SIGKILL);
  const int status = CollectChild(child, peakRssKiB);
  // A reading of 0 means none was available, and the kernel's upper bound then stands.
  if (ownPeak > 0) peakRssKiB = ownPeak;
  return status;
}

// Takes the raw wait status, not an exit code: on Linux 256 gives "exit code 1" and 9 gives
// "signal 9".
std::string DescribeStatus(int status) {
  if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

void FinishFirstFrame(BenchChild& child, bool ended, bool painted, const std::string& program,
                      Measurement& result) {
  long rss = 0;
  if (ended) {
    const int status = CollectChild(child, rss);
    result.Error = program + " ended before its first frame (" + DescribeStatus(status) + ")";
  } else {
    EndChild(child, rss);
  }
  result.PeakRssKiB = rss;
  // Success follows `painted` alone. When the program neither ended nor painted, `Error` keeps
  // what the caller put there.
  result.Ok = painted;
}

}  // namespace e2ebench
