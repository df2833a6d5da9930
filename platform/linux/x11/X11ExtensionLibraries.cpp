#include "platform/linux/x11/X11ExtensionLibraries.h"

#include <dlfcn.h>

namespace platform {

namespace {

// Reads symbols from one library; any missing one fails the whole load.
class SymbolReader {
 public:
  explicit SymbolReader(const char* file) : library_(dlopen(file, RTLD_LAZY | RTLD_LOCAL)) {}
  template <typename T>
  void Read(T& place, const char* name) {
    void* symbol = library_ != nullptr ? dlsym(library_, name) : nullptr;
    if (symbol == nullptr) complete_ = false;
    place = reinterpret_cast<T>(symbol);
  }
  // True when every symbol was found; the library stays loaded then.
  bool Finish() {
    if (library_ != nullptr && !complete_) dlclose(library_);
    return library_ != nullptr && complete_;
  }

 private:
  void* library_;
  bool complete_ = true;
};

}  // namespace

const X11SharedMemoryLibrary* X11SharedMemoryLibrary::Load() {
  static const X11SharedMemoryLibrary* loaded = [] {
    static X11SharedMemoryLibrary library;
    SymbolReader read("libxcb-shm.so.0");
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
    SymbolReader read("libxcb-shape.so.0");
    read.Read(library.Extension, "xcb_shape_id");
    read.Read(library.QueryVersion, "xcb_shape_query_version");
    read.Read(library.QueryVersionReply, "xcb_shape_query_version_reply");
    read.Read(library.Rectangles, "xcb_shape_rectangles");
    return read.Finish() ? &library : nullptr;
  }();
  return loaded;
}

}  // namespace platform
