#pragma once
// The X protocol headers the Linux window backend uses, in one place: XCB
// and the extensions it speaks (MIT-SHM, SHAPE, and RandR's structures for
// the requests it sends itself), with the protocol constants XCB leaves to
// Xlib's headers.

#include <cstddef>
#include <cstdint>

#include <xcb/randr.h>
#include <xcb/shape.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include "platform/linux/x11/X11Reply.h"

inline constexpr unsigned long kXNone = XCB_NONE;

// ICCCM: WM_HINTS flags and states, WM_SIZE_HINTS flags.
inline constexpr std::uint32_t kInputHint = 1U << 0;
inline constexpr std::uint32_t kStateHint = 1U << 1;
inline constexpr std::uint32_t kNormalState = 1;
inline constexpr std::uint32_t kIconicState = 3;
inline constexpr std::uint32_t kUSPosition = 1U << 0;
inline constexpr std::uint32_t kUSSize = 1U << 1;
inline constexpr std::uint32_t kPPosition = 1U << 2;
inline constexpr std::uint32_t kPSize = 1U << 3;
inline constexpr std::uint32_t kPMinSize = 1U << 4;
inline constexpr std::uint32_t kPMaxSize = 1U << 5;
inline constexpr std::uint32_t kPWinGravity = 1U << 9;
// Cardinals in each property, as ICCCM lays them out.
inline constexpr std::size_t kWmHintsLength = 9;
inline constexpr std::size_t kWmSizeHintsLength = 18;
