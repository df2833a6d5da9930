/*
 * Starts one program with posix_spawn and follows it by polling waitpid until its status can be
 * collected. Start finds the program and builds its environment, and on success stores the process
 * id that the later calls work on. Wait collects the status once and keeps it in status_, and
 * Running and Stop both go through Wait, so a process already collected is neither waited for nor
 * signalled again. The destructor calls Stop, which is how RunToEnd ends a program that outlives
 * its timeout.
 */
#include "tests/e2e/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace e2e {

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(5);
constexpr auto kGracePeriod = std::chrono::seconds(3);

// Inherited entries whose name is in `changes` are dropped first, then those with a value are
// added, so a changed name appears once. With A=1 inherited, {A: "2"} gives A=2 and {A: nullopt}
// leaves A out.
std::vector<std::string> MergedEnvironment(
    const std::map<std::string, std::optional<std::string>>& changes) {
  std::vector<std::string> merged;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    if (!changes.contains(text.substr(0, text.find('=')))) merged.push_back(text);
  }
  for (const auto& [name, value] : changes) {
    if (value) merged.push_back(name + "=" + *value);
  }
  return merged;
}

// The pointers lead into the strings of `words`, which must outlive them and stay unchanged. The
// closing null marks the end of the list for posix_spawn.
std::vector<char*> Pointers(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

ChildProcess::~ChildProcess() {
  Stop();
}

bool ChildProcess::Start(const Options& options) {
  if (options.Argv.empty()) {
    error_ = "no program named";
    return false;
  }
  std::vector<std::string> argv = options.Argv;
  std::vector<std::string> env = MergedEnvironment(options.Environment);
  std::vector<char*> argvPointers = Pointers(argv);
  std::vector<char*> envPointers = Pointers(env);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  const int writeFlags = O_WRONLY | O_CREAT | O_TRUNC;
  posix_spawn_file_actions_addopen(
      &actions, STDOUT_FILENO,
      options.OutputPath.empty() ? "/dev/null" : options.OutputPath.c_str(), writeFlags, 0644);
  posix_spawn_file_actions_addopen(
      &actions, STDERR_FILENO, options.ErrorPath.empty() ? "/dev/null" : options.ErrorPath.c_str(),
      writeFlags, 0644);
  // posix_spawnp searches the caller's PATH; the child's own PATH must
  // decide, so the search happens in a shell-free way here.
  std::string program = argv.front();
  if (program.find('/') == std::string::npos) {
    auto path = options.Environment.find("PATH");
    const char* search = path != options.Environment.end() && path->second ? path->second->c_str()
                                                                           : std::getenv("PATH");
    std::string directories = search != nullptr ? search : "/usr/bin:/bin";
    // Tries the directories from left to right and takes the first executable match. For "/a:/b"
    // start is 0, then 3, then 6, which is past the size of 5 and ends the loop.
    for (std::size_t start = 0; start <= directories.size();) {
      std::size_t end = directories.find(':', start);
      if (end == std::string::npos) end = directories.size();
      std::string candidate = directories.substr(start, end - start) + "/" + argv.front();
      if (access(candidate.c_str(), X_OK) == 0) {
        program = candidate;
        break;
      }
      start = end + 1;
    }
  }
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argvPointers.data(),
                                  envPointers.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself, so errno is not consulted.
  if (spawned != 0) {
    error_ = "cannot start " + argv.front() + ": " + std::strerror(spawned);
    return false;
  }
  pid_ = pid;
  status_.reset();
  return true;
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds timeout) {
  // A collected process id may be given to another process, so a known status is returned without
  // calling waitpid again.
  if (status_ || pid_ <= 0) return status_;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    // WNOHANG gives 0 while the program runs. The deadline is tested only afterwards, so a timeout
    // of 0 still looks once, which Running relies on.
    const pid_t got = waitpid(pid_, &status, WNOHANG);
    if (got == pid_) {
      status_ = status;
      return status_;
    }
    if (got < 0 && errno != EINTR) return std::nullopt;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(kPollInterval);
  }
}

bool ChildProcess::Running() {
  return pid_ > 0 && !Wait(std::chrono::milliseconds(0));
}

// Until its status is collected, an ended child keeps its process id, so neither signal can reach
// another process.
void ChildProcess::Stop() {
  if (!Running()) return;
  kill(pid_, SIGTERM);
  if (Wait(std::chrono::duration_cast<std::chrono::milliseconds>(kGracePeriod))) return;
  kill(pid_, SIGKILL);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  status_ = status;
}

// Takes the raw wait status, not an exit code: on Linux 768 reads as "exit code 3" and 9 as
// "killed by signal 9".
std::string ChildProcess::Describe(int status) {
  if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  return "wait status " + std::to_string(status);
}

std::optional<int> RunToEnd(const ChildProcess::Options& options, std::chrono::milliseconds timeout,
                            std::string* error) {
  ChildProcess child;
  if (!child.Start(options)) {
    if (error != nullptr) *error = child.Error();
    return std::nullopt;
  }
  std::optional<int> status = child.Wait(timeout);
  if (!status && error != nullptr) {
    *error =
        options.Argv.front() + " did not end within " + std::to_string(timeout.count()) + " ms";
  }
  return status;
}

}  // namespace e2e
