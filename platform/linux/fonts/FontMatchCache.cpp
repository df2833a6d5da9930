/*
 * Keeps font matches in a text file and takes them back only while the settings and paths they
 * were saved with are unchanged. Save writes the settings, the state of each watched path and
 * matched file, and then the matches; WriteSealed adds a hash line and renames the result into
 * place. Load goes the other way: ReadSealed checks and strips the hash, then LoadText compares
 * each record with the caller's settings and the file system, and one mismatch drops everything.
 * Find and Set work on the matches in memory, and StampOf on the paths that the last successful
 * load or save recorded.
 */
#include "platform/linux/fonts/FontMatchCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <set>
#include <string_view>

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

// What stat says of a path, as far as a change shows in it.
struct PathState {
  // A missing path keeps all the defaults, so two missing states compare equal, and a path
  // recorded as missing passes as long as it stays missing.
  bool Exists = false;
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
  std::int64_t Size = 0;
  std::int64_t ModifiedNs = 0;
  std::int64_t ChangedNs = 0;
  bool operator==(const PathState&) const = default;
};

std::int64_t Nanoseconds(const timespec& time) {
  // The product is 64-bit, widened before multiplying; nanoseconds since 1970 fit until the year
  // 2262.
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// stat follows symbolic links, so this is the state of the file a link leads to, not of the link.
PathState StateOf(const std::string& path) {
  struct stat info {};
  PathState state;
  // Any failure counts as absence: fontconfig cannot read it either.
  if (stat(path.c_str(), &info) != 0) return state;
  state.Exists = true;
  state.Device = info.st_dev;
  state.Inode = info.st_ino;
  state.Size = info.st_size;
  state.ModifiedNs = Nanoseconds(info.st_mtim);
  // A program can set the modification time back after a change, but doing so moves the change
  // time, so both are kept.
  state.ChangedNs = Nanoseconds(info.st_ctim);
  return state;
}

bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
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

// The inverse of Escaped. An escape that Escaped does not write makes the whole field invalid.
std::optional<std::string> Unescaped(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      out += field[i];
      continue;
    }
    // Steps on to the escaped character; a field that ends in a lone backslash is refused before
    // anything past its end is read.
    if (++i == field.size()) return std::nullopt;
    switch (field[i]) {
      case '\\':
        out += '\\';
        break;
      case 't':
        out += '\t';
        break;
      case 'n':
        out += '\n';
        break;
      default:
        return std::nullopt;
    }
  }
  return out;
}

// Splitting comes before unescaping, which works because a tab inside a field is written as a
// backslash and a 't'. Empty fields are kept, so an empty line gives one empty field.
std::optional<std::vector<std::string>> Fields(std::string_view line) {
  std::vector<std::string> fields;
  for (std::size_t start = 0;;) {
    std::size_t end = line.find('\t', start);
    std::optional<std::string> field =
        Unescaped(line.substr(start, end == std::string_view::npos ? end : end - start));
    if (!field) return std::nullopt;
    fields.push_back(std::move(*field));
    if (end == std::string_view::npos) return fields;
    start = end + 1;
  }
}

// The whole text must be the number, and it must fit the type: "12 " fails, and so does a minus
// sign for an unsigned value.
template <typename Number>
bool Parse(const std::string& text, Number& value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && stop == end;
}

