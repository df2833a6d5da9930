// The Windows installer as a user meets it, under Wine on a private Xvfb:
// installed silently into a fresh prefix, the program it put down shows its
// window and locks from its Start-menu shortcut, and the uninstaller takes
// away every file, shortcut and registry key the install added. One prefix
// serves the whole run (its start costs most of the time).

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/ChildProcess.h"
#include "tests/e2e/MainWindowPicture.h"
#include "tests/e2e/PngPicture.h"
#include "tests/e2e/ScreenProbe.h"
#include "tests/platform/XvfbServer.h"
#include "tests/windows/e2e/RelayTrace.h"
#include "tests/windows/e2e/WinePrefix.h"

#ifndef QUELLON_WINDOWS_EXE
#error "QUELLON_WINDOWS_EXE must name the Windows program the installer holds"
#endif
#ifndef QUELLON_WINDOWS_INSTALLER
#error "QUELLON_WINDOWS_INSTALLER must name the installer under test"
#endif
#ifndef QUELLON_MSI_VERSION
#error "QUELLON_MSI_VERSION must give the installer's version"
#endif
#ifndef QUELLON_SOURCE_DIR
#error "QUELLON_SOURCE_DIR must name the source tree"
#endif

namespace {

using e2e::ChildProcess;
using e2e::ScreenProbe;
using Names = std::set<std::string>;
using namespace std::chrono_literals;

constexpr auto kPatience = 30s;
const ScreenProbe::Geometry kCentred{398, 349, e2e::kWindowWidth, e2e::kWindowHeight};
// The Start menu's folder of the program, in the user's or every user's menu.
const std::string kMenuFolder = "/Start Menu/Programs/Quellon";
const std::string kUninstallKey = "Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall";
// The Start-menu folder: the program and its six switches.
const Names kShortcuts = {"Quellon.lnk",          "Lock Console.lnk", "Logoff User.lnk",
                          "Restart Computer.lnk", "Power Off.lnk",    "Standby.lnk",
                          "Hibernate.lnk"};

// What a prefix holds: every path under drive_c (links not followed) and
// every registry key its files list, without their time stamps.
struct PrefixListing {
  Names Files;
  Names Keys;
};

PrefixListing ListPrefix(const std::filesystem::path& prefix) {
  PrefixListing listing;
  std::error_code error;
  const std::filesystem::path root = prefix / "drive_c";
  for (auto it = std::filesystem::recursive_directory_iterator(root, error);
       it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    listing.Files.insert(("drive_c" / std::filesystem::relative(it->path(), root)).string());
  }
  for (const char* hive : {"system.reg", "user.reg"}) {
    std::ifstream file(prefix / hive);
    for (std::string line; std::getline(file, line);) {
      if (line.empty() || line[0] != '[') continue;
      const std::size_t end = line.rfind(']');
      listing.Keys.insert(std::string(hive) + ":" + line.substr(1, end - 1));
    }
  }
  return listing;
}

Names Without(const Names& all, const Names& taken) {
  Names rest;
  std::set_difference(all.begin(), all.end(), taken.begin(), taken.end(),
                      std::inserter(rest, rest.end()));
  return rest;
}

// Whether `name`, left after the uninstall, is one of Windows Installer's
// own containers (its cache folder, its registry branches), which it keeps
// empty once it has made them: a folder or key above something the install
// added, that names no product (no "Quellon", no product or component code).
bool IsInstallersOwnContainer(const std::string& name, const Names& added, char separator) {
  static const std::regex kNamesAProduct(
      "quellon|(^|[/\\\\])(\\{[-0-9A-Fa-f]{36}\\}|[0-9A-Fa-f]{32})([/\\\\]|$)", std::regex::icase);
  if (std::regex_search(name, kNamesAProduct)) return false;
  const std::string below = name + (separator == '\\' ? "\\\\" : "/");
  return std::any_of(added.begin(), added.end(),
                     [&](const std::string& item) { return item.rfind(below, 0) == 0; });
}

// The values of a registry key as its hive file writes them, one
// "name"=value a line.
Names ValuesOfKey(const std::filesystem::path& hive, const std::string& key) {
  Names values;
  std::ifstream file(hive);
  bool inKey = false;
  for (std::string line; std::getline(file, line);) {
    if (!line.empty() && line[0] == '[') {
      inKey = line.rfind("[" + key + "]", 0) == 0;
    } else if (inKey && !line.empty() && line[0] == '"') {
      values.insert(line);
    }
  }
  return values;
}

std::string Listed(const Names& names) {
  std::string text;
  for (const std::string& name : names) text += "  " + name + "\n";
  return text.empty() ? "  (nothing)\n" : text;
}

bool SameBytes(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::ifstream first(a, std::ios::binary);
  std::ifstream second(b, std::ios::binary);
  return first && second &&
         std::equal(std::istreambuf_iterator<char>(first), std::istreambuf_iterator<char>(),
                    std::istreambuf_iterator<char>(second), std::istreambuf_iterator<char>());
}

class WineInstallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(QUELLON_WINDOWS_INSTALLER))
        << QUELLON_WINDOWS_INSTALLER
        << " is not built: run scripts/build-windows.sh --all x86_64 (wixl and msitools installed)";
    ASSERT_TRUE(xvfb_.Started()) << xvfb_.Error();
    prefix_ = std::make_unique<e2e::WinePrefix>(
        xvfb_.Name(), e2e::ProgramPrefixSettings("GetVersionExA;LockWorkStation"));
    ASSERT_TRUE(prefix_->Ready()) << prefix_->Error();
    probe_ = std::make_unique<ScreenProbe>(xvfb_.Name());
    ASSERT_TRUE(probe_->Connected());
  }

  std::filesystem::path Prefix() const {
    return std::filesystem::path(prefix_->Directory()) / "prefix";
  }
  // The listing once the prefix's wineserver has written its registry out.
  PrefixListing Listing() {
    prefix_->EndServer();
    return ListPrefix(Prefix());
  }
  bool Msiexec(const std::string& action) {
    return prefix_->Run(
        {"wine", "msiexec", action, "Z:" + std::string(QUELLON_WINDOWS_INSTALLER), "/qn"},
        "msiexec " + action);
  }
  // The relay trace of the shortcut's run; the window's run has none.
  std::string Trace() const { return prefix_->Directory() + "/trace.txt"; }
  ChildProcess::Options Wine(const std::vector<std::string>& arguments, bool relay) const {
    ChildProcess::Options options;
    options.Argv = {"wine"};
    options.Argv.insert(options.Argv.end(), arguments.begin(), arguments.end());
    options.Environment = prefix_->Environment(relay);
    if (relay) options.ErrorPath = Trace();
    return options;
  }
  bool MovePointerAway() {
    ChildProcess::Options options;
    options.Argv = {"xdotool", "mousemove", "--sync", "0", "0"};
    options.Environment = {{"DISPLAY", xvfb_.Name()}};
    const std::optional<int> status = e2e::RunToEnd(options, 10s);
    return status && *status == 0;
  }
  std::string WaitForPicture(const e2e::ExpectedPicture& expected) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
      std::string differences = e2e::Differences(probe_->Grab(kCentred), expected);
      if (differences.empty() || std::chrono::steady_clock::now() >= deadline) return differences;
      std::this_thread::sleep_for(50ms);
    }
  }

  testsupport::XvfbServer xvfb_;
  std::unique_ptr<e2e::WinePrefix> prefix_;
  std::unique_ptr<ScreenProbe> probe_;
};

