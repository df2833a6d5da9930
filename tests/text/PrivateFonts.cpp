/*
 * Builds a throw-away font tree and points the process at it through environment variables. The
 * constructor makes the directories, the configuration and one face before it touches a variable,
 * and changes the time stamps last. A failure on the way leaves a message in problem_ and the
 * environment as it was. The destructor puts the environment back before it deletes the tree, so
 * code meant to see the private fonts must run while the object lives.
 */
#include "tests/text/PrivateFonts.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace texttest {

namespace fs = std::filesystem;

ScopedVariable::ScopedVariable(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
  // Copied at once, because a later setenv or unsetenv may invalidate the pointer. saved_ stays
  // empty for a variable that was not set, which is not the same as one set to an empty string.
  if (const char* old = std::getenv(name_.c_str())) saved_ = old;
  if (value) {
    setenv(name_.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

ScopedVariable::~ScopedVariable() {
  if (saved_) {
    setenv(name_.c_str(), saved_->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

fs::path SystemFace(const std::string& fileName) {
  return fs::path("/usr/share/fonts/truetype/dejavu") / fileName;
}

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

PrivateFonts::PrivateFonts() {
  std::string pattern = (fs::temp_directory_path() / "quellon-fonts-XXXXXX").string();
  // mkdtemp writes the real name over the X's, so it needs a writable buffer. On failure root_
  // stays empty, and the destructor then deletes nothing.
  if (mkdtemp(pattern.data()) == nullptr) {
    problem_ = "cannot make a temporary directory";
    return;
  }
  root_ = pattern;
  std::error_code error;
  for (const fs::path& directory :
       {ConfigDirectory(), FontSubdirectory(), root_ / "fontconfig-cache", root_ / "cache"}) {
    // Parents are made as well: conf.d brings config, where fonts.conf goes, and more brings
    // fonts.
    fs::create_directories(directory, error);
  }
  // fontconfig's cache goes here too, not into the user's.
  WriteFile(ConfigFile(),
            "<?xml version=\"1.0\"?>\n"
            "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
            "<fontconfig>\n"
            "  <dir>" +
                FontDirectory().string() +
                "</dir>\n"
                "  <cachedir>" +
                (root_ / "fontconfig-cache").string() +
                "</cachedir>\n"
                "  <include ignore_missing=\"yes\">" +
                ConfigDirectory().string() +
                "</include>\n"
                "</fontconfig>\n");
  AddFace("DejaVuSans.ttf");
  // AddFace drops its errors, so the copy itself is looked for.
  if (!fs::exists(FontDirectory() / "DejaVuSans.ttf")) {
    problem_ = "cannot copy " + SystemFace("DejaVuSans.ttf").string();
    return;
  }
  variables_.push_back(std::make_unique<ScopedVariable>("FONTCONFIG_FILE", ConfigFile().string()));
  variables_.push_back(
      std::make_unique<ScopedVariable>("XDG_CONFIG_HOME", UserConfigHome().string()));
  variables_.push_back(
      std::make_unique<ScopedVariable>("XDG_DATA_HOME", (root_ / "xdg-data").string()));
  // Must follow the last write, which would give its file a fresh time stamp.
  Backdate(std::chrono::hours(1));
}

PrivateFonts::~PrivateFonts() {
  variables_.clear();
  std::error_code ignored;
  if (!root_.empty()) fs::remove_all(root_, ignored);
}

platform::FreeTypeText::Options PrivateFonts::Options() const {
  platform::FreeTypeText::Options options;
  options.CacheFile = CacheFile().string();
  return options;
}

platform::FreeTypeText::Options PrivateFonts::Uncached() {
  return platform::FreeTypeText::Options{};
}

void PrivateFonts::AddFace(const std::string& fileName, const fs::path& directory) {
  std::error_code ignored;
  fs::copy_file(SystemFace(fileName), (directory.empty() ? FontDirectory() : directory) / fileName,
                fs::copy_options::overwrite_existing, ignored);
}

void PrivateFonts::Backdate(std::chrono::seconds ago) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // Whole seconds are subtracted and the nanoseconds kept, so one call gives the whole tree a
  // single time.
  const timespec then{now.tv_sec - static_cast<time_t>(ago.count()), now.tv_nsec};
  const timespec times[2] = {then, then};
  std::error_code ignored;
  std::vector<fs::path> paths;
  // The paths are gathered before a time stamp is changed. The walk does not yield root_ itself,
  // so it is added afterwards.
  for (fs::recursive_directory_iterator it(root_, ignored), end; it != end; it.increment(ignored)) {
    paths.push_back(it->path());
  }
  paths.push_back(root_);
  for (const fs::path& path : paths) utimensat(AT_FDCWD, path.c_str(), times, 0);
}

}  // namespace texttest
