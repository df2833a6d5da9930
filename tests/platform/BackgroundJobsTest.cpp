#include "platform/linux/BackgroundJobs.h"

#include <gtest/gtest.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// What a job tells the test: that it ran, and on which thread.
struct Report {
  std::mutex Mutex;
  std::condition_variable Changed;
  int Ended = 0;
  pid_t Thread = 0;

  void End() {
    std::lock_guard lock(Mutex);
    Thread = gettid();
    ++Ended;
    Changed.notify_all();
  }
  bool WaitForEnded(int count) {
    std::unique_lock lock(Mutex);
    return Changed.wait_for(lock, 10s, [&] { return Ended >= count; });
  }
};

// The state letter of one of this process's threads ('S' while it waits).
char ThreadState(pid_t thread) {
  std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t end = line.rfind(')');
  return end == std::string::npos || end + 2 >= line.size() ? '?' : line[end + 2];
}

std::size_t ThreadCount() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator("/proc/self/task")) {
    ++count;
  }
  return count;
}

// A job that waits for a later one would wait forever were they run in turn.
TEST(BackgroundJobsTest, JobsRunSideBySide) {
  Report report;
  std::mutex mutex;
  std::condition_variable released;
  bool release = false;
  platform::RunInBackground([&] {
    std::unique_lock lock(mutex);
    released.wait_for(lock, 10s, [&] { return release; });
    lock.unlock();
    report.End();
  });
  platform::RunInBackground([&] {
    {
      std::lock_guard lock(mutex);
      release = true;
    }
    released.notify_all();
    report.End();
  });
  ASSERT_TRUE(report.WaitForEnded(2));
  std::lock_guard lock(mutex);
  EXPECT_TRUE(release);
}

// The thread of a job that has ended stays, waiting, and the next job needs
// no new one.
TEST(BackgroundJobsTest, AThreadWaitsForTheNextJobRatherThanEnding) {
  Report first;
  platform::RunInBackground([&] { first.End(); });
  ASSERT_TRUE(first.WaitForEnded(1));
  const pid_t thread = first.Thread;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (ThreadState(thread) != 'S' && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_EQ(ThreadState(thread), 'S') << "the job's thread ended or never waited";

  const std::size_t threads = ThreadCount();
  Report second;
  platform::RunInBackground([&] { second.End(); });
  ASSERT_TRUE(second.WaitForEnded(1));
  EXPECT_EQ(ThreadCount(), threads);
}

// Join returns once the job has ended, and at once after that or with no
// job at all.
TEST(BackgroundJobsTest, AJoinableJobIsWaitedForAsAThreadIsJoined) {
  std::atomic<bool> ended = false;
  platform::JoinableJob job([&] {
    std::this_thread::sleep_for(50ms);
    ended = true;
  });
  job.Join();
  EXPECT_TRUE(ended);
  job.Join();
  platform::JoinableJob none;
  none.Join();
}

}  // namespace
