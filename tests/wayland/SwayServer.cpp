/*
 * Runs sway under another user account and drives it through two command-line clients, swaymsg and
 * grim. Start makes the folders, writes the configuration, launches the process and then polls the
 * runtime folder for the IPC socket. The path it finds there is kept in ipcSocket_, which Swaymsg
 * passes on, so Swaymsg depends on Start having found it.
 */
#include "tests/wayland/SwayServer.h"

#include <pwd.h>

#include <fstream>
#include <thread>

namespace wayland_e2e {

using namespace std::chrono_literals;

bool SwayServer::Start(int scale, const std::string& extraConfig) {
  const passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr) return Fail("there is no user \"nobody\" to run sway as");
  if (!MakeDirectories(nobody->pw_uid, nobody->pw_gid)) return false;
  const std::filesystem::path config = Directory() / "sway.config";
  // The stream is a temporary, closed at the end of this statement, so the whole text is on disk
  // before sway is launched.
  std::ofstream(config) << "xwayland disable\n"
                        << "output HEADLESS-1 mode 1024x768 position 0 0 scale " << scale << "\n"
                        << "output * background #000000 solid_color\n"
                        << "default_border none\n"
                        << extraConfig << "\n";
  // This sets the mode outright, whatever the umask left: the file belongs to the tests' user, yet
  // sway must read it as "nobody".
  std::filesystem::permissions(config, std::filesystem::perms::owner_all |
                                           std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
  e2e::ChildProcess::Options options;
  options.Argv = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "sway",
                  "-c",      config.string()};
  options.Environment = {{"XDG_RUNTIME_DIR", RuntimeDirectory().string()},
                         {"HOME", Directory().string()},
                         {"WLR_BACKENDS", "headless"},
                         {"WLR_RENDERER", "pixman"},
                         {"WLR_LIBINPUT_NO_DEVICES", "1"},
                         {"WAYLAND_DISPLAY", std::nullopt},
                         {"DISPLAY", std::nullopt},
                         {"SWAYSOCK", std::nullopt}};
  if (!StartAndWait(options, "")) return false;
  // The IPC socket comes after the Wayland one; sway is ready once it
  // answers there.
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  for (;;) {
    std::error_code ignored;
    // If the folder cannot be opened, the error code makes the loop empty, and the next round
    // looks again.
    for (const auto& entry : std::filesystem::directory_iterator(RuntimeDirectory(), ignored)) {
      if (entry.path().filename().string().rfind("sway-ipc.", 0) == 0) {
        ipcSocket_ = entry.path().string();
      }
    }
    // Finding the socket file is not enough, a request must also succeed. This comes before the
    // two failure checks, so an answer in the last round still counts.
    if (!ipcSocket_.empty() && Swaymsg({"-t", "get_outputs"})) return true;
    if (!Running()) return Fail("sway ended before its IPC answered");
    if (std::chrono::steady_clock::now() >= deadline) return Fail("sway's IPC did not answer");
    std::this_thread::sleep_for(20ms);
  }
}

bool SwayServer::Swaymsg(const std::vector<std::string>& arguments, std::string* output,
                         std::string* error) {
  std::vector<std::string> argv = {"swaymsg", "-r", "-s", ipcSocket_};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunClient(*this, argv, output, error);
}

bool SwayServer::Screenshot(const std::string& path, std::string* error) {
  return RunClient(*this, {"grim", path}, nullptr, error);
}

}  // namespace wayland_e2e
