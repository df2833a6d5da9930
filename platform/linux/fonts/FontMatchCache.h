#pragma once
// fontconfig's answers kept from one start to the next, so that a start
// whose fonts and font configuration have not changed needs no fontconfig.
//
// The file is text: a version line, the settings and the stat of every path
// the answers depend on, the answers, and a closing line with a hash of all
// before it. Any difference from today's settings or paths, or a file that is
// not whole, not ours or not in this format, loads nothing; the caller asks
// fontconfig again and saves anew. Saving writes a temporary file and renames
// it over the old one, so readers see the old file or the new, never a part.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/fonts/FontMatch.h"

namespace platform {

// Something besides files that steers fontconfig's answers: an environment
// variable (no value when it is unset) or the program's name.
struct FontSetting {
  std::string Name;
  std::optional<std::string> Value;
  bool operator==(const FontSetting&) const = default;
};

class FontMatchCache {
 public:
  // An empty `file` keeps no cache: nothing is read or written.
  explicit FontMatchCache(std::string file);

  // The user's cache: $XDG_CACHE_HOME/quellon/font-matches, or
  // ~/.cache/quellon/font-matches without it; empty when neither variable
  // names an absolute directory.
  static std::string DefaultFile();
  // The file's name within the cache directory.
  static constexpr const char* kFileName = "font-matches";

  const std::string& File() const { return file_; }

  // Takes the file's answers when the file is whole and this user's, its
  // settings equal `settings`, no path it was stamped with has changed, and
  // every matched file is a regular file. False, with no answers, otherwise.
  bool Load(const std::vector<FontSetting>& settings);
  // Load's checks on a file's text as ReadSealed gives it (whole lines,
  // without the closing one); what Load does once the file is read.
  bool LoadText(std::string_view text, const std::vector<FontSetting>& settings);

  const FontMatch* Find(const FontRequest& request) const;
  const std::map<FontRequest, FontMatch>& Matches() const { return matches_; }
  void Set(const FontRequest& request, const FontMatch& match);
  void Clear() { matches_.clear(); }

  // Writes the answers, stamped with `settings`, the `watched` paths and the
  // matched files. False when there is no cache, it cannot be written, or a
  // stamped path changed too recently for a change in the same clock tick to
  // show (it is saved by a later start).
  bool Save(const std::vector<FontSetting>& settings, const std::vector<std::string>& watched);

  // The stamp of an existing path in the file as last loaded or saved (the
  // file on disk vouches for it: a change to the path makes the file
  // invalid); nothing when the file has none. Opaque text without tabs or
  // newlines, equal for equal stamps.
  std::optional<std::string> StampOf(std::string_view path) const;

  // What stat says of a path, as far as a change shows in it.
  struct PathStamp {
    bool Exists = false;
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::int64_t Size = 0;
    std::int64_t ModifiedNs = 0;
    std::int64_t ChangedNs = 0;
    bool operator==(const PathStamp&) const = default;
  };

  // The way of this file, for the files kept beside it: `body` (whole lines)
  // followed by a closing line with its hash, written to a temporary file
  // renamed over the old one; read back only when whole, this user's, a
  // regular file and at most `maxSize` bytes, and then without the closing
  // line.
  static bool WriteSealed(const std::string& file, std::string body);
  static std::optional<std::string> ReadSealed(const std::string& file, std::size_t maxSize);
  // ReadSealed's checks on a whole file's bytes: its text without the
  // closing line, or nothing unless whole and sealed.
  static std::optional<std::string> Unseal(std::string text);

 private:
  // The stamps of the existing paths, their names one after another in one
  // string rather than a string each: loading makes one per stamped path.
  struct Stamps {
    struct Entry {
      std::uint32_t Offset = 0;
      std::uint32_t Length = 0;
      PathStamp Stamp;
      bool Regular = false;  // a regular file, as a matched file must be
    };
    std::string Names;
    std::vector<Entry> Entries;  // by name once Sort() has run

    void Add(std::string_view name, const PathStamp& stamp, bool regular);
    std::string_view NameOf(const Entry& entry) const;
    // Before Sort(): the few matched files are looked up among all paths.
    const Entry* FindAnyOrder(std::string_view name) const;
    void Sort();
    const Entry* Find(std::string_view name) const;
  };

  std::string file_;
  std::map<FontRequest, FontMatch> matches_;
  Stamps stamps_;
};

}  // namespace platform
