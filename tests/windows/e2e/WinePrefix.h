#pragma once
// A Wine prefix of a test program's own, on a given X display: made once
// (wineboot), then given the registry values a test needs (a REGEDIT4
// text). Its wineserver is ended and the prefix deleted when the object
// goes.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

// The registry of a prefix the program runs in as the tests expect it:
// Windows 10, Wine's relay trace listing the functions `relayInclude` names
// (";"-separated), no visual style, and the system colours the previewer
// draws with (Wine's own differ from Windows's).
std::string ProgramPrefixSettings(const std::string& relayInclude);

class WinePrefix {
 public:
  WinePrefix(const std::string& display, const std::string& registry);
  ~WinePrefix();
  WinePrefix(const WinePrefix&) = delete;
  WinePrefix& operator=(const WinePrefix&) = delete;

  bool Ready() const { return error_.empty(); }
  // Why the prefix could not be made.
  const std::string& Error() const { return error_; }
  const std::string& Directory() const { return directory_; }

  // The environment a Wine program runs with here; `relay` turns Wine's
  // relay trace on (which functions it lists is the registry's RelayInclude).
  std::map<std::string, std::optional<std::string>> Environment(bool relay) const;

  // Runs a Wine tool (wineboot, wine reg ...) here to its end.
  bool Run(const std::vector<std::string>& argv, const std::string& what);
  // Ends the prefix's wineserver and every Wine process in it.
  void EndServer();

 private:
  std::string display_;
  std::string directory_;
  std::string error_;
};

}  // namespace e2e
