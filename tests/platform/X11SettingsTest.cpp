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
  SettingsBlob& String(const std::string& name, const std::string& value) {
    Header(1, name);
    Card32(static_cast<std::uint32_t>(value.size()));
    Padded(value);
    return Counted();
  }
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
      int shift = big_ ? 24 - 8 * i : 8 * i;
      bytes_.push_back(static_cast<std::uint8_t>(value >> shift));
    }
  }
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
  overcounted[8] = 0xFF;
  overcounted[9] = 0xFF;
  EXPECT_EQ(FindXSettingsInteger(overcounted, "Net/Missing"), std::nullopt);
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
