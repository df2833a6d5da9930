/*
 * Asks the system's fontconfig which font file serves a family and style, and gathers what those
 * answers depend on, so that a cache can tell when they are out of date. Load opens the library,
 * fills the Api table and reads a configuration; an object exists only if all three succeed, so
 * Match and WatchedPaths use the table and configuration without checking them again. Settings,
 * IsBold and IsSlanted are static and need no loaded library, which lets a start check its cache
 * first.
 */
#include "platform/linux/fonts/FontconfigLibrary.h"

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <link.h>
#include <unistd.h>

#include <cstdlib>
#include <set>

#include "platform/linux/fonts/PathText.h"

namespace platform {

namespace {

// The functions used here, found in the library at run time; the header
// gives their types only.
struct Api {
  decltype(&FcInitLoadConfigAndFonts) InitLoadConfigAndFonts = nullptr;
  decltype(&FcConfigDestroy) ConfigDestroy = nullptr;
  decltype(&FcConfigGetConfigFiles) ConfigGetConfigFiles = nullptr;
  decltype(&FcConfigGetConfigDirs) ConfigGetConfigDirs = nullptr;
  decltype(&FcConfigGetFontDirs) ConfigGetFontDirs = nullptr;
  decltype(&FcStrListNext) StrListNext = nullptr;
  decltype(&FcStrListDone) StrListDone = nullptr;
  decltype(&FcPatternCreate) PatternCreate = nullptr;
  decltype(&FcPatternDestroy) PatternDestroy = nullptr;
  decltype(&FcPatternAddString) PatternAddString = nullptr;
  decltype(&FcPatternAddInteger) PatternAddInteger = nullptr;
  decltype(&FcPatternAddBool) PatternAddBool = nullptr;
  decltype(&FcPatternGetString) PatternGetString = nullptr;
  decltype(&FcPatternGetInteger) PatternGetInteger = nullptr;
  decltype(&FcConfigSubstitute) ConfigSubstitute = nullptr;
  decltype(&FcDefaultSubstitute) DefaultSubstitute = nullptr;
  decltype(&FcFontMatch) FontMatch = nullptr;
};

// A null from dlsym counts as a missing function. The type comes from the table's member, so the
// name passed in must be that of the same function.
template <typename Function>
bool Resolve(void* handle, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(handle, name));
  return function != nullptr;
}

// Stops at the first missing function and leaves the members after it null, so the table may be
// called through only when this returns true.
bool ResolveAll(void* handle, Api& api) {
  return Resolve(handle, "FcInitLoadConfigAndFonts", api.InitLoadConfigAndFonts) &&
         Resolve(handle, "FcConfigDestroy", api.ConfigDestroy) &&
         Resolve(handle, "FcConfigGetConfigFiles", api.ConfigGetConfigFiles) &&
         Resolve(handle, "FcConfigGetConfigDirs", api.ConfigGetConfigDirs) &&
         Resolve(handle, "FcConfigGetFontDirs", api.ConfigGetFontDirs) &&
         Resolve(handle, "FcStrListNext", api.StrListNext) &&
         Resolve(handle, "FcStrListDone", api.StrListDone) &&
         Resolve(handle, "FcPatternCreate", api.PatternCreate) &&
         Resolve(handle, "FcPatternDestroy", api.PatternDestroy) &&
         Resolve(handle, "FcPatternAddString", api.PatternAddString) &&
         Resolve(handle, "FcPatternAddInteger", api.PatternAddInteger) &&
         Resolve(handle, "FcPatternAddBool", api.PatternAddBool) &&
         Resolve(handle, "FcPatternGetString", api.PatternGetString) &&
         Resolve(handle, "FcPatternGetInteger", api.PatternGetInteger) &&
         Resolve(handle, "FcConfigSubstitute", api.ConfigSubstitute) &&
         Resolve(handle, "FcDefaultSubstitute", api.DefaultSubstitute) &&
         Resolve(handle, "FcFontMatch", api.FontMatch);
}

// The variables fontconfig reads: where its configuration is, the user's
// directories its rules name, and the languages its default substitution
// and language rules use.
constexpr const char* kSteeringVariables[] = {
    "FONTCONFIG_FILE",
    "FONTCONFIG_PATH",
    "FONTCONFIG_SYSROOT",
    "HOME",
    "XDG_CONFIG_HOME",
    "XDG_DATA_HOME",
    "XDG_DATA_DIRS",
    "FC_LANG",
    "LC_ALL",
    "LC_CTYPE",
    "LANG",
};

// FcChar8 is an unsigned char, hence the cast. The copy outlives the pattern or list that owns the
// text; null becomes an empty string.
std::string Text(const FcChar8* text) {
  return text != nullptr ? reinterpret_cast<const char*>(text) : std::string();
}

// A directory named by the environment as the XDG rules read it: absolute,
// or the default under the home directory.
std::optional<std::string> XdgDirectory(const char* variable, const char* underHome) {
  const char* value = std::getenv(variable);
  // A relative value is treated as if unset: XDG_CONFIG_HOME=conf with HOME=/home/u leads to the
  // .config directory under /home/u.
  if (value != nullptr && value[0] == '/') return std::string(value);
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return JoinPath(home, underHome);
  // Without an absolute home directory there is no default either, and the caller adds no path.
  return std::nullopt;
}

// A pattern released with the scope.
class PatternHolder {
 public:
  // Takes over the pattern, which may be null. The table is held by reference and must outlive the
  // holder.
  PatternHolder(const Api& fc, FcPattern* pattern) : fc_(fc), pattern_(pattern) {}
  ~PatternHolder() {
    if (pattern_ != nullptr) fc_.PatternDestroy(pattern_);
  }
  // A copy would destroy the same pattern twice.
  PatternHolder(const PatternHolder&) = delete;
  PatternHolder& operator=(const PatternHolder&) = delete;
  FcPattern* Get() const { return pattern_; }

