/*
 * Resolves the functions of three shared libraries with dlopen and dlsym into one process-wide
 * WaylandLibrary kept behind a mutex. Load has to succeed first: it fills the client functions and
 * stores the names from which HasCursors and HasKeyboard later open their optional libraries. Each
 * library's functions go through a SymbolReader of their own, so a group is either usable whole or
 * null throughout. Callers share the pointer Load returns, and the optional groups appear later in
 * that same object.
 */
#include "platform/linux/wayland/WaylandLibrary.h"

#include <dlfcn.h>

#include <functional>
#include <mutex>
#include <vector>

namespace platform {

namespace {

// Looks up every symbol into its pointer; all or nothing: when one is
// missing, Finish leaves every pointer it read null again.
class SymbolReader {
 public:
  explicit SymbolReader(void* library) : library_(library) {}

  template <class Function>
  void Read(Function& target, const char* name) {
    // On glibc a null handle makes dlsym search what the process already has loaded, so a null
    // library is counted as a missing symbol instead.
    void* symbol = library_ != nullptr ? dlsym(library_, name) : nullptr;
    if (symbol == nullptr) complete_ = false;
    target = reinterpret_cast<Function>(symbol);
    // The undo keeps a reference to the caller's pointer, which therefore has to outlive Finish.
    undo_.push_back([&target] { target = nullptr; });
  }
  bool Finish() {
    bool complete = library_ != nullptr && complete_;
    if (!complete) {
      for (const auto& undo : undo_) undo();
    }
    return complete;
  }

 private:
  void* library_;
  bool complete_ = true;
  std::vector<std::function<void()>> undo_;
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
  // The proxy calls are shared by the process rather than held in `lib`: they are written before
  // the group is known to be complete, and Finish nulls them again on failure.
  read.Read(WaylandProxyCalls::MarshalFlags, "wl_proxy_marshal_flags");
  read.Read(WaylandProxyCalls::AddListener, "wl_proxy_add_listener");
  read.Read(WaylandProxyCalls::Destroy, "wl_proxy_destroy");
  read.Read(WaylandProxyCalls::GetVersion, "wl_proxy_get_version");
  read.Read(WaylandProxyCalls::SetUserData, "wl_proxy_set_user_data");
  read.Read(WaylandProxyCalls::GetUserData, "wl_proxy_get_user_data");
  return read.Finish();
}

bool LoadCursor(WaylandLibrary& lib, void* library) {
  SymbolReader read(library);
  read.Read(lib.CursorThemeLoad, "wl_cursor_theme_load");
  read.Read(lib.CursorThemeDestroy, "wl_cursor_theme_destroy");
  read.Read(lib.CursorThemeGetCursor, "wl_cursor_theme_get_cursor");
  read.Read(lib.CursorImageGetBuffer, "wl_cursor_image_get_buffer");
  return read.Finish();
}

bool LoadKeyboard(WaylandLibrary& lib, void* library) {
  SymbolReader read(library);
  read.Read(lib.ContextNew, "xkb_context_new");
  read.Read(lib.ContextUnref, "xkb_context_unref");
  read.Read(lib.KeymapNewFromString, "xkb_keymap_new_from_string");
  read.Read(lib.KeymapUnref, "xkb_keymap_unref");
  read.Read(lib.KeymapKeyRepeats, "xkb_keymap_key_repeats");
  read.Read(lib.StateNew, "xkb_state_new");
  read.Read(lib.StateUnref, "xkb_state_unref");
  read.Read(lib.StateUpdateMask, "xkb_state_update_mask");
  read.Read(lib.StateKeyGetOneSym, "xkb_state_key_get_one_sym");
  read.Read(lib.StateModNameIsActive, "xkb_state_mod_name_is_active");
  return read.Finish();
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
  // The caller holds the mutex, which guards both the flag and the shared Library.
  if (tried) return;
  // Set before the attempt, so a library that is missing is not searched for again at every call.
  tried = true;
  void* library = OpenLibrary(name);
  // A failed load has already nulled its pointers, so none is left pointing into the library
  // closed here. On success the handle is dropped without dlclose, which keeps the functions
  // mapped.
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
  // This copies the whole object, null optional groups included. The Loaded check above keeps it
  // from running twice and wiping groups filled since.
  loaded.Library = found;
  loaded.Names = names;
  loaded.Loaded = true;
  return &loaded.Library;
}

bool WaylandLibrary::HasCursors() const {
  LoadedLibraries& loaded = Loaded();
  std::lock_guard lock(loaded.Mutex);
  LoadOptional(loaded.CursorTried, loaded.Names.Cursor, &LoadCursor);
  // Any pointer of the group would serve as the test, since they are set or null together. It is
  // read from this object while LoadOptional fills the shared one, so the call has to go through
  // the pointer Load returned.
  return CursorImageGetBuffer != nullptr;
}

bool WaylandLibrary::HasKeyboard() const {
  LoadedLibraries& loaded = Loaded();
  std::lock_guard lock(loaded.Mutex);
  LoadOptional(loaded.KeyboardTried, loaded.Names.Keyboard, &LoadKeyboard);
  return StateModNameIsActive != nullptr;
}

}  // namespace platform
