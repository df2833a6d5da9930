/*
 * Turns a keycode and an event's state into a keysym, by one of two routes picked when the keymap
 * is first needed. Load tries LoadXkb and falls back to LoadCore; a non-null keymap_ then tells
 * Keysym which route to take. Both routes fill members that Forget empties again, so a mapping
 * change costs nothing until the next key. The xkbcommon functions are reached through a table of
 * pointers shared by the whole process, while the context and the extension setup belong to one
 * X11Keyboard and outlive its keymaps.
 */
#include "platform/linux/x11/X11Keyboard.h"

// XCB's XKB header names a field `explicit`, a keyword of C++.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <span>

#include "platform/linux/x11/X11ExtensionLibraries.h"
#include "platform/linux/x11/X11Headers.h"

namespace platform {

namespace {

// libxkbcommon, its X11 part and XCB's XKB requests, loaded together once
// for the process; null when any of them or of their functions is missing.
struct XkbLibrary {
  // decltype takes just the type from the header, so nothing here links against the libraries;
  // Load fills the pointers by name.
  decltype(&::xkb_context_new) ContextNew = nullptr;
  decltype(&::xkb_context_unref) ContextUnref = nullptr;
  decltype(&::xkb_keymap_unref) KeymapUnref = nullptr;
  decltype(&::xkb_state_new) StateNew = nullptr;
  decltype(&::xkb_state_unref) StateUnref = nullptr;
  decltype(&::xkb_state_update_mask) StateUpdateMask = nullptr;
  decltype(&::xkb_state_key_get_one_sym) StateKeyGetOneSym = nullptr;
  decltype(&::xkb_x11_setup_xkb_extension) SetupExtension = nullptr;
  decltype(&::xkb_x11_get_core_keyboard_device_id) CoreKeyboard = nullptr;
  decltype(&::xkb_x11_keymap_new_from_device) KeymapFromDevice = nullptr;
  decltype(&::xcb_xkb_per_client_flags) PerClientFlags = nullptr;

