// WM_NAME's compound text for names beyond Latin-1, as an older window
// manager decodes it.

#include "platform/linux/x11/X11CompoundText.h"

#include <gtest/gtest.h>

namespace {

TEST(X11CompoundTextTest, LatinOneStandsAsItIsAndTheRestGoesInUtf8Segments) {
  struct Case {
    std::u32string Text;
    std::string Expected;
  };
  const Case cases[] = {
      {U"Quellon", "Quellon"},
      {U"Caf\u00E9", "Caf\xE9"},
      {U"5 \u20AC", "5 \x1b%G\xE2\x82\xAC\x1b%@"},
      {U"\u20AC\u20AC x", "\x1b%G\xE2\x82\xAC\xE2\x82\xAC\x1b%@ x"},
      {U"a\U0001F600", "a\x1b%G\xF0\x9F\x98\x80\x1b%@"},
      {U"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::CompoundTextOf(c.Text), c.Expected);
  }
}

}  // namespace
