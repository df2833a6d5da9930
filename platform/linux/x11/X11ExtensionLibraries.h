#pragma once
// XCB's MIT-SHM and SHAPE libraries, loaded at run time (dlopen) when first
// wanted: the first frame goes out without shared memory, and only windows
// with a shadow shape their input, so a start needs neither. Each Load is
// done once for the process; null when the library or one of its
// functions is missing (then the backend does without the extension).

#include "platform/linux/x11/X11Headers.h"

namespace platform {

// Reads the functions of one library opened at run time (dlopen); any one
// missing fails the whole library.
class X11SymbolReader {
 public:
  explicit X11SymbolReader(const char* file);
  X11SymbolReader(const X11SymbolReader&) = delete;
  X11SymbolReader& operator=(const X11SymbolReader&) = delete;

  template <typename T>
  void Read(T& place, const char* name) {
    place = reinterpret_cast<T>(Symbol(name));
  }
  // The library opened and every symbol asked for was found.
  bool Complete() const { return library_ != nullptr && complete_; }
  // Keeps the library loaded when it is complete and `wanted` (false when
  // another library it goes with is not); closes it otherwise. True when
  // it stays.
  bool Finish(bool wanted = true);

 private:
  void* Symbol(const char* name);

  void* library_;
  bool complete_ = true;
};

struct X11SharedMemoryLibrary {
  // Also called before a library that needs this one is loaded: the
  // dynamic loader, in a process with threads, loses a block of its own
  // when a library it loaded for another is later opened by name.
  static const X11SharedMemoryLibrary* Load();

  xcb_extension_t* Extension = nullptr;
  decltype(&::xcb_shm_attach_checked) AttachChecked = nullptr;
  decltype(&::xcb_shm_detach) Detach = nullptr;
  decltype(&::xcb_shm_put_image) PutImage = nullptr;
};

struct X11ShapeLibrary {
  static const X11ShapeLibrary* Load();

  xcb_extension_t* Extension = nullptr;
  decltype(&::xcb_shape_query_version) QueryVersion = nullptr;
  decltype(&::xcb_shape_query_version_reply) QueryVersionReply = nullptr;
  decltype(&::xcb_shape_rectangles) Rectangles = nullptr;
};

}  // namespace platform
