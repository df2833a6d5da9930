#pragma once
// Formatted text on a canvas, with the semantics of the classic DrawText call:
// lines broken at CR/LF (and, with dtWordBreak, between words at the
// rectangle's width), tabs expanded to stops eight average characters apart,
// '&' marking the next character for an underline ("&&" is one '&'), left,
// centred or right alignment, and dtCalcRect measuring instead of drawing.
//
// The text is drawn in the canvas's font and font colour, clipped to the
// canvas and (without dtNoClip) to the rectangle; a solid brush fills the
// text's cells first, a clear brush leaves the background. Glyphs come from
// the text engine installed with the platform (SetTextEngine); without one
// there is no text: it measures nothing and draws nothing.
//
// Right-to-left reading (dtRtlReading) lays a line out as a right-to-left
// paragraph of left-to-right text: the neutral characters at its ends
// (blanks and punctuation) move to the opposite side, brackets mirrored.
// There is no reordering of right-to-left scripts.

#include <cstdint>
#include <string_view>

#include "graphics/Canvas.h"
#include "graphics/Font.h"
#include "graphics/Types.h"
#include "platform/TextEngine.h"

inline constexpr std::uint32_t dtTop = 0x0;
inline constexpr std::uint32_t dtLeft = 0x0;
inline constexpr std::uint32_t dtCenter = 0x1;
inline constexpr std::uint32_t dtRight = 0x2;
inline constexpr std::uint32_t dtVCenter = 0x4;  // with dtSingleLine
inline constexpr std::uint32_t dtBottom = 0x8;   // with dtSingleLine
inline constexpr std::uint32_t dtWordBreak = 0x10;
inline constexpr std::uint32_t dtSingleLine = 0x20;
inline constexpr std::uint32_t dtExpandTabs = 0x40;
inline constexpr std::uint32_t dtNoClip = 0x100;
inline constexpr std::uint32_t dtCalcRect = 0x400;
inline constexpr std::uint32_t dtNoPrefix = 0x800;
inline constexpr std::uint32_t dtRtlReading = 0x20000;

// A device context: the surface a canvas bound to it draws on. The screen's
// context (GetDC(0)) is for measuring: text drawn through it lands nowhere.
struct TDeviceContext {
  TPixelBuffer* Surface = nullptr;
  TPoint Origin;
  TRect Clip;
};
using HDC = TDeviceContext*;

// The screen's context for window 0; other windows (a platform::WindowId)
// have none here (null).
HDC GetDC(std::uint32_t window);
int ReleaseDC(std::uint32_t window, HDC dc);
// Canvas.Handle := dc: binds the canvas to the context, or unbinds it (null).
void SetCanvasHandle(TCanvas& canvas, HDC dc);

// Draws or measures `count` bytes of `text` (up to its terminating zero when
// count < 0) on the canvas; returns the height of the text. With dtCalcRect
// nothing is drawn: the rectangle's right edge becomes its left edge plus
// the widest line, its bottom its top plus the lines' heights.
int DrawTextA(TCanvas& canvas, const char* text, int count, TRect& rect, std::uint32_t format);

void OffsetRect(TRect& rect, int dx, int dy);

// The engine text is measured and drawn with, installed by whoever sets up
// the platform (the framework, with the platform's services); null for none.
void SetTextEngine(platform::ITextEngine* engine);
platform::ITextEngine* TextEngine();
platform::FontSpec FontSpecOf(const TCustomFont& font);
// The text height (cell height) of a font, and the width of a single line.
int TextHeightOf(const TCustomFont& font);
int TextWidthOf(const TCustomFont& font, std::string_view text);
