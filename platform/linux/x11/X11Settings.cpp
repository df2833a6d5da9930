/*
 * Extracts the display density and the double-click limits from two sources the caller has already
 * fetched: the binary XSETTINGS property and the X resource text. The two Find functions look up
 * one name each, scanning from the start on every call and keeping no state. The functions after
 * them decide which names to ask for, in which order, and which values to accept. Missing or
 * malformed data ends in a fallback value, never in an error.
 */
#include "platform/linux/x11/X11Settings.h"

#include <algorithm>
#include <cmath>

#include "platform/DecimalNumber.h"
#include "platform/DesktopScale.h"
#include "platform/Rounding.h"

namespace platform {

namespace {

// Walks the property with bounds checks on every read.
class Reader {
 public:
  Reader(std::span<const std::uint8_t> data, bool bigEndian) : data_(data), big_(bigEndian) {}

  bool Skip(std::size_t count) {
    // pos_ never passes the end, so the subtraction can't wrap, whereas pos_ + count could for a
    // huge count.
    if (count > data_.size() - pos_) return false;
    pos_ += count;
    return true;
  }
  bool Card8(std::uint8_t& value) {
    if (pos_ + 1 > data_.size()) return false;
    value = data_[pos_++];
    return true;
  }
  bool Card16(std::uint16_t& value) {
    std::uint32_t wide = 0;
    if (!Read(2, wide)) return false;
    value = static_cast<std::uint16_t>(wide);
    return true;
  }
  bool Card32(std::uint32_t& value) { return Read(4, value); }
  // The text points into the property's own bytes, so it is valid only as long as they are.
  bool Bytes(std::size_t count, std::string_view& text) {
    if (count > data_.size() - pos_) return false;
    text = {reinterpret_cast<const char*>(data_.data() + pos_), count};
    pos_ += count;
    return true;
  }

 private:
  bool Read(std::size_t size, std::uint32_t& value) {
    if (size > data_.size() - pos_) return false;
    value = 0;
    for (std::size_t i = 0; i < size; ++i) {
      // Takes the most significant byte first in either order: little-endian 34 12 is read from
      // index 1 down, giving 0x1234.
      std::uint32_t byte = data_[pos_ + (big_ ? i : size - 1 - i)];
      value = value << 8 | byte;
    }
    pos_ += size;
    return true;
  }

  std::span<const std::uint8_t> data_;
  bool big_;
  std::size_t pos_ = 0;
};

// Rounds up to a multiple of four: 5 becomes 8, and 8 stays 8.
constexpr std::size_t Padded(std::size_t length) {
  return (length + 3) & ~std::size_t{3};
}

// The values are the type bytes found in the property, so they can't be renumbered.
enum SettingType : std::uint8_t { kInteger = 0, kString = 1, kColor = 2 };

}  // namespace

// The first integer of that name wins; a string or color of the same name is passed over. Damage
// ahead of the match gives nullopt, damage behind it goes unnoticed.
std::optional<std::int32_t> FindXSettingsInteger(std::span<const std::uint8_t> data,
                                                 std::string_view name) {
  if (data.empty() || data[0] > 1) return std::nullopt;
  Reader reader(data, data[0] == 1);
  std::uint32_t serial = 0;
  std::uint32_t count = 0;
  // An overlarge count does no harm: the loop ends at the first read past the data.
  if (!reader.Skip(4) || !reader.Card32(serial) || !reader.Card32(count)) return std::nullopt;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint8_t type = 0;
    std::uint16_t nameLength = 0;
    std::string_view settingName;
    std::uint32_t lastChange = 0;
    // The padding follows the name: "Xft/DPI" has 7 bytes, so 1 more is skipped.
    if (!reader.Card8(type) || !reader.Skip(1) || !reader.Card16(nameLength) ||
        !reader.Bytes(nameLength, settingName) || !reader.Skip(Padded(nameLength) - nameLength) ||
        !reader.Card32(lastChange)) {
      return std::nullopt;
    }
    switch (type) {
      case kInteger: {
        std::uint32_t value = 0;
        // Read before the names are compared, since the reader must move past the value either
        // way.
        if (!reader.Card32(value)) return std::nullopt;
        if (settingName == name) return static_cast<std::int32_t>(value);
        break;
      }
      case kString: {
        std::uint32_t length = 0;
        // The length is checked before it is padded, because rounding up a value near the 32-bit
        // limit could wrap to a small one.
        if (!reader.Card32(length) || length > data.size() || !reader.Skip(Padded(length))) {
          return std::nullopt;
        }
        break;
      }
      case kColor:
        if (!reader.Skip(8)) return std::nullopt;
        break;
      default:
        // An unknown type has an unknown size: nothing after it can be read.
        return std::nullopt;
    }
  }
  return std::nullopt;
}

