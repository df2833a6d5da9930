// Resident memory of the main window over a long run of pointer events on
// the headless backend (the soak of tests/app): before the run, once the
// first rounds have warmed every path up, and at the end.
//
//   main_window_soak_bench [events]    (100000 by default)

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/app/MainWindowSoak.h"
#include "tests/support/HeadlessPlatform.h"

int main(int argc, char** argv) {
  const std::size_t events = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100'000;
  constexpr std::size_t kWarmUpEvents = 1'000;
  const std::size_t before = soak::ResidentBytes();
  std::size_t warm = 0;
  std::size_t last = 0;
  std::size_t sent = 0;
  std::size_t rounds = 0;
  std::size_t mismatches = 0;
  {
    HeadlessPlatform platform;
    soak::RunMainWindowSoak(platform, events, [&](const soak::RoundEnd& end) {
      ++rounds;
      sent = end.EventsSent;
      mismatches += end.Recorded != end.Clicked;
      if (warm == 0 && end.EventsSent >= kWarmUpEvents) warm = soak::ResidentBytes();
      last = soak::ResidentBytes();
    });
  }
  auto kib = [](std::size_t bytes) { return static_cast<double>(bytes) / 1024.0; };
  std::printf("events %zu in %zu rounds (%zu with other requests than clicked)\n", sent, rounds,
              mismatches);
  std::printf("resident before the run        %10.0f KiB\n", kib(before));
  std::printf("resident after %5zu events     %10.0f KiB\n", kWarmUpEvents, kib(warm));
  std::printf("resident at the end            %10.0f KiB\n", kib(last));
  std::printf("growth from warm to end        %+10.0f KiB\n", kib(last) - kib(warm));
  return mismatches == 0 ? 0 : 1;
}
