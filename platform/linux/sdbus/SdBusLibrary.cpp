#include "platform/linux/sdbus/SdBusLibrary.h"

#include <dlfcn.h>

#include <functional>
#include <map>
#include <mutex>

namespace platform {

namespace {

bool ResolveAll(void* library, SdBusLibrary& table) {
  bool complete = true;
#define QUELLON_SD_BUS_RESOLVE(name)                                          \
  table.name = reinterpret_cast<decltype(table.name)>(dlsym(library, #name)); \
  complete = complete && table.name != nullptr;
  QUELLON_SD_BUS_FUNCTIONS(QUELLON_SD_BUS_RESOLVE)
#undef QUELLON_SD_BUS_RESOLVE
  return complete;
}

}  // namespace

const SdBusLibrary* SdBusLibrary::Load(const std::string& fileName) {
  static std::mutex mutex;
  // Never destroyed: a connection may still be closed through its table
  // while the process exits.
  static auto& loaded = *new std::map<std::string, SdBusLibrary, std::less<>>();

  const std::lock_guard lock(mutex);
  if (auto found = loaded.find(fileName); found != loaded.end()) return &found->second;
  // Local: its symbols stay out of the way of everything loaded later.
  // Lazy: only the functions it actually calls are ever bound.
  void* library = dlopen(fileName.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (library == nullptr) return nullptr;
  SdBusLibrary table;
  if (!ResolveAll(library, table)) {
    dlclose(library);
    return nullptr;
  }
  return &loaded.emplace(fileName, table).first->second;
}

}  // namespace platform
