#include "platform/linux/fonts/GlyphCache.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>

#include "platform/linux/fonts/PathText.h"

namespace platform {

namespace {

// The file is text, one record a line, fields separated by tabs:
//   quellon-glyphs 1
//   renderer <renderer>
//   face <index> <synthesised bold> <synthesised italic> <stamp> <file>
//   size <height> <ascent> <descent> <average width> <underline position>
//        <underline thickness> <strike-out position>
//   glyph <code point> <advance> <left> <top> <width> <rows> <coverage>
//   end <hash>
// Sizes belong to the face above them and glyphs to the size above them.
// The file comes last on its line, as it is, so that only a newline in it
// needs care: such a face is not kept. Coverage is in hexadecimal, two
// digits a value, row after row.
constexpr std::string_view kHeader = "quellon-glyphs 1";
// Far more than the glyphs of a program's fonts at a few sizes; a bigger
// file is not one of ours.
constexpr std::size_t kMaxFileSize = 8 << 20;
// Bounds that no glyph of a desktop program's text comes near; past them a
// record is not one of ours (and could overflow the drawing's arithmetic).
constexpr int kMaxGlyphSide = 1024;
constexpr int kMaxOffset = 1 << 16;
constexpr char32_t kMaxCodePoint = 0x10FFFF;

// The line's fields, the last taking the rest of it; nothing unless there
// are exactly `count`.
template <std::size_t count>
std::optional<std::array<std::string_view, count>> Split(std::string_view line) {
  std::array<std::string_view, count> fields;
  for (std::size_t i = 0; i + 1 < count; ++i) {
    std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return std::nullopt;
    fields[i] = line.substr(0, tab);
    line.remove_prefix(tab + 1);
  }
  fields[count - 1] = line;
  return fields;
}

template <typename Number>
bool Parse(std::string_view text, Number& value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && stop == end;
}

bool ParseBounded(std::string_view text, int& value) {
  return Parse(text, value) && value >= -kMaxOffset && value <= kMaxOffset;
}

bool ParseFlag(std::string_view text, bool& value) {
  if (text != "0" && text != "1") return false;
  value = text == "1";
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool ParseCoverage(std::string_view hex, std::vector<std::uint8_t>& coverage) {
  if (hex.size() != coverage.size() * 2) return false;
  for (std::size_t i = 0; i < coverage.size(); ++i) {
    int high = HexDigit(hex[2 * i]);
    int low = HexDigit(hex[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    coverage[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return true;
}

std::optional<GlyphSize> ParseSize(std::string_view line, int& height) {
  auto fields = Split<8>(line);
  if (!fields) return std::nullopt;
  GlyphSize size;
  FontMetrics& m = size.Metrics;
  const auto& f = *fields;
  if (!ParseBounded(f[1], height) || !ParseBounded(f[2], m.Ascent) ||
      !ParseBounded(f[3], m.Descent) || !ParseBounded(f[4], m.AveCharWidth) ||
      !ParseBounded(f[5], m.UnderlinePosition) || !ParseBounded(f[6], m.UnderlineThickness) ||
      !ParseBounded(f[7], m.StrikeOutPosition)) {
    return std::nullopt;
  }
  return size;
}

std::optional<Glyph> ParseGlyph(std::string_view line, char32_t& code) {
  auto fields = Split<8>(line);
  if (!fields) return std::nullopt;
  const auto& f = *fields;
  Glyph glyph;
  std::uint32_t number = 0;
  if (!Parse(f[1], number) || number > kMaxCodePoint || !ParseBounded(f[2], glyph.Advance) ||
      !ParseBounded(f[3], glyph.Left) || !ParseBounded(f[4], glyph.Top) ||
      !Parse(f[5], glyph.Width) || !Parse(f[6], glyph.Rows) || glyph.Width < 0 ||
      glyph.Width > kMaxGlyphSide || glyph.Rows < 0 || glyph.Rows > kMaxGlyphSide) {
    return std::nullopt;
  }
  code = number;
  glyph.Coverage.resize(static_cast<std::size_t>(glyph.Width) * glyph.Rows);
  if (!ParseCoverage(f[7], glyph.Coverage)) return std::nullopt;
  return glyph;
}

std::string Number(int value) {
  return std::to_string(value);
}

void AppendGlyph(std::string& text, char32_t code, const Glyph& glyph) {
  static constexpr char kDigits[] = "0123456789abcdef";
  text += "glyph\t" + std::to_string(static_cast<std::uint32_t>(code)) + '\t' +
          Number(glyph.Advance) + '\t' + Number(glyph.Left) + '\t' + Number(glyph.Top) + '\t' +
          Number(glyph.Width) + '\t' + Number(glyph.Rows) + '\t';
  for (std::uint8_t value : glyph.Coverage) {
    text += kDigits[value >> 4];
    text += kDigits[value & 0xF];
  }
  text += '\n';
}

}  // namespace

GlyphCache::GlyphCache(std::string file, std::string renderer)
    : file_(std::move(file)), renderer_(std::move(renderer)) {}

std::string GlyphCache::BesideMatches(const std::string& matchFile) {
  if (matchFile.empty()) return {};
  return JoinPath(ParentPath(matchFile), kFileName);
}

bool GlyphCache::Has(const GlyphFace& face) const {
  auto found = sizes_.lower_bound(SizeKey{face, std::numeric_limits<int>::min()});
  return found != sizes_.end() && found->first.Face == face;
}

GlyphSize* GlyphCache::Find(const GlyphFace& face, int height) {
  auto found = sizes_.find(SizeKey{face, height});
  return found != sizes_.end() ? &found->second : nullptr;
}

GlyphSize& GlyphCache::AddSize(const GlyphFace& face, int height, const FontMetrics& metrics) {
  added_ = true;
  GlyphSize& size = sizes_[SizeKey{face, height}];
  size.Metrics = metrics;
  return size;
}

const Glyph& GlyphCache::AddGlyph(GlyphSize& size, char32_t code, Glyph glyph) {
  added_ = true;
  return size.Glyphs.insert_or_assign(code, std::move(glyph)).first->second;
}

bool GlyphCache::Load(const FontMatchCache& matches) {
  sizes_.clear();
  added_ = false;
  std::optional<std::string> text = FontMatchCache::ReadSealed(file_, kMaxFileSize);
  return text && LoadText(*text, matches);
}

bool GlyphCache::LoadText(std::string_view text, const FontMatchCache& matches) {
  sizes_.clear();
  added_ = false;
  const std::string firstLines = std::string(kHeader) + "\nrenderer\t" + renderer_ + '\n';
  // Whole lines only: the last one ends with a newline too.
  if (!text.starts_with(firstLines) || !text.ends_with('\n')) return false;

  std::map<SizeKey, GlyphSize> sizes;
  std::set<GlyphFace> faces;
  std::set<GlyphFace> unvouched;  // faces whose stamps the match cache lacks
  std::optional<GlyphFace> face;  // the face of the lines that follow
  GlyphSize* size = nullptr;      // the size of the glyphs that follow
  for (std::size_t start = firstLines.size(); start < text.size();) {
    std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    std::string_view kind = line.substr(0, line.find('\t'));
    if (kind == "face") {
      auto fields = Split<6>(line);
      GlyphFace next;
      if (!fields || !Parse((*fields)[1], next.Index) || next.Index < 0 ||
          !ParseFlag((*fields)[2], next.SynthBold) || !ParseFlag((*fields)[3], next.SynthItalic) ||
          (*fields)[5].empty()) {
        return false;
      }
      next.File = (*fields)[5];
      if (!faces.insert(next).second) return false;
      std::optional<std::string> stamp = matches.StampOf(next.File);
      if (!stamp || *stamp != (*fields)[4]) unvouched.insert(next);
      face = std::move(next);
      size = nullptr;
    } else if (kind == "size") {
      int height = 0;
      std::optional<GlyphSize> parsed = ParseSize(line, height);
      if (!face || !parsed) return false;
      auto [entry, added] = sizes.try_emplace(SizeKey{*face, height}, std::move(*parsed));
      if (!added) return false;
      size = &entry->second;
    } else if (kind == "glyph") {
      char32_t code = 0;
      std::optional<Glyph> glyph = ParseGlyph(line, code);
      if (size == nullptr || !glyph) return false;
      if (!size->Glyphs.emplace(code, std::move(*glyph)).second) return false;
    } else {
      return false;
    }
  }
  std::erase_if(sizes, [&](const auto& entry) { return unvouched.contains(entry.first.Face); });
  sizes_ = std::move(sizes);
  return true;
}

bool GlyphCache::Save(const FontMatchCache& matches) {
  added_ = false;
  std::string text = std::string(kHeader) + "\nrenderer\t" + renderer_ + '\n';
  const GlyphFace* face = nullptr;
  bool kept = false;
  bool anyKept = false;
  for (const auto& [key, size] : sizes_) {
    if (face == nullptr || key.Face != *face) {
      face = &key.Face;
      const std::optional<std::string> stamp = matches.StampOf(face->File);
      kept = stamp && face->File.find('\n') == std::string::npos;
      anyKept = anyKept || kept;
      if (kept) {
        text += "face\t" + Number(face->Index) + '\t' + (face->SynthBold ? '1' : '0') + '\t' +
                (face->SynthItalic ? '1' : '0') + '\t' + *stamp + '\t' + face->File + '\n';
      }
    }
    if (!kept) continue;
    const FontMetrics& m = size.Metrics;
    text += "size\t" + Number(key.Height) + '\t' + Number(m.Ascent) + '\t' + Number(m.Descent) +
            '\t' + Number(m.AveCharWidth) + '\t' + Number(m.UnderlinePosition) + '\t' +
            Number(m.UnderlineThickness) + '\t' + Number(m.StrikeOutPosition) + '\n';
    std::vector<char32_t> codes;
    codes.reserve(size.Glyphs.size());
    for (const auto& entry : size.Glyphs) codes.push_back(entry.first);
    std::sort(codes.begin(), codes.end());
    for (char32_t code : codes) AppendGlyph(text, code, size.Glyphs.at(code));
  }
  // A file too big to be loaded again would only be written on every start.
  if (!anyKept || text.size() + 64 > kMaxFileSize) return false;
  return FontMatchCache::WriteSealed(file_, std::move(text));
}

}  // namespace platform
