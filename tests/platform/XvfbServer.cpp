#include "tests/platform/XvfbServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

extern char** environ;

namespace testsupport {

namespace {

// The descriptor number Xvfb writes its display number to.
constexpr int kDisplayFd = 9;

// Two servers that look for a free display at the same moment can both take
// the same number (one listening on the abstract socket, the other on the
// socket file), and a client then reaches the other test's server. Tests run
// in parallel, so one search runs at a time, on this machine.
class DisplaySearchLock {
 public:
  DisplaySearchLock()
      : fd_(open("/tmp/.quellon-xvfb-display-search", O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {
    if (fd_ >= 0) {
      while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~DisplaySearchLock() {
    if (fd_ >= 0) close(fd_);  // and with it the lock
  }
  DisplaySearchLock(const DisplaySearchLock&) = delete;
  DisplaySearchLock& operator=(const DisplaySearchLock&) = delete;

 private:
  int fd_;
};

}  // namespace

XvfbServer::XvfbServer(int width, int height) {
  DisplaySearchLock searching;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error_ = std::string("pipe: ") + std::strerror(errno);
    return;
  }
  std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  std::string displayFd = std::to_string(kDisplayFd);
  std::vector<std::string> args = {"Xvfb", "-displayfd", displayFd, "-screen", "0",
                                   screen, "-nolisten",  "tcp",     "-noreset"};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 clears close-on-exec on the copy, so only it reaches Xvfb.
  posix_spawn_file_actions_adddup2(&actions, fds[1], kDisplayFd);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  int spawned = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (spawned != 0) {
    close(fds[0]);
    error_ = std::string("cannot start Xvfb: ") + std::strerror(spawned);
    return;
  }
  pid_ = pid;

  // Xvfb writes the display number once it accepts connections.
  std::string number;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (number.empty() || number.back() != '\n') {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd reader{fds[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&reader, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[16];
    ssize_t got = read(fds[0], buffer, sizeof buffer);
    if (got <= 0) break;
    number.append(buffer, static_cast<std::size_t>(got));
  }
  close(fds[0]);
  if (number.empty() || number.back() != '\n') {
    error_ = "Xvfb did not report a display";
    Stop();
    return;
  }
  number.pop_back();
  name_ = ":" + number;
}

XvfbServer::~XvfbServer() {
  Stop();
}

void XvfbServer::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGCONT);  // a test that stopped it may have failed before continuing it
  kill(pid_, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

}  // namespace testsupport
