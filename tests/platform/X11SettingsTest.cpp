/*
 * Checks how desktop settings are read from two sources: the binary XSETTINGS property and the
 * text of the X resources. SettingsBlob assembles the property byte by byte in either byte order,
 * and the tests pass its bytes to the lookup functions, intact or deliberately damaged. The later
 * tests cover what is built on those lookups: a DPI that combines both sources, and double-click
 * values that are bounded and fall back to the current ones.
 */
#include "platform/linux/x11/X11Settings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using platform::FindXSettingsInteger;

// Builds an _XSETTINGS_SETTINGS property in either byte order.
class SettingsBlob {
 public:
  // Lays down the 12-byte header: the byte order flag with three unused bytes, the serial at
  // offset 4 and the count at offset 8. Counted() relies on that last position.
  explicit SettingsBlob(bool bigEndian) : big_(bigEndian) {
    bytes_ = {static_cast<std::uint8_t>(big_ ? 1 : 0), 0, 0, 0};
    Card32(7);  // serial
    Card32(0);  // count, patched as settings are added
  }
  SettingsBlob& Integer(const std::string& name, std::int32_t value) {
    Header(0, name);
    Card32(static_cast<std::uint32_t>(value));
    return Counted();
  }
  // The length written is that of the text without its padding, so a reader has to round it up to
  // a multiple of 4 to find the next setting.
  SettingsBlob& String(const std::string& name, const std::string& value) {
    Header(1, name);
    Card32(static_cast<std::uint32_t>(value.size()));
    Padded(value);
    return Counted();
  }
  // The body is 8 bytes with no length in front, so a reader can skip it only by knowing the type.
  // Equal bytes make the byte order irrelevant.
  SettingsBlob& Color(const std::string& name) {
    Header(2, name);
    for (int i = 0; i < 8; ++i) bytes_.push_back(0x11);
    return Counted();
  }
  std::vector<std::uint8_t>& Bytes() { return bytes_; }

 private:
  void Header(std::uint8_t type, const std::string& name) {
    bytes_.push_back(type);
    bytes_.push_back(0);
    Card16(static_cast<std::uint16_t>(name.size()));
    Padded(name);
    Card32(1);  // last-change serial
  }
  // Rewrites the count in place after each setting, so the blob is a complete property at any
  // point in a chain of calls.
  SettingsBlob& Counted() {
    ++count_;
    for (int i = 0; i < 4; ++i) {
      int shift = big_ ? 24 - 8 * i : 8 * i;
      bytes_[8 + i] = static_cast<std::uint8_t>(count_ >> shift);
    }
    return *this;
  }
  void Card16(std::uint16_t value) {
    bytes_.push_back(static_cast<std::uint8_t>(big_ ? value >> 8 : value));
    bytes_.push_back(static_cast<std::uint8_t>(big_ ? value : value >> 8));
  }
  void Card32(std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
      // For 250 the shifts 24, 16, 8, 0 give the bytes 0, 0, 0, 250 in big-endian order; the
      // little-endian shifts 0, 8, 16, 24 give 250, 0, 0, 0.
      int shift = big_ ? 24 - 8 * i : 8 * i;
      bytes_.push_back(static_cast<std::uint8_t>(value >> shift));
    }
  }
  // Pads by the size of the whole blob, which equals padding the text alone because each text
  // starts at a multiple of 4. A 13-byte name takes 16 bytes.
  void Padded(const std::string& text) {
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    while (bytes_.size() % 4 != 0) bytes_.push_back(0);
  }

  bool big_;
  std::uint32_t count_ = 0;
  std::vector<std::uint8_t> bytes_;
};

