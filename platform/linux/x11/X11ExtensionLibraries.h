#pragma once
// XCB's MIT-SHM and SHAPE libraries, loaded at run time (dlopen) when first
// wanted: the first frame goes out without shared memory, and only windows
// with a shadow shape their input, so a start needs neither. Each Load is
// done once for the process; null when the library or one of its
// functions is missing (then the backend does without the extension).

#include "platform/linux/x11/X11Headers.h"

namespace platform {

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
