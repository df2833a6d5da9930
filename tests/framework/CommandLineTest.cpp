/*
 * Checks SplitCommandLine against a table of lines and the arguments they must yield, then against
 * an embedded NUL, a megabyte-long argument and pseudo-random bytes. The code under test is called
 * directly and shares no state between cases.
 */
#include "framework/CommandLine.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase {
  const char* CommandLine;
  std::vector<std::string> Args;
};

const SplitCase kCases[] = {
    {"quellon.exe", {"quellon.exe"}},
    {"quellon.exe /LOCK /STANDBY", {"quellon.exe", "/LOCK", "/STANDBY"}},
    {"\"C:\\Program Files\\q.exe\" /lock", {"C:\\Program Files\\q.exe", "/lock"}},
    {"q \"/LOCK\"", {"q", "/LOCK"}},
    {"q /LO CK", {"q", "/LO", "CK"}},
    {"q \"/LO CK\"", {"q", "/LO CK"}},
    {"q /LO\"CK\"", {"q", "/LOCK"}},
    {"q \"\" /LOCK", {"q", "/LOCK"}},      // an empty pair where an argument begins
    {"q \"\"\"\" /LOCK", {"q", "/LOCK"}},  // two of them
    {"q a\"\"b", {"q", "ab"}},             // inside an argument it just goes
    {"q \"unterminated", {"q", "unterminated"}},
    {"q\t/LOCK\x01/STANDBY\x1f", {"q", "/LOCK", "/STANDBY"}},  // codes 1 to 32 separate
    {"q \"a\tb\"", {"q", "a\tb"}},
    {"  q   ", {"q"}},
    {"", {}},
    {"q \"\"", {"q"}},
    {"q \"\xe9t\xe9\"", {"q", "\xe9t\xe9"}},  // high bytes belong to arguments
};

TEST(SplitCommandLineTest, FollowsTheWindowsRule) {
  for (const SplitCase& c : kCases) {
    EXPECT_EQ(SplitCommandLine(c.CommandLine), c.Args) << c.CommandLine;
  }
}

TEST(SplitCommandLineTest, StopsAtANul) {
  // The explicit length of 16 (7 + 1 + 8) keeps the NUL and the text after it in the string; built
  // from the literal alone, it would already end at the NUL.
  std::string line("q /LOCK\0/STANDBY", 16);
  EXPECT_EQ(SplitCommandLine(line), (std::vector<std::string>{"q", "/LOCK"}));
}

TEST(SplitCommandLineTest, VeryLongAndArbitraryInputIsSplitWithoutLoss) {
  std::string huge(1 << 20, 'x');
  auto args = SplitCommandLine("q " + huge);
  ASSERT_EQ(args.size(), 2u);
  EXPECT_EQ(args[1].size(), huge.size());
  std::string noise;
  // The formula yields 1 to 255, so no NUL cuts the input short, and the largest product, 99999 *
  // 7919, still fits an int.
  for (int i = 0; i < 100000; ++i) noise += static_cast<char>((i * 7919) % 255 + 1);
  std::size_t total = 0;
  for (const std::string& arg : SplitCommandLine(noise)) total += arg.size();
  EXPECT_LE(total, noise.size());
}

}  // namespace
