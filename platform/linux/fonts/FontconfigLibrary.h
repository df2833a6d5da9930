#pragma once
// fontconfig, loaded only when a font has to be matched: the library is
// opened with dlopen and its configuration and font lists read, which is
// most of what a start would otherwise spend on text.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/fonts/FontMatch.h"
#include "platform/linux/fonts/FontMatchCache.h"

namespace platform {

class FontconfigLibrary {
 public:
  static constexpr const char* kSystemLibrary = "libfontconfig.so.1";

  // Null when the library cannot be loaded, lacks a function used here, or
  // cannot read its configuration.
  static std::unique_ptr<FontconfigLibrary> Load(const std::string& library);
  ~FontconfigLibrary();
  FontconfigLibrary(const FontconfigLibrary&) = delete;
  FontconfigLibrary& operator=(const FontconfigLibrary&) = delete;

  // The best face for a family name with the system's substitutes, or
  // nothing when fontconfig has no face file at all.
  std::optional<FontMatch> Match(const std::string& family, bool bold, bool italic);

  // Every path whose change can change an answer: the configuration files
  // read and their directories, the configured font directories and those
  // below them, the user's configuration places (which count by their
  // absence too) and the library itself.
  std::vector<std::string> WatchedPaths() const;

  // The rest of what steers the answers, known without loading anything:
  // the environment fontconfig reads and the program's name, which
  // configuration rules can test.
  static std::vector<FontSetting> Settings();

  // Whether a matched face is itself bold or slanted; a style it lacks is
  // synthesised.
  static bool IsBold(int weight);
  static bool IsSlanted(int slant);

 private:
  struct Impl;
  explicit FontconfigLibrary(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
