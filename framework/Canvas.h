#pragma once
// A drawing surface over a pixel buffer with the semantics of the classic
// Windows GDI: a line stops one pixel short of its end, Rectangle covers
// X1..X2-1 and Y1..Y2-1, and everything is clipped to the clip rectangle.
//
// Coordinates are logical: the origin maps logical (0, 0) to a place in the
// buffer, so a control paints in its own coordinates into its form's buffer.

#include <cstdint>

#include "framework/Color.h"
#include "framework/Font.h"
#include "framework/PixelBuffer.h"
#include "framework/Types.h"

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
  TPixelBuffer* Target() const { return target_; }
  TPoint Origin() const { return origin_; }
  // The clip rectangle in logical coordinates.
  TRect ClipRect() const;
  // Narrows the clip rectangle (logical coordinates).
  void IntersectClip(const TRect& rect);

  TPen Pen;
  TBrush Brush;
  TFont Font;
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

  // Fills device pixels of `rect` (logical) with a 0x00RRGGBB pixel value.
  void FillPixels(const TRect& rect, std::uint32_t pixel);

 private:
  void PlotPen(int x, int y, std::uint32_t pixel);

  TPixelBuffer* target_ = nullptr;
  TPoint origin_;
  TRect deviceClip_;
};
