/*
 * Makes a throwaway Wine prefix in a new directory under /tmp, loads registry settings into it,
 * and deletes it when the object goes. The constructor starts the prefix, has regedit import the
 * caller's text, then ends the session so that the next program reads the new settings. Commands
 * share one environment, which ties them to this prefix and display. If the directory, the start
 * or the import fails, the reason stays in error_ and the later steps are skipped.
 */
#include "tests/windows/e2e/WinePrefix.h"

#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/DefaultSystemColors.h"
#include "tests/e2e/ChildProcess.h"

namespace e2e {

using namespace std::chrono_literals;

// The text of relayInclude goes between the quotes unchanged, so it must already be valid inside a
// .reg string. Several functions are parted by semicolons, as in "GetVersionExA;LockWorkStation".
std::string ProgramPrefixSettings(const std::string& relayInclude) {
  std::string text = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Wine]\n\"Version\"=\"win10\"\n\n";
  text +=
      "[HKEY_CURRENT_USER\\Software\\Wine\\Debug]\n\"RelayInclude\"=\"" + relayInclude + "\"\n\n";
  // The position is the system colour index handed to DefaultSysColor, so the order matters:
  // "Window" is entry 5 and takes colour 5. Dropping or moving a name would give every later one
  // its neighbour's colour.
  static const char* const kColorNames[] = {"Scrollbar",
                                            "Background",
                                            "ActiveTitle",
                                            "InactiveTitle",
                                            "Menu",
                                            "Window",
                                            "WindowFrame",
                                            "MenuText",
                                            "WindowText",
                                            "TitleText",
                                            "ActiveBorder",
                                            "InactiveBorder",
                                            "AppWorkSpace",
                                            "Hilight",
                                            "HilightText",
                                            "ButtonFace",
                                            "ButtonShadow",
                                            "GrayText",
                                            "ButtonText",
                                            "InactiveTitleText",
                                            "ButtonHilight",
                                            "ButtonDkShadow",
                                            "ButtonLight",
                                            "InfoText",
                                            "InfoWindow",
                                            "ButtonAlternateFace",
                                            "HotTrackingColor",
                                            "GradientActiveTitle",
                                            "GradientInactiveTitle",
                                            "MenuHilight",
                                            "MenuBar"};
  // The visual style would put its own colours in place on the desktop's
  // first start.
  text +=
      "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\ThemeManager]\n"
      "\"ThemeActive\"=\"0\"\n\n";
  text += "[HKEY_CURRENT_USER\\Control Panel\\Colors]\n";
  for (int index = 0; index < static_cast<int>(std::size(kColorNames)); ++index) {
    const std::uint32_t color = platform::DefaultSysColor(index);  // 0x00BBGGRR
    // The registry wants decimal red, green, blue, and red is the lowest byte: 0x00C8D0D4 becomes
    // "212 208 200".
    text += "\"" + std::string(kColorNames[index]) + "\"=\"" + std::to_string(color & 0xFF) + " " +
            std::to_string((color >> 8) & 0xFF) + " " + std::to_string((color >> 16) & 0xFF) +
            "\"\n";
  }
  return text;
}

WinePrefix::WinePrefix(const std::string& display, const std::string& registry)
    : display_(display) {
  // mkdtemp writes the final name over the X's, so this must be a writable array. directory_ stays
  // empty until it succeeds, which the destructor relies on.
  char pattern[] = "/tmp/quellon-wine-e2e-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    error_ = "cannot make a directory for the Wine prefix";
    return;
  }
  directory_ = pattern;
  // Its first start makes the prefix: 10 to 15 seconds.
  if (!Run({"wineboot", "--init"}, "wineboot --init")) return;
  const std::string file = directory_ + "/settings.reg";
  // The temporary stream closes at the end of this statement, so the file is complete before
  // regedit opens it through Z:, Wine's drive for the root directory.
  std::ofstream(file) << registry;
  if (!Run({"wine", "regedit", "/S", "Z:" + file}, "importing " + file)) return;
  // A running session keeps the settings it started with (the system
  // colours among them): the next program starts a new one.
  EndServer();
}

WinePrefix::~WinePrefix() {
  if (directory_.empty()) return;
  // The server goes first, since it writes the registry into the prefix as it ends.
  EndServer();
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

// The prefix is a subdirectory, which keeps settings.reg and the logs beside it out of its
// contents. With relay set, Wine traces calls to stderr; otherwise its debug output is silenced.
std::map<std::string, std::optional<std::string>> WinePrefix::Environment(bool relay) const {
  return {
      {"DISPLAY", display_},
      {"WINEPREFIX", directory_ + "/prefix"},
      {"WINEARCH", "win64"},
      {"WINEDEBUG", relay ? "+relay" : "-all"},
      // No Mono or Gecko installers: nothing here needs them.
      {"WINEDLLOVERRIDES", "mscoree,mshtml="},
  };
}

// Succeeds only on exit status 0. Otherwise error_ gets the status, or the runner's own error if
// there is none, followed by what the tool wrote to stderr.
bool WinePrefix::Run(const std::vector<std::string>& argv, const std::string& what) {
  ChildProcess::Options options;
  options.Argv = argv;
  options.Environment = Environment(false);
  options.ErrorPath = directory_ + "/tool-stderr.txt";
  std::string error;
  const std::optional<int> status = RunToEnd(options, 120s, &error);
  if (status && *status == 0) return true;
  std::ifstream log(options.ErrorPath);
  std::stringstream text;
  text << log.rdbuf();
  error_ =
      what + " failed (" + (status ? ChildProcess::Describe(*status) : error) + "): " + text.str();
  return false;
}

void WinePrefix::EndServer() {
  ChildProcess::Options options;
  options.Argv = {"wineserver", "-k"};
  options.Environment = Environment(false);
  RunToEnd(options, 30s);
}

}  // namespace e2e
