// The glyph cache file as the text engine reads it, against a font-match
// cache that vouches for one real face file: its seal checked on the whole
// bytes, its records read from the text within it. The renderer is the one
// the text names, so that the records after it are read too.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "platform/linux/fonts/FontMatchCache.h"
#include "platform/linux/fonts/GlyphCache.h"

namespace {

constexpr std::string_view kFirstLine = "quellon-glyphs 1\nrenderer\t";
// A face file every Debian system with the build's packages has.
constexpr const char* kFaceFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A match cache whose stamp of the face file is today's (saved once to a
// private directory and removed again); without the file it vouches for
// nothing, and every face read is dropped.
const platform::FontMatchCache& Matches() {
  static platform::FontMatchCache* matches = [] {
    char pattern[] = "/tmp/quellon-fuzz-XXXXXX";
    std::filesystem::path directory = mkdtemp(pattern) != nullptr ? pattern : "";
    auto* cache =
        new platform::FontMatchCache(directory.empty() ? directory : directory / "font-matches");
    cache->Set({"dejavu sans", false, false}, {kFaceFile, 0, "DejaVu Sans", 80, 0});
    cache->Save({}, {});
    std::error_code ignored;
    if (!directory.empty()) std::filesystem::remove_all(directory, ignored);
    return cache;
  }();
  return *matches;
}

void Read(std::string_view text) {
  std::string renderer;
  if (text.starts_with(kFirstLine)) {
    std::string_view rest = text.substr(kFirstLine.size());
    renderer = rest.substr(0, rest.find('\n'));
  }
  platform::GlyphCache cache("", renderer);
  if (!cache.LoadText(text, Matches())) {
    FuzzCheck(cache.Empty(), "a refused file left glyphs behind");
    return;
  }
  FuzzCheck(!cache.Added(), "a loaded file counts as added");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::optional<std::string> body = platform::FontMatchCache::Unseal(bytes);
  if (body) Read(*body);
  Read(bytes);
  return 0;
}
