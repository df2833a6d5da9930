#include "platform/linux/BackgroundJobs.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace platform {

namespace {

struct Jobs {
  std::mutex Mutex;
  std::condition_variable Posted;
  std::deque<std::function<void()>> Waiting;
  // Threads waiting for a job: one is woken for each job posted, and a
  // job posted with as many jobs ahead of it as threads waiting gets a
  // thread of its own.
  std::size_t IdleThreads = 0;

  [[noreturn]] void Serve() {
    std::unique_lock lock(Mutex);
    for (;;) {
      while (Waiting.empty()) {
        ++IdleThreads;
        Posted.wait(lock);
        --IdleThreads;
      }
      std::function<void()> job = std::move(Waiting.front());
      Waiting.pop_front();
      lock.unlock();
      job();
      job = nullptr;  // what it holds goes before the thread waits again
      lock.lock();
    }
  }
};

// Never destroyed: its threads outlive main, waiting, and are ended with
// the process.
Jobs& TheJobs() {
  static Jobs* const jobs = new Jobs;
  return *jobs;
}

}  // namespace

void RunInBackground(std::function<void()> job) {
  Jobs& jobs = TheJobs();
  std::lock_guard lock(jobs.Mutex);
  jobs.Waiting.push_back(std::move(job));
  if (jobs.Waiting.size() <= jobs.IdleThreads) {
    jobs.Posted.notify_one();
    return;
  }
  try {
    std::thread([&jobs] { jobs.Serve(); }).detach();
  } catch (...) {
    jobs.Waiting.pop_back();
    throw;
  }
}

struct JoinableJob::State {
  std::mutex Mutex;
  std::condition_variable Ended;
  bool Done = false;
};

JoinableJob::JoinableJob(std::function<void()> job) : state_(std::make_shared<State>()) {
  RunInBackground([state = state_, job = std::move(job)] {
    job();
    std::lock_guard lock(state->Mutex);
    state->Done = true;
    state->Ended.notify_all();
  });
}

void JoinableJob::Join() {
  if (state_ == nullptr) return;
  {
    std::unique_lock lock(state_->Mutex);
    state_->Ended.wait(lock, [this] { return state_->Done; });
  }
  state_.reset();
}

}  // namespace platform
