// The font-match cache file as the text engine reads it: the seal (a
// closing line with the hash of the rest) checked on the whole bytes, and
// the records read from the text within it. The settings the cache is read
// against are the ones the text names itself, so that the records after
// them are read too.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "platform/linux/fonts/FontMatchCache.h"

namespace {

std::vector<platform::FontSetting> SettingsNamedIn(std::string_view text) {
  std::vector<platform::FontSetting> settings;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.starts_with("setting\t")) continue;
    line.remove_prefix(8);
    std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) continue;
    std::string_view value = line.substr(tab + 1);
    settings.push_back(
        {std::string(line.substr(0, tab)),
         value.starts_with('=') ? std::optional<std::string>(value.substr(1)) : std::nullopt});
  }
  return settings;
}

void Read(std::string_view text) {
  platform::FontMatchCache cache("");
  if (!cache.LoadText(text, SettingsNamedIn(text))) {
    FuzzCheck(cache.Matches().empty(), "a refused file left answers behind");
    return;
  }
  for (const auto& [request, match] : cache.Matches()) {
    FuzzCheck(cache.Find(request) == &match, "a loaded answer cannot be found");
    FuzzCheck(match.Index >= 0, "a loaded answer has a negative face index");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::optional<std::string> body = platform::FontMatchCache::Unseal(bytes);
  if (body) {
    FuzzCheck(bytes.starts_with(*body) && body->size() < bytes.size(),
              "the sealed text is not the start of the file");
    Read(*body);
  }
  Read(bytes);
  return 0;
}