bool ParseFlag(const std::string& text, bool& value) {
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

std::string PathLine(const std::string& path, const PathState& state) {
  // A missing path has three fields and an existing one seven; ParsePathState tells them apart by
  // that.
  if (!state.Exists) return Line({"path", path, "-"});
  return Line({"path", path, std::to_string(state.Device), std::to_string(state.Inode),
               std::to_string(state.Size), std::to_string(state.ModifiedNs),
               std::to_string(state.ChangedNs)});
}

// A stamp as StampOf() gives it.
std::string StampText(const PathState& state) {
  // Exists is left out because stamps are made for existing paths only.
  return std::to_string(state.Device) + " " + std::to_string(state.Inode) + " " +
         std::to_string(state.Size) + " " + std::to_string(state.ModifiedNs) + " " +
         std::to_string(state.ChangedNs);
}

std::optional<PathState> ParsePathState(const std::vector<std::string>& fields) {
  PathState state;
  if (fields.size() == 3 && fields[2] == "-") return state;
  if (fields.size() != 7) return std::nullopt;
  state.Exists = true;
  if (!Parse(fields[2], state.Device) || !Parse(fields[3], state.Inode) ||
      !Parse(fields[4], state.Size) || !Parse(fields[5], state.ModifiedNs) ||
      !Parse(fields[6], state.ChangedNs)) {
    return std::nullopt;
  }
  return state;
}

// A symbolic link as the last part of the path is refused by O_NOFOLLOW. Type, owner and size are
// asked of the open descriptor, so they belong to the very file that is read, even if the path is
// replaced meanwhile.
std::optional<std::string> ReadSmallFile(const std::filesystem::path& file, std::size_t maxSize) {
  // Without O_NONBLOCK a FIFO in the file's place would hold open() until
  // something writes to it; a regular file reads the same either way.
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  std::optional<std::string> text;
  // Another user's file is not taken: it could name any font file.
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
      static_cast<std::size_t>(info.st_size) <= maxSize) {
    // Set only once the checks have passed, so an empty file gives an empty text and a refused one
    // gives nullopt.
    text.emplace();
    text->reserve(static_cast<std::size_t>(info.st_size));
    char buffer[16384];
    for (;;) {
      ssize_t got = read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      // The file may have grown since fstat, so the limit is checked again on each read. The sign
      // is tested first, since -1 cast to size_t would be huge.
      if (got < 0 || text->size() + static_cast<std::size_t>(got) > maxSize) {
        text.reset();
        break;
      }
      if (got == 0) break;
      text->append(buffer, static_cast<std::size_t>(got));
    }
  }
  close(fd);
  return text;
}

