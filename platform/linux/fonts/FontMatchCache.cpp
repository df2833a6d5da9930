#include "platform/linux/fonts/FontMatchCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <set>
#include <string_view>

#include "platform/linux/fonts/PathText.h"

namespace platform {

namespace {

// Compared as the whole first line, so changing any of it makes LoadText refuse files written
// before the change.
constexpr std::string_view kHeader = "quellon-font-matches 1";
// Far more than a system with thousands of font directories needs; a
// bigger file is not one of ours.
constexpr std::size_t kMaxFileSize = 4 << 20;
// File systems with coarse clocks (and the kernel's own tick) can give a
// change the same time stamp as the one before it; a path changed this
// recently is not trusted to show its next change.
constexpr std::int64_t kRacyNanoseconds = 2'000'000'000;

using PathStamp = FontMatchCache::PathStamp;

std::int64_t Nanoseconds(const timespec& time) {
  // The product is 64-bit, widened before multiplying; nanoseconds since 1970 fit until the year
  // 2262.
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// `regular`: whether the path is a regular file.
PathStamp StateOf(const char* path, bool* regular = nullptr) {
  struct stat info {};
  PathStamp state;
  if (regular != nullptr) *regular = false;
  // Any failure counts as absence: fontconfig cannot read it either.
  if (stat(path, &info) != 0) return state;
  state.Exists = true;
  state.Device = info.st_dev;
  state.Inode = info.st_ino;
  state.Size = info.st_size;
  state.ModifiedNs = Nanoseconds(info.st_mtim);
  state.ChangedNs = Nanoseconds(info.st_ctim);
  if (regular != nullptr) *regular = S_ISREG(info.st_mode);
  return state;
}

std::uint64_t Fnv1a(std::string_view text) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (char c : text) {
    // Plain char may be signed; without the cast a byte over 127 would be sign-extended and flip
    // the upper bits of the hash too.
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3u;
  }
  return hash;
}

// Fields are separated by tabs and records by newlines, so both (and the
// escape itself) are escaped inside a field.
std::string Escaped(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (char c : field) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Whether every escape in a field is one that Escaped() writes.
bool ValidEscapes(std::string_view field) {
  for (std::size_t i = field.find('\\'); i != std::string_view::npos; i = field.find('\\', i + 2)) {
    if (i + 1 == field.size()) return false;
    char next = field[i + 1];
    if (next != '\\' && next != 't' && next != 'n') return false;
  }
  return true;
}

// A field's text into `out` (whose storage is reused from line to line);
// its escapes must be valid.
void UnescapeInto(std::string_view field, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      out += field[i];
      continue;
    }
    char next = field[++i];
    out += next == 't' ? '\t' : next == 'n' ? '\n' : next;
  }
}

// The most fields a line of this file has.
constexpr std::size_t kMaxFields = 9;

// A line's fields as they stand in the text, escapes and all.
struct Record {
  std::array<std::string_view, kMaxFields> Fields;
  std::size_t Count = 0;
};

// Nothing when the line has more fields than any record or a bad escape.
std::optional<Record> Split(std::string_view line) {
  Record record;
  for (;;) {
    if (record.Count == kMaxFields) return std::nullopt;
    std::size_t tab = line.find('\t');
    std::string_view field = line.substr(0, tab);
    if (!ValidEscapes(field)) return std::nullopt;
    record.Fields[record.Count++] = field;
    if (tab == std::string_view::npos) return record;
    line.remove_prefix(tab + 1);
  }
}

template <typename Number>
bool Parse(std::string_view text, Number& value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && stop == end;
}

bool ParseFlag(std::string_view text, bool& value) {
  if (text != "0" && text != "1") return false;
  value = text == "1";
  return true;
}

std::string Line(const std::vector<std::string>& fields) {
  std::string line;
  for (const std::string& field : fields) {
    // The tab depends on the line having text already, so the first field must not be empty;
    // callers put the record's kind there.
    if (!line.empty()) line += '\t';
    line += Escaped(field);
  }
  return line + '\n';
}

std::string SettingLine(const FontSetting& setting) {
  // The '=' keeps a set value apart from an unset one: empty is written "=", a value of "-"
  // becomes "=-", and unset is a bare "-".
  return Line({"setting", setting.Name, setting.Value ? "=" + *setting.Value : "-"});
}

std::string PathLine(const std::string& path, const PathStamp& state) {
  if (!state.Exists) return Line({"path", path, "-"});
  return Line({"path", path, std::to_string(state.Device), std::to_string(state.Inode),
               std::to_string(state.Size), std::to_string(state.ModifiedNs),
               std::to_string(state.ChangedNs)});
}

// A stamp as StampOf() gives it.
std::string StampText(const PathStamp& state) {
  return std::to_string(state.Device) + " " + std::to_string(state.Inode) + " " +
         std::to_string(state.Size) + " " + std::to_string(state.ModifiedNs) + " " +
         std::to_string(state.ChangedNs);
}

std::optional<PathStamp> ParsePathState(const Record& record) {
  PathStamp state;
  const auto& f = record.Fields;
  if (record.Count == 3 && f[2] == "-") return state;
  if (record.Count != 7) return std::nullopt;
  state.Exists = true;
  if (!Parse(f[2], state.Device) || !Parse(f[3], state.Inode) || !Parse(f[4], state.Size) ||
      !Parse(f[5], state.ModifiedNs) || !Parse(f[6], state.ChangedNs)) {
    return std::nullopt;
  }
  return state;
}

std::optional<std::string> ReadSmallFile(const std::string& file, std::size_t maxSize) {
  // Without O_NONBLOCK a FIFO in the file's place would hold open() until
  // something writes to it; a regular file reads the same either way.
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  std::optional<std::string> text;
  // Another user's file is not taken: it could name any font file.
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
      static_cast<std::size_t>(info.st_size) <= maxSize) {
    // One byte more than the size, so that a file grown since is seen.
    const std::size_t expected = static_cast<std::size_t>(info.st_size);
    text.emplace(std::min(expected + 1, maxSize + 1), '\0');
    std::size_t size = 0;
    for (;;) {
      if (size == text->size()) {
        if (size > maxSize) {
          text.reset();
          break;
        }
        text->resize(std::min(size * 2, maxSize + 1));
      }
      ssize_t got = read(fd, text->data() + size, text->size() - size);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        text.reset();
        break;
      }
      if (got == 0) {
        text->resize(size);
        break;
      }
      size += static_cast<std::size_t>(got);
    }
  }
  close(fd);
  return text;
}