  // The static initializer runs once even with several threads, and its result is kept: after a
  // failed load every later call returns null without trying again.
  static const XkbLibrary* Load() {
    static const XkbLibrary* loaded = [] {
      static XkbLibrary library;
      // Each before the one that needs it: the loader, in a process with
      // threads, loses a block of its own when a library it loaded for
      // another is then opened by name.
      X11SymbolReader common("libxkbcommon.so.0");
      X11SymbolReader requests("libxcb-xkb.so.1");
      X11SymbolReader x11("libxkbcommon-x11.so.0");
      common.Read(library.ContextNew, "xkb_context_new");
      common.Read(library.ContextUnref, "xkb_context_unref");
      common.Read(library.KeymapUnref, "xkb_keymap_unref");
      common.Read(library.StateNew, "xkb_state_new");
      common.Read(library.StateUnref, "xkb_state_unref");
      common.Read(library.StateUpdateMask, "xkb_state_update_mask");
      common.Read(library.StateKeyGetOneSym, "xkb_state_key_get_one_sym");
      x11.Read(library.SetupExtension, "xkb_x11_setup_xkb_extension");
      x11.Read(library.CoreKeyboard, "xkb_x11_get_core_keyboard_device_id");
      x11.Read(library.KeymapFromDevice, "xkb_x11_keymap_new_from_device");
      requests.Read(library.PerClientFlags, "xcb_xkb_per_client_flags");
      // All three or none.
      bool complete = common.Complete() && requests.Complete() && x11.Complete();
      common.Finish(complete);
      x11.Finish(complete);
      requests.Finish(complete);
      return complete ? &library : nullptr;
    }();
    return loaded;
  }
};

}  // namespace

// A non-null context_ can only have come from a loaded library, so Load() needs no null check
// here.
X11Keyboard::~X11Keyboard() {
  Forget();
  if (context_ != nullptr) XkbLibrary::Load()->ContextUnref(context_);
}

// keymap_ and state_ are set or null together, so testing the one covers both. The context and
// xkbSetUp_ stay, ready for the next keymap.
void X11Keyboard::Forget() {
  if (const XkbLibrary* xkb = keymap_ != nullptr ? XkbLibrary::Load() : nullptr) {
    xkb->StateUnref(state_);
    xkb->KeymapUnref(keymap_);
  }
  state_ = nullptr;
  keymap_ = nullptr;
  keysyms_.clear();
  loaded_ = false;
}

void X11Keyboard::MappingChanged() {
  Forget();
}

// Set before the attempts, so that a keyboard neither route can read isn't asked for again at each
// key, only after MappingChanged.
void X11Keyboard::Load() {
  loaded_ = true;
  if (!LoadXkb()) LoadCore();
}

bool X11Keyboard::LoadXkb() {
  const XkbLibrary* xkb = XkbLibrary::Load();
  if (xkb == nullptr) return false;
  // Done once per connection: later reloads skip to the keymap. If the setup fails, the flag stays
  // false and the next Load tries it again.
  if (!xkbSetUp_) {
    if (xkb->SetupExtension(connection_, XKB_X11_MIN_MAJOR_XKB_VERSION,
                            XKB_X11_MIN_MINOR_XKB_VERSION, XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS,
                            nullptr, nullptr, nullptr, nullptr) == 0) {
      return false;
    }
    xkbSetUp_ = true;
    // A held key repeats as presses alone, without a release before each.
    const std::uint32_t detectable = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    // The first `detectable` names the flag to change, the second gives its new value. Nobody
    // needs the answer, so it is discarded unread instead of costing a round trip.
    xcb_discard_reply(connection_, xkb->PerClientFlags(connection_, XCB_XKB_ID_USE_CORE_KBD,
                                                       detectable, detectable, 0, 0, 0)
                                       .sequence);
    // The keymap is built from the server's answers, so the context needs neither include paths
    // nor names from the environment.
    context_ = xkb->ContextNew(static_cast<xkb_context_flags>(XKB_CONTEXT_NO_DEFAULT_INCLUDES |
                                                              XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
  }
  if (context_ == nullptr) return false;
  std::int32_t device = xkb->CoreKeyboard(connection_);
  if (device < 0) return false;
  keymap_ = xkb->KeymapFromDevice(context_, connection_, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (keymap_ == nullptr) return false;
  state_ = xkb->StateNew(keymap_);
  // A keymap without a state must not remain: Keysym would take the XKB route with a null state,
  // and the core mapping would never be used.
  if (state_ == nullptr) {
    xkb->KeymapUnref(keymap_);
    keymap_ = nullptr;
    return false;
  }
  return true;
}

void X11Keyboard::LoadCore() {
  const xcb_setup_t* setup = xcb_get_setup(connection_);
  firstKeycode_ = setup->min_keycode;
  // The range includes both ends: keycodes 8 to 255 give 248.
  auto count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
  xcb_get_keyboard_mapping_cookie_t mappingAsked =
      xcb_get_keyboard_mapping(connection_, setup->min_keycode, count);
  // Sent before the first answer is awaited, so the two questions share one round trip.
  xcb_get_modifier_mapping_cookie_t modifiersAsked = xcb_get_modifier_mapping(connection_);
  X11Reply<xcb_get_keyboard_mapping_reply_t> mapping(
      xcb_get_keyboard_mapping_reply(connection_, mappingAsked, nullptr));
  X11Reply<xcb_get_modifier_mapping_reply_t> modifiers(
      xcb_get_modifier_mapping_reply(connection_, modifiersAsked, nullptr));
  // keysyms_ stays empty then, and Keysym answers 0 for every key.
  if (mapping == nullptr) return;
  perKeycode_ = mapping->keysyms_per_keycode;
  const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
  keysyms_.assign(keysyms, keysyms + xcb_get_keyboard_mapping_keysyms_length(mapping.get()));
  if (modifiers != nullptr) {
    const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(modifiers.get());
    modifiers_ = CoreModifiersOf(
        std::span<const std::uint8_t>(
            keycodes,
            static_cast<std::size_t>(xcb_get_modifier_mapping_keycodes_length(modifiers.get()))),
        modifiers->keycodes_per_modifier, keysyms_, perKeycode_, firstKeycode_);
  }
}

std::uint32_t X11Keyboard::Keysym(std::uint8_t keycode, std::uint16_t state) {
  if (!loaded_) Load();
  if (keymap_ != nullptr) {
    const XkbLibrary* xkb = XkbLibrary::Load();
    // The event's state carries the modifiers and, in bits 13 and 14, the group.
    xkb->StateUpdateMask(state_, state & 0xFF, 0, 0, 0, 0, (state >> 13) & 0x3);
    return xkb->StateKeyGetOneSym(state_, keycode);
  }
  if (perKeycode_ <= 0 || keycode < firstKeycode_) return 0;
  // Each keycode has a row of perKeycode_ keysyms. With first keycode 8 and 7 per keycode, keycode
  // 38 starts at (38 - 8) * 7 = 210.
  std::size_t row = static_cast<std::size_t>(keycode - firstKeycode_) * perKeycode_;
  // Also catches the empty table left by Forget or a failed read, where perKeycode_ may still hold
  // an older value.
  if (row + perKeycode_ > keysyms_.size()) return 0;
  return CoreKeysym(std::span<const std::uint32_t>(keysyms_.data() + row, perKeycode_), state,
                    modifiers_);
}

}  // namespace platform