TEST(X11SettingsTest, FindsAnIntegerBehindOtherKindsInBothByteOrders) {
  for (bool big : {false, true}) {
    SettingsBlob blob(big);
    blob.String("Net/ThemeName", "Adwaita-dark")
        .Color("Gtk/Color")
        .Integer("Net/DoubleClickDistance", 5)
        .Integer("Net/DoubleClickTime", 250);
    EXPECT_EQ(FindXSettingsInteger(blob.Bytes(), "Net/DoubleClickTime"), 250) << big;
    EXPECT_EQ(FindXSettingsInteger(blob.Bytes(), "Net/DoubleClickDistance"), 5) << big;
    EXPECT_EQ(FindXSettingsInteger(blob.Bytes(), "Net/Missing"), std::nullopt) << big;
    // A string of that name is no integer.
    EXPECT_EQ(FindXSettingsInteger(blob.Bytes(), "Net/ThemeName"), std::nullopt) << big;
  }
}

TEST(X11SettingsTest, MalformedDataGivesNothingAndStaysInBounds) {
  SettingsBlob whole(false);
  // The integer goes last, so its value fills the final four bytes and cutting off even one byte
  // makes it unreadable.
  whole.String("Net/ThemeName", "Adwaita").Integer("Net/DoubleClickTime", 250);
  const std::vector<std::uint8_t> good = whole.Bytes();

  // Every truncation of a good property.
  for (std::size_t length = 0; length < good.size(); ++length) {
    std::vector<std::uint8_t> cut(good.begin(), good.begin() + length);
    EXPECT_EQ(FindXSettingsInteger(cut, "Net/DoubleClickTime"), std::nullopt) << length;
  }

  struct Case {
    const char* What;
    std::size_t Offset;
    std::uint8_t Value;
  };
  // Offsets follow the little-endian layout of good: the string setting has its type at 12, name
  // length at 14, name at 16 to 31, serial at 32 and value length at 36. Offset 39 is the top byte
  // of that length, turning 7 into 0x7F000007.
  const Case cases[] = {
      {"unknown byte order", 0, 2},
      {"unknown setting type", 12, 9},
      {"name longer than the data", 14, 0xFF},
      {"string longer than the data", 12 + 4 + 16 + 4 + 3, 0x7F},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bad = good;
    bad[c.Offset] = c.Value;
    EXPECT_EQ(FindXSettingsInteger(bad, "Net/DoubleClickTime"), std::nullopt) << c.What;
  }

  // More settings announced than present.
  std::vector<std::uint8_t> overcounted = good;
  // The low two bytes of the little-endian count turn 2 into 65535. Looking for an absent name
  // makes the search run past the last real setting.
  overcounted[8] = 0xFF;
  overcounted[9] = 0xFF;
  EXPECT_EQ(FindXSettingsInteger(overcounted, "Net/Missing"), std::nullopt);
}

TEST(X11SettingsTest, FindsAResourceByItsWholeName) {
  // Xft.dpiScale comes first so that a mere prefix match would return 3. The blanks around the
  // name and the value, and the carriage return, must be trimmed to give 144.
  const std::string resources =
      "*customization:\t-color\nXft.dpiScale:\t3\n  Xft.dpi :\t144 \r\nXft.antialias:\t1\n";
  EXPECT_EQ(platform::FindXResource(resources, "Xft.dpi"), "144");
  EXPECT_EQ(platform::FindXResource(resources, "Xft.antialias"), "1");
  EXPECT_EQ(platform::FindXResource(resources, "Xft.hinting"), std::nullopt);
  EXPECT_EQ(platform::FindXResource("Xft.dpi", "Xft.dpi"), std::nullopt);  // no colon
  EXPECT_EQ(platform::FindXResource("", "Xft.dpi"), std::nullopt);
}

