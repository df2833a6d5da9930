/*
 * Keeps the pointer tool as a child process and talks to it over two pipes, one for its commands
 * and one for its answers. Start() spawns it and then uses Send() with an empty line as a
 * handshake. Each later command is one more write of a line and one wait for its answer, so the
 * two sides stay in step. The destructor closes the pipes first, because the end of input is what
 * tells the tool to finish.
 */
#include "tests/wayland/VirtualPointer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <vector>

extern char** environ;

namespace wayland_e2e {

VirtualPointer::~VirtualPointer() {
  if (input_ >= 0) close(input_);
  if (answers_ >= 0) close(answers_);
  if (pid_ > 0) {
    // It ends at the end of its input; a hung one is ended by its id.
    for (int tries = 0; tries < 100 && waitpid(pid_, nullptr, WNOHANG) == 0; ++tries) {
      // Up to 100 waits of 20 ms make about 2 s, with the kill after about 1 s.
      usleep(20'000);
      if (tries == 50) kill(pid_, SIGKILL);
    }
  }
}

bool VirtualPointer::Start(const WaylandServer& server) {
  int toTool[2];
  int fromTool[2];
  // Close-on-exec keeps the child from inheriting our ends: holding a copy of its input's write
  // end, it would never see that input end.
  if (pipe2(toTool, O_CLOEXEC) != 0 || pipe2(fromTool, O_CLOEXEC) != 0) {
    error_ = "cannot make the pipes";
    return false;
  }
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    // rfind from position 0 tests for a prefix, so each variable set below appears only once.
    if (text.rfind("WAYLAND_DISPLAY=", 0) != 0 && text.rfind("XDG_RUNTIME_DIR=", 0) != 0) {
      entries.push_back(text);
    }
  }
  entries.push_back("WAYLAND_DISPLAY=" + server.SocketName());
  entries.push_back("XDG_RUNTIME_DIR=" + server.RuntimeDirectory().string());
  std::vector<char*> environment;
  // These pointers lead into the strings of `entries`, which must stay unchanged until the spawn.
  for (std::string& entry : entries) environment.push_back(entry.data());
  environment.push_back(nullptr);
  std::string program = QUELLON_WL_POINTER;
  char* argv[] = {program.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toTool[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fromTool[1], STDOUT_FILENO);
  const int spawned =
      posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environment.data());
  posix_spawn_file_actions_destroy(&actions);
  close(toTool[0]);
  close(fromTool[1]);
  input_ = toTool[1];
  answers_ = fromTool[0];
  // posix_spawn returns the error number itself. The destructor must then find no id to wait for.
  if (spawned != 0) {
    pid_ = -1;
    error_ = "cannot start quellon-wl-pointer";
    return false;
  }
  // An empty line: answered once the pointer exists.
  return Send("");
}

bool VirtualPointer::Send(const std::string& line) {
  const std::string text = line + "\n";
  if (write(input_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    error_ = "quellon-wl-pointer does not take commands";
    return false;
  }
  std::string answer;
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  // Reading byte by byte stops exactly at the line's end; the one deadline covers the whole
  // answer.
  while (answer.empty() || answer.back() != '\n') {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd ready{answers_, POLLIN, 0};
    char c = 0;
    if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0 ||
        read(answers_, &c, 1) != 1) {
      error_ = "quellon-wl-pointer did not answer \"" + line + "\"";
      return false;
    }
    answer += c;
  }
  if (answer != "ok\n") {
    error_ = "quellon-wl-pointer: " + answer;
    return false;
  }
  return true;
}

}  // namespace wayland_e2e
