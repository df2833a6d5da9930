#include "platform/linux/StartupHeap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace platform {

namespace {

// Blocks below malloc's mmap threshold (128 KiB) come from the heap itself.
constexpr std::size_t kBlock = 96 * 1024;

void Populate(void* block, std::size_t bytes) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  auto first = (reinterpret_cast<std::uintptr_t>(block) + page - 1) & ~(page - 1);
  auto end = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(page - 1);
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
}

}  // namespace

void ShareOneHeapArena() {
  // The start-up's threads (the display connection, the text engine's
  // starter) allocate little and seldom: sharing one arena costs them
  // nothing.
  mallopt(M_ARENA_MAX, 1);
}

void PopulateStartupHeap(std::size_t bytes) {
  // Freed blocks at the top would otherwise be given back to the system
  // at once, populated pages and all.
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * bytes + kBlock));
  std::vector<void*> blocks;
  blocks.reserve(bytes / kBlock + 1);
  for (std::size_t taken = 0; taken < bytes; taken += kBlock) {
    void* block = std::malloc(kBlock);
    if (block == nullptr) break;
    Populate(block, kBlock);
    blocks.push_back(block);
  }
  for (void* block : blocks) std::free(block);
}

}  // namespace platform