TEST(X11SettingsTest, DesktopScaleComesFromTheSettingsManagerThenTheResources) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::int32_t>> settings;
    std::string resources;
    int dpi;
  };
  // The DPI settings are in 1024ths, so 144 * 1024 means 144. A factor multiplies the unscaled
  // value, 2 * 120 = 240, or 96 when it stands alone, 3 * 96 = 288. Xft/DPI beside a factor of 2
  // gives 192 whether it holds 96 or 192, so scaling is not applied twice.
  const Case cases[] = {
      {"nothing at all", {}, "", 96},
      {"resources only", {}, "Xft.dpi:\t192\n", 192},
      {"resources with a fraction", {}, "Xft.dpi:\t120.4\n", 120},
      {"resources not a number", {}, "Xft.dpi:\tlarge\n", 96},
      {"resources out of range", {}, "Xft.dpi:\t5000\n", 96},
      {"factor and unscaled dpi, as GNOME",
       {{"Gdk/WindowScalingFactor", 2}, {"Gdk/UnscaledDPI", 96 * 1024}, {"Xft/DPI", 192 * 1024}},
       "Xft.dpi:\t96\n",
       192},
      {"factor with a larger unscaled dpi",
       {{"Gdk/WindowScalingFactor", 2}, {"Gdk/UnscaledDPI", 120 * 1024}},
       "",
       240},
      {"fractional scaling by Xft/DPI alone", {{"Xft/DPI", 144 * 1024}}, "Xft.dpi:\t192\n", 144},
      {"factor with Xft/DPI already scaled",
       {{"Gdk/WindowScalingFactor", 2}, {"Xft/DPI", 192 * 1024}},
       "",
       192},
      {"factor with Xft/DPI left at 96",
       {{"Gdk/WindowScalingFactor", 2}, {"Xft/DPI", 96 * 1024}},
       "",
       192},
      {"factor alone", {{"Gdk/WindowScalingFactor", 3}}, "", 288},
      {"settings without scale fall back to resources",
       {{"Net/DoubleClickTime", 250}},
       "Xft.dpi:\t144\n",
       144},
      {"broken unscaled dpi falls through", {{"Gdk/UnscaledDPI", -1}}, "Xft.dpi:\t120\n", 120},
      {"absurd factor is ignored", {{"Gdk/WindowScalingFactor", 1000}}, "", 96},
  };
  for (const Case& c : cases) {
    SettingsBlob blob(false);
    for (const auto& [name, value] : c.settings) blob.Integer(name, value);
    // A case without settings passes no bytes at all, not a valid property with a count of zero.
    std::vector<std::uint8_t> bytes =
        c.settings.empty() ? std::vector<std::uint8_t>() : blob.Bytes();
    EXPECT_EQ(platform::DesktopPixelsPerInch(bytes, c.resources), c.dpi) << c.what;
  }
}

// The double-click values a desktop gives are taken within what the
// framework is made for; the ones it lacks or gives out of sense stay.
TEST(X11SettingsTest, DoubleClickValuesAreBoundedAndKeptWhereMissing) {
  struct Case {
    std::int32_t Time;
    std::int32_t Distance;
    std::uint32_t ExpectedTime;
    int ExpectedDistance;
  };
  const platform::DoubleClickSettings current{400, 2};
  // Upper bounds are inclusive: 5000 and 100 pass, 5001 and 101 are cut to them. At the low end
  // the two differ, as a distance of 0 is accepted while a time of 0 keeps the current 400.
  const Case cases[] = {
      {250, 5, 250, 5},
      {5000, 100, 5000, 100},
      {5001, 101, 5000, 100},
      {2147483647, 2147483647, 5000, 100},
      {1, 0, 1, 0},
      {0, -1, 400, 2},
      {-2147483647 - 1, -2147483647 - 1, 400, 2},
  };
  for (const Case& c : cases) {
    SettingsBlob blob(true);
    blob.Integer("Net/DoubleClickTime", c.Time).Integer("Net/DoubleClickDistance", c.Distance);
    platform::DoubleClickSettings taken = platform::DoubleClickFromXSettings(blob.Bytes(), current);
    EXPECT_EQ(taken.TimeMs, c.ExpectedTime) << c.Time;
    EXPECT_EQ(taken.Distance, c.ExpectedDistance) << c.Distance;
  }
  SettingsBlob none(false);
  none.String("Net/ThemeName", "Adwaita");
  platform::DoubleClickSettings kept = platform::DoubleClickFromXSettings(none.Bytes(), current);
  EXPECT_EQ(kept.TimeMs, 400u);
  EXPECT_EQ(kept.Distance, 2);
}

}  // namespace
