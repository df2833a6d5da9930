// A long run of pointer events over every control of the main window: the
// window keeps making exactly the requests its clicks ask for, and nothing
// it holds grows with the number of events. bench/app prints the resident
// memory of the same run.

#include <gtest/gtest.h>

#include <optional>

#include "tests/app/MainWindowSoak.h"
#include "tests/support/HeadlessPlatform.h"

namespace {

TEST(MainWindowSoakTest, AHundredThousandPointerEventsLeaveTheWindowAsItWas) {
  HeadlessPlatform platform;
  std::optional<soak::RoundEnd> first;
  std::size_t rounds = 0;
  std::size_t requests = 0;
  std::size_t warmResident = 0;
  std::size_t lastResident = 0;
  const int code = soak::RunMainWindowSoak(platform, 100'000, [&](const soak::RoundEnd& end) {
    ++rounds;
    requests += end.Recorded.size();
    lastResident = soak::ResidentBytes();
    if (warmResident == 0 && end.EventsSent >= 1000) warmResident = lastResident;
    // Stop at the first round that goes wrong: the rest would only repeat it.
    if (HasFailure()) return;
    EXPECT_EQ(end.Recorded, end.Clicked) << "round " << rounds;
    EXPECT_EQ(end.PendingEvents, 0u) << "round " << rounds;
    soak::RoundEnd sizes = end;
    sizes.EventsSent = 0;
    sizes.Clicked.clear();
    sizes.Recorded.clear();
    if (!first) {
      first = sizes;
      EXPECT_GT(first->Controls, 8u);
      return;
    }
    EXPECT_EQ(sizes, *first) << "the window's containers changed in round " << rounds;
  });
  EXPECT_EQ(code, 0);
  EXPECT_GT(rounds, 1000u);
  EXPECT_GT(requests, rounds);
#ifndef __SANITIZE_ADDRESS__
  // Flat to the page in the plain build (the benchmark shows no growth over a
  // million events); the sanitizer's quarantine keeps freed memory resident.
  constexpr std::size_t kMiB = 1 << 20;
  ASSERT_NE(warmResident, 0u);
  EXPECT_LT(lastResident, warmResident + kMiB)
      << "resident " << warmResident / 1024 << " KiB after the first rounds, "
      << lastResident / 1024 << " KiB in the last";
#endif
}

}  // namespace
