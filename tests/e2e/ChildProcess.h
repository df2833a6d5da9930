#pragma once
// One program started for a test: its own environment, its standard error
// kept in a file, ended by its process id when the object goes.

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

class ChildProcess {
 public:
  struct Options {
    std::vector<std::string> Argv;  // Argv[0] is found through PATH unless it holds a slash
    // Variables set (or, with an empty optional, removed) on top of this
    // process's environment. PATH here also decides where Argv[0] is found.
    std::map<std::string, std::optional<std::string>> Environment;
    // Standard error goes here; empty: /dev/null. Standard output too, with
    // Output.
    std::string ErrorPath;
    std::string OutputPath;
  };

  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // False (with Error() saying why) when the program could not be started.
  bool Start(const Options& options);
  pid_t Pid() const { return pid_; }
  const std::string& Error() const { return error_; }

  // The wait status once the program has ended within `timeout`; nothing
  // while it still runs.
  std::optional<int> Wait(std::chrono::milliseconds timeout);
  bool Running();
  // SIGTERM, then SIGKILL after a grace period; collects the status.
  void Stop();

  // "exit code 3", "killed by signal 11", for messages.
  static std::string Describe(int status);

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::string error_;
};

// Runs a program to its end; the wait status, or nothing when it could not
// start or did not end within `timeout` (it is then killed).
std::optional<int> RunToEnd(const ChildProcess::Options& options, std::chrono::milliseconds timeout,
                            std::string* error = nullptr);

}  // namespace e2e
