#include "platform/linux/wayland/WaylandLibrary.h"

#include <dlfcn.h>

#include <mutex>
#include <utility>

namespace platform {

namespace {

// Looks up every symbol into its pointer; all or nothing.
class SymbolReader {
 public:
  explicit SymbolReader(void* library) : library_(library) {}

  template <class Function>
  void Read(Function& target, const char* name) {
    void* symbol = library_ != nullptr ? dlsym(library_, name) : nullptr;
    if (symbol == nullptr) complete_ = false;
    target = reinterpret_cast<Function>(symbol);
  }
  bool Complete() const { return library_ != nullptr && complete_; }

 private:
  void* library_;
  bool complete_ = true;
};

void* OpenLibrary(const std::string& name) {
  // Lazy binding: of the libraries' functions only the few called are
  // ever bound, and only when first called.
  return dlopen(name.c_str(), RTLD_LAZY | RTLD_LOCAL);
}

bool LoadClient(WaylandLibrary& lib, void* library) {
  SymbolReader read(library);
  read.Read(lib.DisplayConnect, "wl_display_connect");
  read.Read(lib.DisplayDisconnect, "wl_display_disconnect");
  read.Read(lib.DisplayGetFd, "wl_display_get_fd");
  read.Read(lib.DisplayDispatchPending, "wl_display_dispatch_pending");
  read.Read(lib.DisplayPrepareRead, "wl_display_prepare_read");
  read.Read(lib.DisplayReadEvents, "wl_display_read_events");
  read.Read(lib.DisplayCancelRead, "wl_display_cancel_read");
  read.Read(lib.DisplayFlush, "wl_display_flush");
  read.Read(lib.DisplayGetError, "wl_display_get_error");
  WaylandProxyCalls calls;
  read.Read(calls.MarshalFlags, "wl_proxy_marshal_flags");
  read.Read(calls.AddListener, "wl_proxy_add_listener");
  read.Read(calls.Destroy, "wl_proxy_destroy");
  read.Read(calls.GetVersion, "wl_proxy_get_version");
  read.Read(calls.SetUserData, "wl_proxy_set_user_data");
  read.Read(calls.GetUserData, "wl_proxy_get_user_data");
  if (!read.Complete()) return false;
  WaylandProxyCalls::MarshalFlags = calls.MarshalFlags;
  WaylandProxyCalls::AddListener = calls.AddListener;
  WaylandProxyCalls::Destroy = calls.Destroy;
  WaylandProxyCalls::GetVersion = calls.GetVersion;
  WaylandProxyCalls::SetUserData = calls.SetUserData;
  WaylandProxyCalls::GetUserData = calls.GetUserData;
  return true;
}

bool LoadCursor(WaylandLibrary& lib, void* library) {
  WaylandLibrary found;
  SymbolReader read(library);
  read.Read(found.CursorThemeLoad, "wl_cursor_theme_load");
  read.Read(found.CursorThemeDestroy, "wl_cursor_theme_destroy");
  read.Read(found.CursorThemeGetCursor, "wl_cursor_theme_get_cursor");
  read.Read(found.CursorImageGetBuffer, "wl_cursor_image_get_buffer");
  if (!read.Complete()) return false;
  lib.CursorThemeLoad = found.CursorThemeLoad;
  lib.CursorThemeDestroy = found.CursorThemeDestroy;
  lib.CursorThemeGetCursor = found.CursorThemeGetCursor;
  lib.CursorImageGetBuffer = found.CursorImageGetBuffer;
  return true;
}

bool LoadKeyboard(WaylandLibrary& lib, void* library) {
  WaylandLibrary found;
  SymbolReader read(library);
  read.Read(found.ContextNew, "xkb_context_new");
  read.Read(found.ContextUnref, "xkb_context_unref");
  read.Read(found.KeymapNewFromString, "xkb_keymap_new_from_string");
  read.Read(found.KeymapUnref, "xkb_keymap_unref");
  read.Read(found.KeymapKeyRepeats, "xkb_keymap_key_repeats");
  read.Read(found.StateNew, "xkb_state_new");
  read.Read(found.StateUnref, "xkb_state_unref");
  read.Read(found.StateUpdateMask, "xkb_state_update_mask");
  read.Read(found.StateKeyGetOneSym, "xkb_state_key_get_one_sym");
  read.Read(found.StateModNameIsActive, "xkb_state_mod_name_is_active");
  if (!read.Complete()) return false;
  lib.ContextNew = found.ContextNew;
  lib.ContextUnref = found.ContextUnref;
  lib.KeymapNewFromString = found.KeymapNewFromString;
  lib.KeymapUnref = found.KeymapUnref;
  lib.KeymapKeyRepeats = found.KeymapKeyRepeats;
  lib.StateNew = found.StateNew;
  lib.StateUnref = found.StateUnref;
  lib.StateUpdateMask = found.StateUpdateMask;
  lib.StateKeyGetOneSym = found.StateKeyGetOneSym;
  lib.StateModNameIsActive = found.StateModNameIsActive;
  return true;
}

// The loaded library, and the names of the optional ones still to load.
struct LoadedLibraries {
  std::mutex Mutex;
  WaylandLibrary Library;
  bool Loaded = false;
  WaylandLibraryNames Names;
  bool CursorTried = false;
  bool KeyboardTried = false;
};

LoadedLibraries& Loaded() {
  static LoadedLibraries loaded;
  return loaded;
}

// Opens an optional library once; one without every function is let go.
void LoadOptional(bool& tried, const std::string& name, bool (*load)(WaylandLibrary&, void*)) {
  if (tried) return;
  tried = true;
  void* library = OpenLibrary(name);
  if (library != nullptr && !load(Loaded().Library, library)) dlclose(library);
}

}  // namespace

const WaylandLibrary* WaylandLibrary::Load(const WaylandLibraryNames& names) {
  // Loaded once; a failed attempt leaves nothing behind, so a later one
  // (with other names) may still succeed.
  LoadedLibraries& loaded = Loaded();
  std::lock_guard lock(loaded.Mutex);
  if (loaded.Loaded) return &loaded.Library;
  void* client = OpenLibrary(names.Client);
  if (client == nullptr) return nullptr;
  WaylandLibrary found;
  if (!LoadClient(found, client)) {
    dlclose(client);
    return nullptr;
  }
  loaded.Library = found;
  loaded.Names = names;
  loaded.Loaded = true;
  return &loaded.Library;
}

bool WaylandLibrary::HasCursors() const {
  LoadedLibraries& loaded = Loaded();
  std::lock_guard lock(loaded.Mutex);
  LoadOptional(loaded.CursorTried, loaded.Names.Cursor, &LoadCursor);
  return CursorImageGetBuffer != nullptr;
}

bool WaylandLibrary::HasKeyboard() const {
  LoadedLibraries& loaded = Loaded();
  std::lock_guard lock(loaded.Mutex);
  LoadOptional(loaded.KeyboardTried, loaded.Names.Keyboard, &LoadKeyboard);
  return StateModNameIsActive != nullptr;
}

}  // namespace platform
