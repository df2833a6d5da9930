#include "platform/StartupMarks.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace platform {

namespace startup_marks {

bool On = false;

namespace {
std::FILE* file = nullptr;

long long Now() {
  // steady_clock is CLOCK_MONOTONIC here, the clock breakdown.sh starts from.
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// One fprintf per line: the stream's lock keeps lines of threads apart, and
// line buffering writes each at once, so a program ended at its first frame
// leaves every mark.
void WriteAt(const char* stage, long long nanoseconds) {
  std::fprintf(file, "%s %lld\n", stage, nanoseconds);
}
}  // namespace

void Write(const char* stage) {
  WriteAt(stage, Now());
}

}  // namespace startup_marks

void StartStartupMarks() {
  const char* path = std::getenv("QUELLON_STARTUP_MARKS");
  if (path == nullptr || *path == '\0') return;
  const long long entered = startup_marks::Now();
  startup_marks::file = std::fopen(path, "a");
  if (startup_marks::file == nullptr) return;
  std::setvbuf(startup_marks::file, nullptr, _IOLBF, 0);
  startup_marks::On = true;
  startup_marks::WriteAt("main", entered);
}

}  // namespace platform