// The first line with exactly this name wins; wildcard patterns aren't expanded. The result is a
// view into `resources`.
std::optional<std::string_view> FindXResource(std::string_view resources, std::string_view name) {
  auto trim = [](std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
      text.remove_suffix(1);
    }
    return text;
  };
  while (!resources.empty()) {
    std::size_t end = resources.find('\n');
    std::string_view line = resources.substr(0, end);
    resources = end == std::string_view::npos ? std::string_view() : resources.substr(end + 1);
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    if (trim(line.substr(0, colon)) == name) return trim(line.substr(colon + 1));
  }
  return std::nullopt;
}

int DesktopPixelsPerInch(std::span<const std::uint8_t> xsettings, std::string_view resources) {
  // Each source is taken only when it names a usable density; a broken one
  // falls through to the next.
  auto usable = [](double dpi) {
    return std::isfinite(dpi) && dpi >= Scale::kMinPixelsPerInch && dpi <= Scale::kMaxPixelsPerInch;
  };
  if (!xsettings.empty()) {
    std::optional<std::int32_t> factor = FindXSettingsInteger(xsettings, "Gdk/WindowScalingFactor");
    // A factor outside 1 to 8 counts as 1.
    int scale = factor && *factor >= 1 && *factor <= 8 ? *factor : 1;
    if (auto unscaled = FindXSettingsInteger(xsettings, "Gdk/UnscaledDPI"); unscaled) {
      // Densities come in 1024ths of a dot per inch, this one before scaling: 98304 is 96, and
      // with a factor of 2 gives 192.
      double dpi = scale * (*unscaled / 1024.0);
      if (usable(dpi)) return static_cast<int>(RoundToLong(dpi));
    }
    if (auto xft = FindXSettingsInteger(xsettings, "Xft/DPI"); xft) {
      // This density isn't multiplied by the factor, but is raised to at least the normal density
      // times the factor.
      double dpi = std::max(*xft / 1024.0, double{Scale::kNormalPixelsPerInch} * scale);
      if (usable(dpi)) return static_cast<int>(RoundToLong(dpi));
    }
    // A factor above 1 decides by itself, ahead of the resource text.
    if (scale > 1) return Scale::kNormalPixelsPerInch * scale;
  }
  if (std::optional<std::string_view> text = FindXResource(resources, "Xft.dpi")) {
    std::optional<double> dpi = ParseDecimal(*text, DecimalForm::General);
    if (dpi && usable(*dpi)) return static_cast<int>(RoundToLong(*dpi));
  }
  return Scale::kNormalPixelsPerInch;
}

// `current` is a copy that supplies whatever the property lacks or gives out of range. Zero is
// refused as a time but accepted as a distance; large values are capped, so a time of 8000 becomes
// 5000.
DoubleClickSettings DoubleClickFromXSettings(std::span<const std::uint8_t> data,
                                             DoubleClickSettings current) {
  if (auto time = FindXSettingsInteger(data, "Net/DoubleClickTime"); time && *time > 0) {
    current.TimeMs = static_cast<std::uint32_t>(std::min(*time, 5000));
  }
  if (auto distance = FindXSettingsInteger(data, "Net/DoubleClickDistance");
      distance && *distance >= 0) {
    current.Distance = std::min(*distance, 100);
  }
  return current;
}

}  // namespace platform
