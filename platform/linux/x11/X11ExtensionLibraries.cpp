/*
 * Opens two XCB extension libraries by hand and fills a table of function pointers from each, all
 * or nothing. Each Load reads its symbols through an X11SymbolReader, then lets Finish decide
 * whether callers get the table or null. That answer, null included, stands for the life of the
 * process.
 */
#include "platform/linux/x11/X11ExtensionLibraries.h"

#include <dlfcn.h>

namespace platform {

X11SymbolReader::X11SymbolReader(const char* file)
    : library_(dlopen(file, RTLD_LAZY | RTLD_LOCAL)) {}

void* X11SymbolReader::Symbol(const char* name) {
  void* symbol = library_ != nullptr ? dlsym(library_, name) : nullptr;
  // One miss sticks until Finish, so the reads need no checks of their own.
  if (symbol == nullptr) complete_ = false;
  return symbol;
}

bool X11SymbolReader::Finish(bool wanted) {
  bool keep = Complete() && wanted;
  if (library_ != nullptr && !keep) dlclose(library_);
  // A kept library loses its handle here too, so nothing closes it and the pointers read from it
  // stay valid.
  library_ = nullptr;
  return keep;
}

const X11SharedMemoryLibrary* X11SharedMemoryLibrary::Load() {
  static const X11SharedMemoryLibrary* loaded = [] {
    static X11SharedMemoryLibrary library;
    X11SymbolReader read("libxcb-shm.so.0");
    read.Read(library.Extension, "xcb_shm_id");
    read.Read(library.AttachChecked, "xcb_shm_attach_checked");
    read.Read(library.Detach, "xcb_shm_detach");
    read.Read(library.PutImage, "xcb_shm_put_image");
    return read.Finish() ? &library : nullptr;
  }();
  return loaded;
}

const X11ShapeLibrary* X11ShapeLibrary::Load() {
  static const X11ShapeLibrary* loaded = [] {
    static X11ShapeLibrary library;
    X11SymbolReader read("libxcb-shape.so.0");
    read.Read(library.Extension, "xcb_shape_id");
    read.Read(library.QueryVersion, "xcb_shape_query_version");
    read.Read(library.QueryVersionReply, "xcb_shape_query_version_reply");
    read.Read(library.Rectangles, "xcb_shape_rectangles");
    return read.Finish() ? &library : nullptr;
  }();
  return loaded;
}

}  // namespace platform
