/*
 * Starts a headless weston on a fixed socket name and takes pictures of its output by running
 * weston's screenshot program as a client. Start must have succeeded before Screenshot, which
 * needs the private folder and the running compositor.
 */
#include "tests/wayland/WestonServer.h"

#include <unistd.h>

#include <fstream>

namespace wayland_e2e {

bool WestonServer::Start() {
  if (!MakeDirectories(getuid(), getgid())) return false;
  const std::filesystem::path config = Directory() / "weston.ini";
  // The unnamed stream closes at the end of this statement, so the file is complete before weston
  // reads it.
  std::ofstream(config)
      << "[core]\nidle-time=0\n[shell]\nbackground-color=0xff000000\npanel-position=none\n";
  e2e::ChildProcess::Options options;
  options.Argv = {"weston",
                  "--backend=headless-backend.so",
                  "--use-pixman",
                  "--width=1024",
                  "--height=768",
                  "--shell=desktop-shell.so",
                  "--socket=wayland-quellon",
                  "--debug",
                  "--config=" + config.string()};
  options.Environment = {{"XDG_RUNTIME_DIR", RuntimeDirectory().string()},
                         {"HOME", Directory().string()},
                         {"WAYLAND_DISPLAY", std::nullopt},
                         {"DISPLAY", std::nullopt}};
  return StartAndWait(options, "wayland-quellon");
}

bool WestonServer::Screenshot(const std::string& path, std::string* error) {
  // weston-screenshooter writes wayland-screenshot-<time>.png into its
  // working folder: a fresh one each time.
  const std::filesystem::path folder = Directory() / "shots";
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  std::filesystem::create_directory(folder);
  // A child process inherits the working folder, which belongs to the whole test process; it is
  // put back before the result is looked at, so a failed run restores it too.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  const bool ran = RunClient(*this, {"weston-screenshooter"}, nullptr, error);
  std::filesystem::current_path(before);
  if (!ran) return false;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".png") {
      // A relative path counts from the restored working folder. A rename cannot cross file
      // systems, so the target must be on the private folder's one; a failure throws.
      std::filesystem::rename(entry.path(), path);
      return true;
    }
  }
  if (error != nullptr) *error = "weston-screenshooter wrote no picture";
  return false;
}

}  // namespace wayland_e2e