// Makes the directory and those above it, private to the user as the XDG
// directories are meant to be.
bool MakeDirectories(const std::string& directory) {
  for (std::size_t slash = directory.find('/', 1); slash != std::string::npos;
       slash = directory.find('/', slash + 1)) {
    const std::string partial = directory.substr(0, slash);
    if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  if (mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat info {};
  return stat(directory.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t wrote = write(fd, text.data(), text.size());
    if (wrote < 0 && errno == EINTR) continue;
    // write may take only part of the text, and the loop goes on with the rest. Zero counts as
    // failure, or the loop might not end.
    if (wrote <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

std::optional<std::string> AbsoluteVariable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return std::string(value);
}

}  // namespace

FontMatchCache::FontMatchCache(std::string file) : file_(std::move(file)) {}

std::string FontMatchCache::DefaultFile() {
  if (auto cache = AbsoluteVariable("XDG_CACHE_HOME")) {
    return JoinPath(JoinPath(*cache, "quellon"), kFileName);
  }
  if (auto home = AbsoluteVariable("HOME")) {
    return JoinPath(JoinPath(*home, ".cache/quellon"), kFileName);
  }
  return {};
}

bool FontMatchCache::Load(const std::vector<FontSetting>& settings) {
  matches_.clear();
  stamps_ = {};
  if (file_.empty()) return false;
  std::optional<std::string> text = ReadSealed(file_, kMaxFileSize);
  return text && LoadText(*text, settings);
}

bool FontMatchCache::LoadText(std::string_view text, const std::vector<FontSetting>& settings) {
  matches_.clear();
  stamps_ = {};
  // Whole lines only: the last one ends with a newline too.
  if (!text.starts_with(kHeader) || text.substr(kHeader.size(), 1) != "\n" ||
      !text.ends_with('\n')) {
    return false;
  }

  std::map<FontRequest, FontMatch> matches;
  Stamps stamps;
  stamps.Names.reserve(text.size());
  std::string field;  // a field's text without escapes, reused line to line
  std::size_t settingCount = 0;
  for (std::size_t start = kHeader.size() + 1; start < text.size();) {
    std::size_t end = text.find('\n', start);
    std::optional<Record> record = Split(text.substr(start, end - start));
    start = end + 1;
    if (!record) return false;
    const auto& f = record->Fields;
    const std::string_view kind = f[0];
    if (kind == "setting") {
      if (record->Count != 3 || settingCount >= settings.size()) return false;
      const FontSetting& expected = settings[settingCount++];
      UnescapeInto(f[1], field);
      if (field != expected.Name) return false;
      if (f[2] == "-") {
        if (expected.Value) return false;
      } else if (f[2].starts_with('=')) {
        UnescapeInto(f[2].substr(1), field);
        if (!expected.Value || field != *expected.Value) return false;
      } else {
        return false;
      }
    } else if (kind == "path") {
      std::optional<PathStamp> state = ParsePathState(*record);
      if (!state) return false;
      UnescapeInto(f[1], field);
      bool regular = false;
      if (StateOf(field.c_str(), &regular) != *state) return false;
      if (state->Exists) stamps.Add(field, *state, regular);
    } else if (kind == "match") {
      if (record->Count != 9) return false;
      FontRequest request;
      FontMatch match;
      UnescapeInto(f[1], request.Family);
      UnescapeInto(f[4], match.File);
      UnescapeInto(f[6], match.Family);
      if (!ParseFlag(f[2], request.Bold) || !ParseFlag(f[3], request.Italic) ||
          !Parse(f[5], match.Index) || !Parse(f[7], match.Weight) || !Parse(f[8], match.Slant) ||
          match.Index < 0) {
        return false;
      }
      // Only a matched file whose own stamp was checked above is trusted,
      // and only a regular one: opening a FIFO named here would wait for a
      // writer that never comes.
      const Stamps::Entry* stamp = stamps.FindAnyOrder(match.File);
      if (stamp == nullptr || !stamp->Regular) return false;
      if (!matches.emplace(std::move(request), std::move(match)).second) return false;
    } else {
      return false;
    }
  }
  if (settingCount != settings.size()) return false;
  stamps.Sort();
  matches_ = std::move(matches);
  stamps_ = std::move(stamps);
  return true;
}

// The pointer lasts until the next Load or LoadText. Set does not move other entries, but for the
// same request it overwrites the match pointed to.
const FontMatch* FontMatchCache::Find(const FontRequest& request) const {
  auto found = matches_.find(request);
  return found != matches_.end() ? &found->second : nullptr;
}

// Changes memory only: the file and the stamps stay as they are until Save.
void FontMatchCache::Set(const FontRequest& request, const FontMatch& match) {
  matches_[request] = match;
}

bool FontMatchCache::Save(const std::vector<FontSetting>& settings,
                          const std::vector<std::string>& watched) {
  if (file_.empty()) return false;
  std::set<std::string> paths(watched.begin(), watched.end());
  for (const auto& entry : matches_) paths.insert(entry.second.File);

  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  Stamps stamps;
  std::string text(kHeader);
  text += '\n';
  for (const FontSetting& setting : settings) text += SettingLine(setting);
  for (const std::string& path : paths) {
    bool regular = false;
    PathStamp state = StateOf(path.c_str(), &regular);
    if (state.Exists && state.ModifiedNs > Nanoseconds(now) - kRacyNanoseconds) return false;
    text += PathLine(path, state);
    if (state.Exists) stamps.Add(path, state, regular);
  }
  for (const auto& [request, match] : matches_) {
    text += Line({"match", request.Family, request.Bold ? "1" : "0", request.Italic ? "1" : "0",
                  match.File, std::to_string(match.Index), match.Family,
                  std::to_string(match.Weight), std::to_string(match.Slant)});
  }
  if (!WriteSealed(file_, std::move(text))) return false;
  stamps.Sort();
  stamps_ = std::move(stamps);
  return true;
}

std::optional<std::string> FontMatchCache::StampOf(std::string_view path) const {
  const Stamps::Entry* entry = stamps_.Find(path);
  if (entry == nullptr) return std::nullopt;
  return StampText(entry->Stamp);
}

void FontMatchCache::Stamps::Add(std::string_view name, const PathStamp& stamp, bool regular) {
  Entries.push_back({static_cast<std::uint32_t>(Names.size()),
                     static_cast<std::uint32_t>(name.size()), stamp, regular});
  Names += name;
}

std::string_view FontMatchCache::Stamps::NameOf(const Entry& entry) const {
  return std::string_view(Names).substr(entry.Offset, entry.Length);
}

const FontMatchCache::Stamps::Entry* FontMatchCache::Stamps::FindAnyOrder(
    std::string_view name) const {
  for (const Entry& entry : Entries) {
    if (NameOf(entry) == name) return &entry;
  }
  return nullptr;
}

void FontMatchCache::Stamps::Sort() {
  std::sort(Entries.begin(), Entries.end(),
            [this](const Entry& a, const Entry& b) { return NameOf(a) < NameOf(b); });
  // Kept for the engine's life: without the room reserved while reading.
  Names.shrink_to_fit();
  Entries.shrink_to_fit();
}

const FontMatchCache::Stamps::Entry* FontMatchCache::Stamps::Find(std::string_view name) const {
  auto found = std::lower_bound(
      Entries.begin(), Entries.end(), name,
      [this](const Entry& entry, std::string_view key) { return NameOf(entry) < key; });
  return found != Entries.end() && NameOf(*found) == name ? &*found : nullptr;
}

bool FontMatchCache::WriteSealed(const std::string& file, std::string body) {
  if (file.empty()) return false;
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Fnv1a(body)));
  body += Line({"end", hash});

  const std::string directory(ParentPath(file));
  if (!MakeDirectories(directory)) return false;
  std::string temporary = JoinPath(directory, "." + std::string(FileName(file)) + "-XXXXXX");
  int fd = mkstemp(temporary.data());
  if (fd < 0) return false;
  // Not synced: a file cut short by a crash fails its hash and is rewritten.
  bool written = WriteAll(fd, body);
  written = close(fd) == 0 && written;
  if (!written || rename(temporary.c_str(), file.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

std::optional<std::string> FontMatchCache::ReadSealed(const std::string& file,
                                                      std::size_t maxSize) {
  if (file.empty()) return std::nullopt;
  std::optional<std::string> text = ReadSmallFile(file, maxSize);
  if (!text) return std::nullopt;
  return Unseal(std::move(*text));
}

std::optional<std::string> FontMatchCache::Unseal(std::string text) {
  if (text.empty() || text.back() != '\n') return std::nullopt;
  // The search starts before the final newline to find the one that ends the body. The size test
  // keeps size() - 2 from wrapping around on a single newline.
  const std::size_t last = text.size() < 2 ? std::string::npos : text.rfind('\n', text.size() - 2);
  const std::size_t lineStart = last == std::string::npos ? 0 : last + 1;
  std::string_view line(text.data() + lineStart, text.size() - 1 - lineStart);
  constexpr std::string_view kEnd = "end\t";
  // For "a", a newline and the end line, lineStart is 2 and the total 23, so the line is 23 - 1 -
  // 2 = 20 long: 4 for the tag and 16 digits.
  if (!line.starts_with(kEnd) || line.size() != kEnd.size() + 16) return std::nullopt;
  std::uint64_t hash = 0;
  const char* digits = line.data() + kEnd.size();
  auto [stop, error] = std::from_chars(digits, digits + 16, hash, 16);
  if (error != std::errc() || stop != digits + 16) return std::nullopt;
  // Covers everything up to the end line, with the body's last newline, exactly what WriteSealed
  // hashed.
  if (hash != Fnv1a(std::string_view(text.data(), lineStart))) return std::nullopt;
  text.resize(lineStart);
  return text;
}

}  // namespace platform