TEST_F(WineInstallerTest, InstallsSilentlyRunsLocksAndUninstallsLeavingNothing) {
  const PrefixListing before = Listing();
  ASSERT_TRUE(Msiexec("/i")) << prefix_->Error();
  const PrefixListing installed = Listing();
  const Names addedFiles = Without(installed.Files, before.Files);
  const Names addedKeys = Without(installed.Keys, before.Keys);

  // The program with its licence in a Quellon folder, and the shortcuts in
  // the user's Start menu.
  std::filesystem::path program;
  std::filesystem::path lockShortcut;  // under drive_c
  Names programFolder;
  Names shortcuts;
  for (const std::string& file : addedFiles) {
    const std::filesystem::path path(file);
    const std::string folder = path.parent_path().string();
    const bool inMenu =
        folder.size() >= kMenuFolder.size() &&
        folder.compare(folder.size() - kMenuFolder.size(), std::string::npos, kMenuFolder) == 0;
    if (inMenu) {
      shortcuts.insert(path.filename().string());
      if (path.filename() == "Lock Console.lnk") lockShortcut = path;
    } else if (path.parent_path().filename() == "Quellon") {
      programFolder.insert(path.filename().string());
      if (path.filename() == "Quellon.exe") program = Prefix() / path;
    }
  }
  EXPECT_EQ(programFolder, (Names{"Quellon.exe", "LICENSE.txt"})) << Listed(addedFiles);
  EXPECT_EQ(shortcuts, kShortcuts) << Listed(addedFiles);
  ASSERT_FALSE(program.empty()) << "no Quellon.exe installed:\n" << Listed(addedFiles);
  EXPECT_TRUE(SameBytes(program, QUELLON_WINDOWS_EXE)) << program << " is not the build's program";
  // The uninstall entry, with the installer's name, version and publisher.
  std::string uninstallEntry;
  for (const std::string& key : addedKeys) {
    const std::size_t at = key.find(kUninstallKey + "\\\\{");
    if (at != std::string::npos) uninstallEntry = key;
  }
  ASSERT_NE(uninstallEntry, "") << "no uninstall entry among the keys added:\n"
                                << Listed(addedKeys);
  const std::size_t colon = uninstallEntry.find(':');
  const Names values =
      ValuesOfKey(Prefix() / uninstallEntry.substr(0, colon), uninstallEntry.substr(colon + 1));
  for (const std::string& value : {std::string("\"DisplayName\"=\"Quellon\""),
                                   std::string("\"DisplayVersion\"=\"" QUELLON_MSI_VERSION "\""),
                                   std::string("\"Publisher\"=\"The Quellon developers\"")}) {
    EXPECT_EQ(values.count(value), 1u) << value << " is not among\n" << Listed(values);
  }

  // The installed program shows the window the build's program shows.
  ASSERT_TRUE(MovePointerAway());
  {
    ChildProcess window;
    ASSERT_TRUE(window.Start(Wine({program.string()}, false))) << window.Error();
    ASSERT_NE(probe_->WaitForTopLevel(window.Pid(), kPatience), 0u) << "no window appeared";
    EXPECT_EQ(WaitForPicture(e2e::MainWindowPicture(QUELLON_SOURCE_DIR "/resources", 0)), "");
    if (HasFailure()) {
      e2e::WritePngPicture(
          (std::filesystem::path(::testing::TempDir()) / "quellon-installed.png").string(),
          probe_->Grab(kCentred));
    }
    window.Stop();
  }
  prefix_->EndServer();

  // Its Start-menu shortcut "Lock Console" locks, once.
  ASSERT_FALSE(lockShortcut.empty());
  std::string windowsPath = "C:" + lockShortcut.string().substr(std::string("drive_c").size());
  std::replace(windowsPath.begin(), windowsPath.end(), '/', '\\');
  // Wine's start opens a shortcut without waiting for its program: the
  // calls are awaited, then the end of every process of the prefix.
  const std::optional<int> status = e2e::RunToEnd(Wine({"start", windowsPath}, true), kPatience);
  ASSERT_TRUE(status) << "start did not end";
  EXPECT_EQ(*status, 0) << ChildProcess::Describe(*status);
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (e2e::RelayedCallsInFile(Trace()).empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(50ms);
  }
  ChildProcess::Options waitForServer = Wine({}, false);
  waitForServer.Argv = {"wineserver", "-w"};
  ASSERT_TRUE(e2e::RunToEnd(waitForServer, kPatience)) << "the shortcut's program did not end";
  EXPECT_EQ(e2e::RelayedCallsInFile(Trace()), std::vector<std::string>{"LockWorkStation()"});

  ASSERT_TRUE(Msiexec("/x")) << prefix_->Error();
  const PrefixListing after = Listing();
  // Nothing is left that was not there before, beyond Windows Installer's
  // own emptied containers.
  Names strayFiles;
  for (const std::string& file : Without(after.Files, before.Files)) {
    if (!IsInstallersOwnContainer(file, addedFiles, '/') ||
        !std::filesystem::is_empty(Prefix() / file)) {
      strayFiles.insert(file);
    }
  }
  Names strayKeys;
  for (const std::string& key : Without(after.Keys, before.Keys)) {
    if (!IsInstallersOwnContainer(key, addedKeys, '\\')) strayKeys.insert(key);
  }
  EXPECT_EQ(Listed(strayFiles), Listed({})) << "files the uninstaller left";
  EXPECT_EQ(Listed(strayKeys), Listed({})) << "registry keys the uninstaller left";
  std::cout << "installed:\n"
            << Listed(addedFiles) << "registry keys added:\n"
            << Listed(addedKeys) << "left after the uninstall (emptied containers):\n"
            << Listed(Without(after.Files, before.Files))
            << Listed(Without(after.Keys, before.Keys));
}

}  // namespace
