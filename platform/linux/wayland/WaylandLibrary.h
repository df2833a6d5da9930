#pragma once
// libwayland-client, libwayland-cursor and libxkbcommon, loaded at run time
// (dlopen) so that only a program that opens a Wayland connection pays for
// them. The client library is required: without it, or without any one of
// the functions used from it, there is no Wayland backend. The other two
// are optional, and loaded only when first wanted (the cursor library at
// the first cursor, xkbcommon at the first keymap), so that a start pays
// for neither: without the cursor library the compositor's default pointer
// shows, and without xkbcommon no keys arrive.
//
// The libraries stay loaded for the rest of the process once they are.

#include "platform/linux/wayland/WaylandGlue.h"
#include "platform/linux/wayland/WaylandLibraryNames.h"

#include <wayland-cursor.h>
#include <xkbcommon/xkbcommon.h>

namespace platform {

struct WaylandLibrary {
  // Loads the libraries and fills WaylandProxyCalls, once for the process
  // (later calls return the same, whatever names they give); null when the
  // client library or one of its functions is missing.
  static const WaylandLibrary* Load(const WaylandLibraryNames& names);

  decltype(&::wl_display_connect) DisplayConnect = nullptr;
  decltype(&::wl_display_disconnect) DisplayDisconnect = nullptr;
  decltype(&::wl_display_get_fd) DisplayGetFd = nullptr;
  decltype(&::wl_display_dispatch_pending) DisplayDispatchPending = nullptr;
  decltype(&::wl_display_prepare_read) DisplayPrepareRead = nullptr;
  decltype(&::wl_display_read_events) DisplayReadEvents = nullptr;
  decltype(&::wl_display_cancel_read) DisplayCancelRead = nullptr;
  decltype(&::wl_display_flush) DisplayFlush = nullptr;
  decltype(&::wl_display_get_error) DisplayGetError = nullptr;

  // Null until HasCursors() has found libwayland-cursor.
  decltype(&::wl_cursor_theme_load) CursorThemeLoad = nullptr;
  decltype(&::wl_cursor_theme_destroy) CursorThemeDestroy = nullptr;
  decltype(&::wl_cursor_theme_get_cursor) CursorThemeGetCursor = nullptr;
  decltype(&::wl_cursor_image_get_buffer) CursorImageGetBuffer = nullptr;
  // Loads libwayland-cursor at the first call; false when it is missing.
  bool HasCursors() const;

  // Null until HasKeyboard() has found libxkbcommon.
  decltype(&::xkb_context_new) ContextNew = nullptr;
  decltype(&::xkb_context_unref) ContextUnref = nullptr;
  decltype(&::xkb_keymap_new_from_string) KeymapNewFromString = nullptr;
  decltype(&::xkb_keymap_unref) KeymapUnref = nullptr;
  decltype(&::xkb_keymap_key_repeats) KeymapKeyRepeats = nullptr;
  decltype(&::xkb_state_new) StateNew = nullptr;
  decltype(&::xkb_state_unref) StateUnref = nullptr;
  decltype(&::xkb_state_update_mask) StateUpdateMask = nullptr;
  decltype(&::xkb_state_key_get_one_sym) StateKeyGetOneSym = nullptr;
  decltype(&::xkb_state_mod_name_is_active) StateModNameIsActive = nullptr;
  // Loads libxkbcommon at the first call; false when it is missing.
  bool HasKeyboard() const;
};

}  // namespace platform