// Makes the directory and those above it, private to the user as the XDG
// directories are meant to be.
bool MakeDirectories(const std::filesystem::path& directory) {
  // Grows by one part per step: "/", "/home", "/home/me" and so on. Directories that exist keep
  // their mode; 0700 is for new ones.
  std::filesystem::path partial;
  for (const std::filesystem::path& part : directory) {
    partial /= part;
    if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat info {};
  // EEXIST is also what a plain file in the way gives, so the end result must be shown to be a
  // directory. An empty path fails here as well.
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

std::optional<std::filesystem::path> AbsoluteVariable(const char* name) {
  const char* value = std::getenv(name);
  // Unset, empty and relative values are treated alike: the XDG rules have relative paths ignored.
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return std::filesystem::path(value);
}

}  // namespace

FontMatchCache::FontMatchCache(std::filesystem::path file) : file_(std::move(file)) {}

std::filesystem::path FontMatchCache::DefaultFile() {
  if (auto cache = AbsoluteVariable("XDG_CACHE_HOME")) return *cache / "quellon" / kFileName;
  if (auto home = AbsoluteVariable("HOME")) return *home / ".cache" / "quellon" / kFileName;
  // With an empty path Load and Save return false and matches live in memory only.
  return {};
}

bool FontMatchCache::Load(const std::vector<FontSetting>& settings) {
  // Cleared before anything can fail, so after a failed load no earlier match is left to be found.
  matches_.clear();
  stamps_.clear();
  if (file_.empty()) return false;
  std::optional<std::string> text = ReadSealed(file_, kMaxFileSize);
  return text && LoadText(*text, settings);
}

bool FontMatchCache::LoadText(std::string_view text, const std::vector<FontSetting>& settings) {
  matches_.clear();
  stamps_.clear();
  // Whole lines only: the last one ends with a newline too.
  if (!text.starts_with(std::string(kHeader) + '\n') || !text.ends_with('\n')) return false;

  // Records are gathered in locals and moved into the members only after the last check, so a
  // refused text leaves the cache empty, not half filled.
  std::map<FontRequest, FontMatch> matches;
  std::map<std::string, std::string> stamps;
  // Holds missing paths too, whereas stamps gets existing ones only.
  std::set<std::string> stamped;
  std::size_t settingCount = 0;
  for (std::size_t start = kHeader.size() + 1; start < text.size();) {
    // Always finds a newline: the text ends with one and start is still inside it.
    std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    std::optional<std::vector<std::string>> fields = Fields(line);
    if (!fields || fields->empty()) return false;
    const std::string& kind = fields->front();
    if (kind == "setting") {
      // Checked before settings is indexed below; more setting lines than the caller has settings
      // refuse the file.
      if (fields->size() != 3 || settingCount >= settings.size()) return false;
      const std::string& value = (*fields)[2];
      FontSetting setting{(*fields)[1], std::nullopt};
      if (value.starts_with('=')) {
        setting.Value = value.substr(1);
      } else if (value != "-") {
        return false;
      }
      // Compared by position, so the same settings in another order are refused as well.
      if (setting != settings[settingCount++]) return false;
    } else if (kind == "path") {
      std::optional<PathState> state = ParsePathState(*fields);
      // The path is looked at again now. One that changed, appeared or vanished since the save
      // makes all the matches stale, since any of them may have depended on it.
      if (!state || StateOf((*fields)[1]) != *state) return false;
      stamped.insert((*fields)[1]);
      if (state->Exists) stamps[(*fields)[1]] = StampText(*state);
    } else if (kind == "match") {
      // The kind and eight values, in the order Save writes them: family, bold, italic, file,
      // index, matched family, weight, slant.
      if (fields->size() != 9) return false;
      FontRequest request;
      FontMatch match;
      request.Family = (*fields)[1];
      match.File = (*fields)[4];
      match.Family = (*fields)[6];
      if (!ParseFlag((*fields)[2], request.Bold) || !ParseFlag((*fields)[3], request.Italic) ||
          !Parse((*fields)[5], match.Index) || !Parse((*fields)[7], match.Weight) ||
          !Parse((*fields)[8], match.Slant) || match.Index < 0) {
        return false;
      }
      // Only a matched file whose own stamp was checked above is trusted,
      // and only a regular one: opening a FIFO named here would wait for a
      // writer that never comes.
      if (!stamped.contains(match.File) || !IsRegularFile(match.File)) return false;
      // The same request twice refuses the file; Save writes from a map and so gives each request
      // once.
      if (!matches.emplace(std::move(request), std::move(match)).second) return false;
    } else {
      return false;
    }
  }
  // Catches the opposite case, a file with fewer settings than the caller has now.
  if (settingCount != settings.size()) return false;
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
  // LoadText refuses a match whose file has no path record, so matched files are added to the
  // watched ones. The set drops duplicates.
  for (const auto& entry : matches_) paths.insert(entry.second.File);

  timespec now{};
  // Read before any path is examined, so a change made while the loop runs also counts as recent.
  clock_gettime(CLOCK_REALTIME, &now);
  std::map<std::string, std::string> stamps;
  std::string text(kHeader);
  text += '\n';
  for (const FontSetting& setting : settings) text += SettingLine(setting);
  for (const std::string& path : paths) {
    PathState state = StateOf(path);
    // With now at 100 s, a path modified at 98.5 s is later than 98 s and stops the save; so does
    // a time in the future. Nothing has been written yet, so an older file stays in place.
    if (state.Exists && state.ModifiedNs > Nanoseconds(now) - kRacyNanoseconds) return false;
    text += PathLine(path, state);
    if (state.Exists) stamps[path] = StampText(state);
  }
  // Written after the path lines because LoadText needs a file's path record before the match that
  // names it.
  for (const auto& [request, match] : matches_) {
    text += Line({"match", request.Family, request.Bold ? "1" : "0", request.Italic ? "1" : "0",
                  match.File, std::to_string(match.Index), match.Family,
                  std::to_string(match.Weight), std::to_string(match.Slant)});
  }
  if (!WriteSealed(file_, std::move(text))) return false;
  // Replaced only once the file is written, so a failed save keeps the earlier stamps.
  stamps_ = std::move(stamps);
  return true;
}

// Null for a path that was missing or not recorded at the last successful load or save.
const std::string* FontMatchCache::StampOf(const std::string& path) const {
  auto found = stamps_.find(path);
  return found != stamps_.end() ? &found->second : nullptr;
}

bool FontMatchCache::WriteSealed(const std::filesystem::path& file, std::string body) {
  if (file.empty()) return false;
  // Sixteen hexadecimal digits and the terminating null. The hash is taken before the end line is
  // added, so it covers just the body.
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Fnv1a(body)));
  body += Line({"end", hash});

  const std::filesystem::path directory = file.parent_path();
  if (!MakeDirectories(directory)) return false;
  // In the same directory because rename works only within one file system; there it swaps the
  // file in whole, and a reader sees the old or the new one. mkstemp writes the real name over the
  // X's in this string, which rename and unlink then use.
  std::string temporary = (directory / ("." + file.filename().string() + "-XXXXXX")).string();
  int fd = mkstemp(temporary.data());
  if (fd < 0) return false;
  // Not synced: a file cut short by a crash fails its hash and is rewritten.
  bool written = WriteAll(fd, body);
  // close stands first so that it runs even when writing failed; its own error counts as a failed
  // write.
  written = close(fd) == 0 && written;
  if (!written || rename(temporary.c_str(), file.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

std::optional<std::string> FontMatchCache::ReadSealed(const std::filesystem::path& file,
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
