// One whole run of the real program under valgrind's memcheck: start, a
// click that reaches the mock logind, the close button. Any invalid read or
// write, use of an uninitialised value, or memory definitely lost makes
// valgrind end the program with its error code. tests/e2e/valgrind.supp
// names the few one-time allocations of system libraries it passes over.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/ProgramFixture.h"

#ifndef VALGRIND
#error "VALGRIND must name valgrind"
#endif

namespace {

using namespace std::chrono_literals;

// Memcheck runs a program some twenty to fifty times slower.
constexpr std::chrono::milliseconds kMemcheckPatience = 120s;
constexpr int kValgrindErrors = 99;

class ValgrindRunTest : public e2e::ProgramFixture {};

TEST_F(ValgrindRunTest, AStartAClickAndTheCloseButtonMakeNoMemoryError) {
  ASSERT_TRUE(mock_.Start());
  const std::string log = (Directory() / "memcheck.txt").string();
  const std::vector<std::string> argv = {
      VALGRIND,
      "--tool=memcheck",
      "--error-exitcode=" + std::to_string(kValgrindErrors),
      "--leak-check=full",
      "--show-leak-kinds=definite",
      "--errors-for-leak-kinds=definite",
      "--track-origins=yes",
      "--num-callers=40",
      "--suppressions=" + std::string(QUELLON_SOURCE_DIR) + "/tests/e2e/valgrind.supp",
      "--log-file=" + log,
      QUELLON_BINARY};
  // A first start fills the caches, so the one below also reads them.
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start == 0 ? "on empty caches" : "on the caches of the first start");
    ASSERT_NO_FATAL_FAILURE(LaunchWindow(e2e::MainWindowPicture(Resources(), 0),
                                         ProgramOptions(argv), kMemcheckPatience));
    ASSERT_TRUE(mock_.Clear());
    // The first button locks the session.
    ASSERT_TRUE(ClickAt(e2e::ButtonCentreX(e2e::kButtons[0]), e2e::kButtonCentreY));
    const auto deadline = std::chrono::steady_clock::now() + kMemcheckPatience;
    while (mock_.Calls().size() < 2 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(mock_.Calls(),
              (std::vector<std::string>{"GetSessionByPID " + std::to_string(program_->Pid()),
                                        "LockSession c1"}));
    // Longer than the double-click time: the close click stands alone.
    std::this_thread::sleep_for(e2e::kBeyondDoubleClick);
    CloseWithCloseButton(kMemcheckPatience);
    if (HasFailure()) {
      std::ifstream in(log);
      ADD_FAILURE() << "memcheck said:\n" << in.rdbuf();
      return;
    }
  }
}

}  // namespace
