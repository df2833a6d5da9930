/*
 * Checks the two steps from a scale setting to a dpi: parsing a factor strictly into pixels per
 * inch, and letting that factor replace the dpi the system reports. An unusable setting yields a
 * message and leaves the system's value in force.
 */
#include "platform/DesktopScale.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct FactorCase {
  const char* text;
  std::optional<int> dpi;
};

TEST(DesktopScaleTest, ScaleFactorsBecomeDpiAndAnythingElseIsRefused) {
  // The dpi is the factor times 96, rounded: 1.3 gives 124.8, hence 125. Both 0.5 and 8 are still
  // accepted, and the whole text must be a plain decimal.
  const FactorCase cases[] = {
      {"1", 96},     {"1.0", 96},
      {"1.25", 120}, {"1.5", 144},
      {"1.75", 168}, {"2", 192},
      {"3", 288},    {"0.5", 48},
      {"8", 768},    {"1.3", 125},
      {"", {}},      {"0", {}},
      {"-1", {}},    {"0.4", {}},
      {"8.1", {}},   {"1,5", {}},
      {"1.5x", {}},  {" 2", {}},
      {"2 ", {}},    {"abc", {}},
      {"nan", {}},   {"inf", {}},
      {"1e1", {}},   {"0x2", {}},
      {"+2", {}},    {"99999999999999999999999", {}},
  };
  for (const FactorCase& c : cases) {
    EXPECT_EQ(platform::PixelsPerInchFromScaleFactor(c.text), c.dpi) << '"' << c.text << '"';
  }
}

TEST(DesktopScaleTest, OverrideTakesThePlaceOfTheSystemsDpiOnlyWhenValid) {
  struct Case {
    int systemDpi;
    const char* override;
    int dpi;
    bool reported;
  };
  // The factor applies to 96, not to the system's dpi, so "1" on a 192 dpi system gives 96. A
  // system value of 0, -5 or 100000 becomes 96.
  const Case cases[] = {
      {96, nullptr, 96, false},    {192, nullptr, 192, false},   {192, "", 192, false},
      {96, "2", 192, false},       {192, "1", 96, false},        {144, "junk", 144, true},
      {96, "100", 96, true},       {0, nullptr, 96, false},      {-5, nullptr, 96, false},
      {100000, "1.5", 144, false}, {100000, nullptr, 96, false},
  };
  for (const Case& c : cases) {
    std::string message;
    EXPECT_EQ(platform::ApplyScaleOverride(c.systemDpi, c.override, message), c.dpi)
        << c.systemDpi << " " << (c.override ? c.override : "(unset)");
    EXPECT_EQ(!message.empty(), c.reported) << message;
    if (c.reported) {
      EXPECT_NE(message.find("QUELLON_SCALE"), std::string::npos) << message;
      EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
  }
}

}  // namespace
