#pragma once
// A drawing surface over a pixel buffer with the semantics of the classic
// Windows GDI: a line stops one pixel short of its end, Rectangle covers
// X1..X2-1 and Y1..Y2-1, and everything is clipped to the clip rectangle.
//
// Coordinates are logical: the origin maps logical (0, 0) to a place in the
// buffer, so a control paints in its own coordinates into its form's buffer.

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "graphics/Color.h"
#include "graphics/Font.h"
#include "graphics/PixelBuffer.h"
#include "graphics/Types.h"

enum TPenStyle : std::uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };
enum TBrushStyle : std::uint8_t { bsSolid, bsClear };

struct TPen {
  TColor Color = clBlack;
  int Width = 1;
  TPenStyle Style = psSolid;
};

struct TBrush {
  TColor Color = clWhite;
  TBrushStyle Style = bsSolid;
};

class TCanvas {
 public:
  TCanvas() = default;
  explicit TCanvas(TPixelBuffer* target);

  // Draw into `target` with logical (0, 0) at `origin` in the buffer, clipped
  // to `clip` (logical coordinates) and to the buffer.
  void SetTarget(TPixelBuffer* target, TPoint origin, const TRect& clip);
  // The buffer, with every pending fill done.
  TPixelBuffer* Target() const {
    Flush();
    return target_;
  }
  TPoint Origin() const { return origin_; }
  // The clip rectangle in logical coordinates.
  TRect ClipRect() const;
  // Narrows the clip rectangle (logical coordinates).
  void IntersectClip(const TRect& rect);

  TPen Pen;
  TBrush Brush;
  TCustomFont Font;
  TPoint PenPos;

  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  void Rectangle(int x1, int y1, int x2, int y2);
  void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
  // Fills with the brush; no outline.
  void FillRect(const TRect& rect);
  // A one-pixel frame in the brush colour.
  void FrameRect(const TRect& rect);

  TColor GetPixel(int x, int y) const;  // clBlack outside the buffer
  void SetPixel(int x, int y, TColor color);

  // The focus rectangle: every other pixel along the inside of `rect`
  // inverted, as DrawFocusRect does; drawing it twice restores the pixels.
  void DrawFocusRect(const TRect& rect);

  // Fills device pixels of `rect` (logical) with a 0x00RRGGBB pixel value.
  void FillPixels(const TRect& rect, std::uint32_t pixel);
  // Copies 0x00RRGGBB pixels to the row at logical (x, y) and rightwards,
  // clipped: a picture's row in one go rather than pixel by pixel.
  void CopyPixelRow(int x, int y, std::span<const std::uint32_t> pixels);

  // Between BeginBatch and EndBatch, solid fills (rectangles in one colour,
  // straight lines) are collected and done at EndBatch, or before any other
  // operation, in their order. The pixels are exactly those of doing each at
  // once; consecutive fills over the same rows, such as narrow vertical
  // bands, are drawn on one row and copied down, row after row.
  void BeginBatch() { ++batchDepth_; }
  void EndBatch();

 private:
  struct PendingFill {
    TRect Area;  // device pixels, clipped
    std::uint32_t Pixel;
  };

  void PlotPen(int x, int y, std::uint32_t pixel);
  void FillDevice(const TRect& area, std::uint32_t pixel) const;
  void Flush() const;

  TPixelBuffer* target_ = nullptr;
  TPoint origin_;
  TRect deviceClip_;
  int batchDepth_ = 0;
  mutable std::vector<PendingFill> pending_;
  mutable std::vector<std::pair<int, int>> spans_;
};
