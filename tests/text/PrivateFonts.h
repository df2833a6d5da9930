#pragma once
// A private fontconfig set-up for a test, in a temporary directory:
// FONTCONFIG_FILE names a fonts.conf whose font directory holds a copy of
// DejaVu Sans (and an empty subdirectory), fontconfig's own cache and the
// font-match and glyph caches live there too, and XDG_CONFIG_HOME and
// XDG_DATA_HOME point at places in it that do not exist yet. Everything is dated an hour
// back, so that a change a test makes shows in the time stamps. The
// environment is restored and the directory removed at the end.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/fonts/FreeTypeText.h"

namespace texttest {

// Sets (or, with no value, removes) an environment variable for its scope.
class ScopedVariable {
 public:
  ScopedVariable(std::string name, const std::optional<std::string>& value);
  ~ScopedVariable();
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

// A DejaVu face file of the system's.
std::filesystem::path SystemFace(const std::string& fileName);

// Writes `text` to `path`, replacing what is there.
void WriteFile(const std::filesystem::path& path, const std::string& text);
std::string ReadFile(const std::filesystem::path& path);

class PrivateFonts {
 public:
  PrivateFonts();
  ~PrivateFonts();
  PrivateFonts(const PrivateFonts&) = delete;
  PrivateFonts& operator=(const PrivateFonts&) = delete;

  // Empty when the set-up is whole; what went wrong otherwise.
  const std::string& Problem() const { return problem_; }

  const std::filesystem::path& Root() const { return root_; }
  std::filesystem::path ConfigFile() const { return root_ / "config" / "fonts.conf"; }
  std::filesystem::path ConfigDirectory() const { return root_ / "config" / "conf.d"; }
  std::filesystem::path FontDirectory() const { return root_ / "fonts"; }
  std::filesystem::path FontSubdirectory() const { return root_ / "fonts" / "more"; }
  std::filesystem::path UserConfigHome() const { return root_ / "xdg-config"; }
  std::filesystem::path CacheFile() const { return root_ / "cache" / "quellon" / "font-matches"; }
  std::filesystem::path GlyphFile() const { return root_ / "cache" / "quellon" / "glyphs"; }

  // The engine's options: the private cache, the system's fontconfig.
  platform::FreeTypeText::Options Options() const;
  // The same without a cache: what fontconfig says now.
  static platform::FreeTypeText::Options Uncached();

  // Copies a face of the system's into a directory (the font directory
  // unless named).
  void AddFace(const std::string& fileName, const std::filesystem::path& directory = {});
  // Dates every file and directory below the root `ago` back.
  void Backdate(std::chrono::seconds ago);

 private:
  std::filesystem::path root_;
  std::string problem_;
  std::vector<std::unique_ptr<ScopedVariable>> variables_;
};

}  // namespace texttest
