#pragma once
// A program the start-up benchmarks start and end: its id, a descriptor
// that becomes readable when it ends (so a wait costs no polling delay),
// its status and peak resident memory once it has ended.

#include <sys/types.h>

#include <string>
#include <vector>

#include "bench/e2e/StartupProbe.h"

namespace e2ebench {

struct BenchChild {
  pid_t Pid = -1;
  int EndFd = -1;
};

// Starts `argv` with `environment` ("NAME=value") put over this process's
// own, its standard streams on /dev/null.
bool StartChild(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                BenchChild& child, std::string& error);
// Collects the ended program's status and peak memory. The peak is the
// kernel's account (ru_maxrss), which for a program started by
// posix_spawn is never below this process's own resident memory at the
// start: the account of the memory it was started from carries over its
// exec. It is an upper bound; EndChild reads the true one.
int CollectChild(BenchChild& child, long& peakRssKiB);
// Ends the program by its id: SIGTERM, then SIGKILL if it lingers. Its
// peak memory is its own since its exec (VmHWM), read just before.
int EndChild(BenchChild& child, long& peakRssKiB);
std::string DescribeStatus(int status);
// After a wait for its first frame: collects the program when it `ended`
// by itself (which is then the error), else ends it; its peak memory and
// whether it `painted` go into `result`.
void FinishFirstFrame(BenchChild& child, bool ended, bool painted, const std::string& program,
                      Measurement& result);

}  // namespace e2ebench
