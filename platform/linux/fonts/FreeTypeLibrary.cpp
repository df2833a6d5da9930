#include "platform/linux/fonts/FreeTypeLibrary.h"

#include <dlfcn.h>

namespace platform {

namespace {

const FreeTypeLibrary* LoadOnce() {
  // Local: its symbols stay out of the way of everything loaded later.
  // Lazy: only the functions it actually calls are ever bound.
  void* library = dlopen(FreeTypeLibrary::kSystemLibrary, RTLD_LAZY | RTLD_LOCAL);
  if (library == nullptr) return nullptr;
  // Never destroyed: faces may still be released through it at exit.
  auto* table = new FreeTypeLibrary();
  bool complete = true;
#define QUELLON_FREETYPE_RESOLVE(name)                                          \
  table->name = reinterpret_cast<decltype(table->name)>(dlsym(library, #name)); \
  complete = complete && table->name != nullptr;
  QUELLON_FREETYPE_FUNCTIONS(QUELLON_FREETYPE_RESOLVE)
#undef QUELLON_FREETYPE_RESOLVE
  if (!complete) {
    delete table;
    dlclose(library);
    return nullptr;
  }
  return table;
}

}  // namespace

const FreeTypeLibrary* FreeTypeLibrary::Load() {
  static const FreeTypeLibrary* const table = LoadOnce();
  return table;
}

}  // namespace platform
