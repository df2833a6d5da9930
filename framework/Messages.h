/*
 * Defines the record that carries a control message and the numbers that tell messages apart. The
 * sc values are commands that travel with wmSysCommand, the wmsz values name the edges and corners
 * of a window, and the CM_ values are offsets from a common base.
 */
#pragma once
// Messages that controls handle in WndProc, with the numbers the classic
// framework gives them.

#include <cstdint>

// The parameters and the result are pointer-sized, so they can carry an address as well as a
// number.
struct TMessage {
  std::uint32_t Msg = 0;
  std::intptr_t WParam = 0;
  std::intptr_t LParam = 0;
  std::intptr_t Result = 0;
};

inline constexpr std::uint32_t wmSysCommand = 0x0112;
inline constexpr std::intptr_t scSize = 0xF000;
inline constexpr std::intptr_t scMove = 0xF010;
inline constexpr std::intptr_t scMinimize = 0xF020;
inline constexpr std::intptr_t scMaximize = 0xF030;
inline constexpr std::intptr_t scClose = 0xF060;
inline constexpr std::intptr_t scRestore = 0xF120;
inline constexpr std::intptr_t htCaption = 2;

// Added to scSize, these pick the edge or corner to drag: scSize + wmszBottomRight is 0xF008. In
// the same way scMove + htCaption gives 0xF012.
inline constexpr std::uint32_t wmszLeft = 1;
inline constexpr std::uint32_t wmszRight = 2;
inline constexpr std::uint32_t wmszTop = 3;
inline constexpr std::uint32_t wmszTopLeft = 4;
inline constexpr std::uint32_t wmszTopRight = 5;
inline constexpr std::uint32_t wmszBottom = 6;
inline constexpr std::uint32_t wmszBottomLeft = 7;
inline constexpr std::uint32_t wmszBottomRight = 8;

// The offsets below are not listed in numeric order, so compare a new one with the whole list.
// CM_HINTSHOW, for example, is 0xB000 + 48 = 0xB030.
inline constexpr std::uint32_t CM_BASE = 0xB000;
inline constexpr std::uint32_t CM_ACTIVATE = CM_BASE + 0;
// The press a control is holding ends without a release: no click follows.
inline constexpr std::uint32_t CM_CANCELMODE = CM_BASE + 1;
// The control got or lost the keyboard focus.
inline constexpr std::uint32_t CM_ENTER = CM_BASE + 12;
inline constexpr std::uint32_t CM_EXIT = CM_BASE + 13;
inline constexpr std::uint32_t CM_ENABLEDCHANGED = CM_BASE + 3;
inline constexpr std::uint32_t CM_COLORCHANGED = CM_BASE + 4;
inline constexpr std::uint32_t CM_FONTCHANGED = CM_BASE + 5;
inline constexpr std::uint32_t CM_CURSORCHANGED = CM_BASE + 6;
inline constexpr std::uint32_t CM_PARENTFONTCHANGED = CM_BASE + 8;
inline constexpr std::uint32_t CM_PARENTCOLORCHANGED = CM_BASE + 9;
inline constexpr std::uint32_t CM_HITTEST = CM_BASE + 10;
inline constexpr std::uint32_t CM_VISIBLECHANGED = CM_BASE + 11;
inline constexpr std::uint32_t CM_TEXTCHANGED = CM_BASE + 18;
inline constexpr std::uint32_t CM_MOUSEENTER = CM_BASE + 19;
inline constexpr std::uint32_t CM_MOUSELEAVE = CM_BASE + 20;
inline constexpr std::uint32_t CM_HINTSHOW = CM_BASE + 48;
inline constexpr std::uint32_t CM_PARENTSHOWHINTCHANGED = CM_BASE + 33;
