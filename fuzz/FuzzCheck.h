#pragma once
// A property every input must keep: when it fails, the run stops there as
// it does on a crash, naming what failed, so the input is kept.

#include <cstdio>
#include <cstdlib>

inline void FuzzCheck(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}
