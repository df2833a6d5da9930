/*
 * Drives the mock buses through a Python script that is run once for each operation. The
 * operations turn their parameters into an argument list; Run() adds interpreter, script and
 * directory, waits for the script to end and turns its exit status into a bool. The directory is
 * the only state held here, and passing it with every command is what ties a later command to the
 * buses an earlier one started.
 */
#include "tests/support/MockLogind.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>

// POSIX leaves this declaration to the program. Run() passes it on, so the script sees the test's
// environment as it is at that moment.
extern char** environ;

#ifndef QUELLON_MOCK_LOGIND_SCRIPT
#error "QUELLON_MOCK_LOGIND_SCRIPT must name tests/support/mock_logind.py"
#endif

namespace {

// dbusmock and dbus-python are Debian packages: they live with Debian's own
// interpreter, whatever python3 comes first on PATH.
constexpr const char* kPython = "/usr/bin/python3";

}  // namespace

MockLogind::MockLogind() {
  // Under /tmp rather than TMPDIR: socket paths must stay below 108 bytes.
  std::string pattern = "/tmp/quellon-mock-logind-XXXXXX";
  // Replaces the X's in place, so pattern holds the real name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot create a directory for the mock buses");
  }
  directory_ = pattern;
}

MockLogind::~MockLogind() {
  // Stops the processes while their directory still exists; the script is told which buses to end
  // through that path.
  Stop();
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(directory_, ignored);
}

std::string MockLogind::SystemBusAddress() const {
  return "unix:path=" + directory_ + "/system_bus_socket";
}

std::string MockLogind::SessionBusAddress() const {
  return "unix:path=" + directory_ + "/session_bus_socket";
}

bool MockLogind::Start(const Options& options) {
  std::vector<std::string> arguments{"start", "--session-id", options.SessionId};
  if (options.SessionBus) arguments.emplace_back("--session-bus");
  if (options.AccessibilityBus) arguments.emplace_back("--accessibility");
  if (!options.WithLogind) arguments.emplace_back("--without-logind");
  if (!options.SessionByPid) arguments.emplace_back("--no-session-by-pid");
  return Run(std::move(arguments));
}

bool MockLogind::AddService(const std::string& name) {
  return Run({"add-service", name});
}

bool MockLogind::Refuse(const std::string& method, const std::string& service,
                        const std::string& error) {
  return Run({"refuse", "--service", service, "--error", error, method});
}

bool MockLogind::Delay(const std::string& method, double seconds, const std::string& service) {
  return Run({"delay", "--service", service, "--seconds", std::to_string(seconds), method});
}

bool MockLogind::Pause(const std::string& service) {
  return Run({"pause", "--service", service});
}

bool MockLogind::Resume(const std::string& service) {
  return Run({"resume", "--service", service});
}

bool MockLogind::Clear(const std::string& service) {
  return Run({"clear", "--service", service});
}

void MockLogind::Stop() {
  Run({"stop"});
}

std::vector<std::string> MockLogind::Calls(const std::string& service) {
  std::string output;
  std::vector<std::string> calls;
  if (!Run({"calls", "--service", service}, &output)) {
    // A marker line instead of an empty list: a failed query must not pass for "no calls
    // received".
    calls.emplace_back("<calls of " + service + " unavailable>");
    return calls;
  }
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) calls.push_back(line);
  return calls;
}

bool MockLogind::Run(std::vector<std::string> arguments, std::string* output) {
  std::vector<std::string> words{kPython, QUELLON_MOCK_LOGIND_SCRIPT};
  words.insert(words.end(), arguments.begin(), arguments.end());
  words.emplace_back("--dir");
  words.push_back(directory_);
  // argv points into the strings of words, so words must not change until the spawn is done.
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[1]);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, kPython, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With this copy of the write end open, the read loop below would never see the end of the pipe.
  close(pipe_ends[1]);

  // The daemons the script starts write elsewhere, so the pipe ends with it.
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t count = read(pipe_ends[0], buffer, sizeof buffer);
    if (count > 0) {
      text.append(buffer, static_cast<std::size_t>(count));
    } else if (count == 0 || errno != EINTR) {
      break;
    }
  }
  close(pipe_ends[0]);
  // No child exists in this case, so there is nothing to wait for.
  if (spawned != 0) return false;

  // Waiting comes after the pipe is drained: a script with more output than the pipe holds would
  // otherwise block, and so would this.
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (output != nullptr) *output = std::move(text);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