 private:
  const Api& fc_;
  FcPattern* pattern_;
};

}  // namespace

struct FontconfigLibrary::Impl {
  void* Handle = nullptr;
  Api Fc;
  FcConfig* Config = nullptr;

  // The configuration goes first, because the function that destroys it is looked up in the
  // library. Either may still be null when Load gave up half way.
  ~Impl() {
    if (Config != nullptr) Fc.ConfigDestroy(Config);
    if (Handle != nullptr) dlclose(Handle);
  }

  // Uses up the list: its strings are copied into the set before StrListDone releases them
  // together with the list. A null list adds nothing.
  void AddAll(FcStrList* list, std::set<std::string>& paths) const {
    if (list == nullptr) return;
    while (FcChar8* path = Fc.StrListNext(list)) paths.insert(Text(path));
    Fc.StrListDone(list);
  }
};

FontconfigLibrary::FontconfigLibrary(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Defined here because deleting the unique_ptr's Impl needs the complete type, which the header
// only declares.
FontconfigLibrary::~FontconfigLibrary() = default;

std::unique_ptr<FontconfigLibrary> FontconfigLibrary::Load(const std::string& library) {
  auto impl = std::make_unique<Impl>();
  // Kept mapped after dlclose: fontconfig keeps process-wide state in its
  // own data, which must stay reachable (and its code nameable for the leak
  // checker's suppressions) after the engine goes.
  impl->Handle = dlopen(library.c_str(), RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);
  // Returning early lets Impl's destructor close the handle; Config is still null then, so an
  // incomplete table is never called.
  if (impl->Handle == nullptr || !ResolveAll(impl->Handle, impl->Fc)) return nullptr;
  // The engine's own configuration, so that nothing of it outlives the engine.
  impl->Config = impl->Fc.InitLoadConfigAndFonts();
  if (impl->Config == nullptr) return nullptr;
  // The constructor is private, so make_unique could not call it.
  return std::unique_ptr<FontconfigLibrary>(new FontconfigLibrary(std::move(impl)));
}

std::optional<FontMatch> FontconfigLibrary::Match(const std::string& family, bool bold,
                                                  bool italic) {
  const Api& fc = impl_->Fc;
  PatternHolder pattern(fc, fc.PatternCreate());
  if (pattern.Get() == nullptr) return std::nullopt;
  fc.PatternAddString(pattern.Get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  fc.PatternAddInteger(pattern.Get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  fc.PatternAddInteger(pattern.Get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  // A preference in the matching, not a filter: a bitmap face can still be returned, and
  // FreeTypeText's OpenHandle turns it down.
  fc.PatternAddBool(pattern.Get(), FC_SCALABLE, FcTrue);
  // Both substitutions must come before FontMatch. The configuration's rules run first, and the
  // defaults then fill in only what is still unset.
  fc.ConfigSubstitute(impl_->Config, pattern.Get(), FcMatchPattern);
  fc.DefaultSubstitute(pattern.Get());
  FcResult result = FcResultNoMatch;
  PatternHolder found(fc, fc.FontMatch(impl_->Config, pattern.Get(), &result));
  if (found.Get() == nullptr) return std::nullopt;

  FcChar8* file = nullptr;
  // The string belongs to the found pattern, so it is copied into the match before the holder
  // releases it.
  if (fc.PatternGetString(found.Get(), FC_FILE, 0, &file) != FcResultMatch) return std::nullopt;
  FontMatch match;
  match.File = Text(file);
  // These stand when the pattern has no such value, since a failed get leaves its output alone. A
  // bold request then sees a regular weight, and the boldness is synthesised.
  match.Weight = FC_WEIGHT_REGULAR;
  match.Slant = FC_SLANT_ROMAN;
  fc.PatternGetInteger(found.Get(), FC_INDEX, 0, &match.Index);
  fc.PatternGetInteger(found.Get(), FC_WEIGHT, 0, &match.Weight);
  fc.PatternGetInteger(found.Get(), FC_SLANT, 0, &match.Slant);
  FcChar8* name = nullptr;
  // The family found, which differs from the one asked for when fontconfig substitutes another.
  if (fc.PatternGetString(found.Get(), FC_FAMILY, 0, &name) == FcResultMatch) {
    match.Family = Text(name);
  }
  return match;
}

// Collects into a set, so a directory reached in several ways is listed once and the result is
// sorted.
std::vector<std::string> FontconfigLibrary::WatchedPaths() const {
  std::set<std::string> paths;
  std::set<std::string> files;
  // Kept apart from the other paths because only these files have their parent directories added
  // as well.
  impl_->AddAll(impl_->Fc.ConfigGetConfigFiles(impl_->Config), files);
  // A file added beside a configuration file (in conf.d, say) shows in its
  // directory's time stamp.
  for (const std::string& file : files) {
    paths.insert(file);
    paths.insert(std::string(ParentPath(file)));
  }
  impl_->AddAll(impl_->Fc.ConfigGetConfigDirs(impl_->Config), paths);
  impl_->AddAll(impl_->Fc.ConfigGetFontDirs(impl_->Config), paths);

  // The user's places that the system configuration includes when they
  // exist; their creation must count as a change.
  if (auto config = XdgDirectory("XDG_CONFIG_HOME", ".config")) {
    const std::string fontconfig = JoinPath(*config, "fontconfig");
    paths.insert(fontconfig);
    paths.insert(JoinPath(fontconfig, "fonts.conf"));
    paths.insert(JoinPath(fontconfig, "conf.d"));
  }
  if (auto data = XdgDirectory("XDG_DATA_HOME", ".local/share")) {
    paths.insert(JoinPath(*data, "fonts"));
  }
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') {
    for (const char* name : {".fonts.conf", ".fonts.conf.d", ".fonts"}) {
      paths.insert(JoinPath(home, name));
    }
  }

  // A new fontconfig may match differently.
  link_map* map = nullptr;
  // The library may have been opened by a bare name, so the loader's link map tells which file was
  // really used. A name that is not absolute is left out.
  if (dlinfo(impl_->Handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr &&
      map->l_name != nullptr && map->l_name[0] == '/') {
    paths.insert(map->l_name);
  }
  paths.erase("");
  return {paths.begin(), paths.end()};
}

// The order is the same on each call, so lists taken from an unchanged environment compare equal.
std::vector<FontSetting> FontconfigLibrary::Settings() {
  std::vector<FontSetting> settings;
  for (const char* name : kSteeringVariables) {
    const char* value = std::getenv(name);
    // An unset variable stays distinct from one set to an empty string.
    settings.push_back({name, value != nullptr ? std::optional<std::string>(value) : std::nullopt});
  }
  // fontconfig's "prgname", which it takes from the executable's name.
  char executable[4096];
  // readlink adds no terminating null, so the name is taken by the returned length. On failure the
  // program setting is still listed, without a value.
  ssize_t length = readlink("/proc/self/exe", executable, sizeof executable - 1);
  std::optional<std::string> program;
  if (length > 0) {
    program = std::string(FileName(std::string_view(executable, static_cast<std::size_t>(length))));
  }
  settings.push_back({"program", program});
  return settings;
}

// Demibold (180) already counts as bold and is not thickened again; medium (100) does not, so a
// bold request embolden it.
bool FontconfigLibrary::IsBold(int weight) {
  return weight >= FC_WEIGHT_DEMIBOLD;
}

// Oblique counts as well as italic, so neither is slanted a second time.
bool FontconfigLibrary::IsSlanted(int slant) {
  return slant != FC_SLANT_ROMAN;
}

}  // namespace platform
