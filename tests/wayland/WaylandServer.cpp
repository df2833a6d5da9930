/*
 * Gives a compositor a private folder, starts it as a child process, holds the caller until a
 * client can connect, and runs client programs against it. A derived server calls MakeDirectories
 * first, because the error log and the search for the socket use the paths it sets, and then
 * StartAndWait. That call records the socket's name, which ClientEnvironment passes on to
 * RunClient's programs. A failed start returns false and keeps its reason for Error().
 */
#include "tests/wayland/WaylandServer.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace wayland_e2e {

using namespace std::chrono_literals;

namespace {

std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// True when a client can connect to the socket at `path`.
bool Accepts(const std::filesystem::path& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  // The address starts zeroed and a path that fills sun_path is refused, so the copied text keeps
  // its terminating zero: with Linux's 108 bytes, 107 characters fit and 108 do not.
  if (text.size() >= sizeof address.sun_path) {
    close(fd);
    return false;
  }
  text.copy(address.sun_path, text.size());
  const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

}  // namespace

WaylandServer::~WaylandServer() {
  // Stopped before the removal, since its socket and log lie in that folder. The error_code form
  // of remove_all matters in a destructor, where a thrown exception would end the test program.
  process_.Stop();
  if (!directory_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }
}

std::string WaylandServer::Error() const {
  const std::string log = directory_.empty() ? std::string() : ReadWhole(ErrorLog());
  return error_ + (log.empty() ? "" : "; the compositor's standard error:\n" + log);
}

bool WaylandServer::Fail(const std::string& why) {
  error_ = why;
  return false;
}

Environment WaylandServer::ClientEnvironment() const {
  return {{"XDG_RUNTIME_DIR", runtime_.string()},
          {"WAYLAND_DISPLAY", socket_},
          {"DISPLAY", std::nullopt}};
}

bool WaylandServer::MakeDirectories(uid_t owner, gid_t group) {
  // A writable array, because mkdtemp puts the name it chose over the X's.
  char pattern[] = "/tmp/quellon-wayland-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return Fail("cannot make a private folder");
  directory_ = pattern;
  // The compositor's user passes through to its runtime folder and reads
  // the configuration; nothing else of the folder is its.
  std::filesystem::permissions(directory_, std::filesystem::perms::owner_all |
                                               std::filesystem::perms::group_exec |
                                               std::filesystem::perms::others_exec);
  runtime_ = directory_ / "run";
  std::filesystem::create_directory(runtime_);
  std::filesystem::permissions(runtime_, std::filesystem::perms::owner_all);
  // After the mode is set: once another user owns the folder, an unprivileged process could no
  // longer change it.
  if (chown(runtime_.c_str(), owner, group) != 0) {
    return Fail("cannot give the runtime folder to the compositor's user");
  }
  return true;
}

bool WaylandServer::StartAndWait(e2e::ChildProcess::Options options, const std::string& socket) {
  options.ErrorPath = ErrorLog().string();
  if (!process_.Start(options)) return Fail(process_.Error());
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  for (;;) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(runtime_, ignored)) {
      const std::string name = entry.path().filename().string();
      // Without a given name, "wayland-0" matches but its lock file "wayland-0.lock" does not.
      const bool wanted =
          socket.empty() ? name.rfind("wayland-", 0) == 0 && name.find('.') == std::string::npos
                         : name == socket;
      // The socket's file appears at bind(), before listen(), so only a successful connection
      // shows that clients can start.
      if (wanted && entry.is_socket(ignored) && Accepts(entry.path())) {
        socket_ = name;
        return true;
      }
    }
    if (!process_.Running()) return Fail(options.Argv.front() + " ended before it listened");
    if (std::chrono::steady_clock::now() >= deadline) {
      return Fail(options.Argv.front() + " made no socket in time");
    }
    std::this_thread::sleep_for(20ms);
  }
}

bool RunClient(const WaylandServer& server, std::vector<std::string> argv, std::string* output,
               std::string* error, std::chrono::milliseconds timeout) {
  e2e::ChildProcess::Options options;
  options.Argv = std::move(argv);
  options.Environment = server.ClientEnvironment();
  const std::filesystem::path out = server.Directory() / "client-stdout.txt";
  const std::filesystem::path err = server.Directory() / "client-stderr.txt";
  // The names are fixed per server, so clients of one server must run one after another.
  options.OutputPath = out.string();
  options.ErrorPath = err.string();
  std::string failure;
  const std::optional<int> status = e2e::RunToEnd(options, timeout, &failure);
  if (output != nullptr) *output = ReadWhole(out);
  const bool ok = status && *status == 0;
  if (!ok && error != nullptr) {
    std::ostringstream said;
    said << options.Argv.front()
         << " failed: " << (status ? e2e::ChildProcess::Describe(*status) : "it did not end") << " "
         << failure << " " << ReadWhole(err);
    *error = said.str();
  }
  return ok;
}

}  // namespace wayland_e2e
