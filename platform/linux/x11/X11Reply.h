#pragma once
// A reply, event or error as XCB hands it over, freed with it.

#include <cstdlib>
#include <memory>

struct X11Free {
  void operator()(void* block) const { std::free(block); }
};
template <typename T>
using X11Reply = std::unique_ptr<T, X11Free>;
