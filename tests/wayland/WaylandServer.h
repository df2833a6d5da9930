#pragma once
// A private Wayland compositor for one test: its own runtime folder, its
// socket there, ended by its process id when the object goes. Clients reach
// it through ClientEnvironment(). The kinds (headless sway, headless
// weston, the tests' own compositor) start it each in their way.

#include <sys/types.h>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "tests/e2e/ChildProcess.h"

namespace wayland_e2e {

using Environment = std::map<std::string, std::optional<std::string>>;

// Generous: the sanitizer build runs every program several times slower.
inline constexpr std::chrono::milliseconds kPatience{20'000};

class WaylandServer {
 public:
  WaylandServer() = default;
  virtual ~WaylandServer();
  WaylandServer(const WaylandServer&) = delete;
  WaylandServer& operator=(const WaylandServer&) = delete;

  // Why the compositor did not start, with what it wrote on standard error.
  std::string Error() const;
  const std::filesystem::path& Directory() const { return directory_; }
  const std::filesystem::path& RuntimeDirectory() const { return runtime_; }
  const std::string& SocketName() const { return socket_; }
  // XDG_RUNTIME_DIR and WAYLAND_DISPLAY of this compositor; no DISPLAY.
  Environment ClientEnvironment() const;
  bool Running() { return process_.Running(); }
  pid_t Pid() const { return process_.Pid(); }

 protected:
  // A private folder, and in it the runtime folder "run" (0700) owned by
  // `owner` (the compositor's user); the folder itself only to be passed.
  bool MakeDirectories(uid_t owner, gid_t group);
  // Starts the compositor and waits until a socket named `socket` (empty:
  // any "wayland-N") is in the runtime folder and a client connects.
  bool StartAndWait(e2e::ChildProcess::Options options, const std::string& socket);
  bool Fail(const std::string& why);
  std::filesystem::path ErrorLog() const { return directory_ / "compositor-stderr.txt"; }

  e2e::ChildProcess process_;

 private:
  std::filesystem::path directory_;
  std::filesystem::path runtime_;
  std::string socket_;
  std::string error_;
};

// Runs `argv` as a client of `server` within `timeout`; true when it ends
// with 0. Its standard output goes to `output` when given; why not, into
// `error`.
bool RunClient(const WaylandServer& server, std::vector<std::string> argv,
               std::string* output = nullptr, std::string* error = nullptr,
               std::chrono::milliseconds timeout = kPatience);

}  // namespace wayland_e2e
