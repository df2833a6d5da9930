/*
 * Draws lines, rectangles, pixels and pixel rows into a TPixelBuffer, moving coordinates by
 * origin_ and cutting them to deviceClip_, which is held in the buffer's own coordinates. Solid
 * areas go through FillPixels, which paints at once or, inside a batch, queues the clipped
 * rectangle. Operations that touch single pixels or copy rows call Flush first, so the result is
 * as if each call had painted immediately. Flush paints the queue in order and takes a shortcut
 * for neighbouring fills over the same rows.
 */
#include "graphics/Canvas.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

TCanvas::TCanvas(TPixelBuffer* target) {
  if (target != nullptr) SetTarget(target, {0, 0}, target->BoundsRect());
}

void TCanvas::SetTarget(TPixelBuffer* target, TPoint origin, const TRect& clip) {
  // Queued fills are in the old target's coordinates and must reach it before target_ changes, so
  // the old buffer must still exist here.
  Flush();
  target_ = target;
  origin_ = origin;
  // `clip` is given relative to the new origin. Cutting it to the buffer lets later code index
  // rows without further checks; without a target it is empty, so PlotPen does not reach target_.
  deviceClip_ =
      target != nullptr ? clip.Offset(origin.X, origin.Y).Intersect(target->BoundsRect()) : TRect{};
}

TRect TCanvas::ClipRect() const {
  return deviceClip_.Offset(-origin_.X, -origin_.Y);
}

void TCanvas::IntersectClip(const TRect& rect) {
  // Can only shrink the clip; SetTarget sets a new one. Queued fills were clipped when they were
  // queued, so no flush is needed.
  deviceClip_ = deviceClip_.Intersect(rect.Offset(origin_.X, origin_.Y));
}

void TCanvas::MoveTo(int x, int y) {
  PenPos = {x, y};
}

void TCanvas::PlotPen(int x, int y, std::uint32_t pixel) {
  Flush();
  int dx = x + origin_.X;
  int dy = y + origin_.Y;
  if (deviceClip_.Contains({dx, dy})) target_->Set(dx, dy, pixel);
}

void TCanvas::LineTo(int x, int y) {
  TPoint from = PenPos;
  // The pen moves even if nothing is drawn, so a chain of LineTo calls keeps its shape.
  PenPos = {x, y};
  if (target_ == nullptr || Pen.Style == psClear) return;
  std::uint32_t pixel = RgbToPixel(ColorToRGB(Pen.Color));
  if (from.Y == y) {
    // The start is painted and the end left out in both directions: from 5 to 2 fills columns 3 to
    // 5. A line of no length gives an empty rectangle.
    int x1 = from.X < x ? from.X : x + 1;
    int x2 = from.X < x ? x : from.X + 1;
    FillPixels({x1, y, x2, y + 1}, pixel);
    return;
  }
  if (from.X == x) {
    int y1 = from.Y < y ? from.Y : y + 1;
    int y2 = from.Y < y ? y : from.Y + 1;
    FillPixels({x, y1, x + 1, y2}, pixel);
    return;
  }
  // Bresenham from the start, leaving out the end point.
  int dx = std::abs(x - from.X);
  // Kept negative so that a single error term serves both axes. From (0, 0) to (2, 1), err starts
  // at 1 and the pixels are (0, 0) and (1, 1).
  int dy = -std::abs(y - from.Y);
  int sx = from.X < x ? 1 : -1;
  int sy = from.Y < y ? 1 : -1;
  int err = dx + dy;
  int cx = from.X;
  int cy = from.Y;
  while (cx != x || cy != y) {
    PlotPen(cx, cy, pixel);
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      cx += sx;
    }
    if (e2 <= dx) {
      err += dx;
      cy += sy;
    }
  }
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  if (target_ == nullptr) return;
  // The corners may come in any order; from here on x1 <= x2 and y1 <= y2.
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  if (Pen.Style == psClear) {
    // Without a pen the fill is one pixel smaller on the right and bottom.
    if (Brush.Style != bsClear) {
      FillPixels({x1, y1, x2 - 1, y2 - 1}, RgbToPixel(ColorToRGB(Brush.Color)));
    }
    return;
  }
  std::uint32_t pen = RgbToPixel(ColorToRGB(Pen.Color));
  if (Brush.Style != bsClear) {
    std::uint32_t brush = RgbToPixel(ColorToRGB(Brush.Color));
    // A block in one colour: fill it in one pass, rows at a time.
    if (brush == pen) {
      FillPixels({x1, y1, x2, y2}, pen);
      return;
    }
    // Leaves out the one-pixel border, which the pen paints next.
    FillPixels({x1 + 1, y1 + 1, x2 - 1, y2 - 1}, brush);
  }
  FillPixels({x1, y1, x2, y1 + 1}, pen);
  FillPixels({x1, y2 - 1, x2, y2}, pen);
  FillPixels({x1, y1, x1 + 1, y2}, pen);
  FillPixels({x2 - 1, y1, x2, y2}, pen);
}

void TCanvas::FillRect(const TRect& rect) {
  if (target_ == nullptr || Brush.Style == bsClear) return;
  FillPixels(rect, RgbToPixel(ColorToRGB(Brush.Color)));
}

// The outline is in the brush's colour, not the pen's, and the brush's style is not looked at, so
// bsClear still draws.
void TCanvas::FrameRect(const TRect& rect) {
  if (target_ == nullptr || rect.IsEmpty()) return;
  std::uint32_t pixel = RgbToPixel(ColorToRGB(Brush.Color));
  FillPixels({rect.Left, rect.Top, rect.Right, rect.Top + 1}, pixel);
  FillPixels({rect.Left, rect.Bottom - 1, rect.Right, rect.Bottom}, pixel);
  FillPixels({rect.Left, rect.Top, rect.Left + 1, rect.Bottom}, pixel);
  FillPixels({rect.Right - 1, rect.Top, rect.Right, rect.Bottom}, pixel);
}

TColor TCanvas::GetPixel(int x, int y) const {
  if (target_ == nullptr) return clBlack;
  Flush();
  int dx = x + origin_.X;
  int dy = y + origin_.Y;
  // Tested against the buffer, not the clip: pixels outside the clip can be read though not drawn.
  if (!target_->BoundsRect().Contains({dx, dy})) return clBlack;
  return PixelToRgb(target_->At(dx, dy));
}

void TCanvas::SetPixel(int x, int y, TColor color) {
  if (target_ == nullptr) return;
  PlotPen(x, y, RgbToPixel(ColorToRGB(color)));
}

void TCanvas::DrawFocusRect(const TRect& rect) {
  if (target_ == nullptr || rect.IsEmpty()) return;
  Flush();
  auto invert = [this](int x, int y) {
    // The dots keep one phase along the whole outline.
    if (((x + y) & 1) != 0) return;
    int dx = x + origin_.X;
    int dy = y + origin_.Y;
    if (!deviceClip_.Contains({dx, dy})) return;
    // Inverting the colour bits means that drawing the same rectangle again restores the picture.
    target_->Set(dx, dy, target_->At(dx, dy) ^ 0x00FFFFFFu);
  };
  for (int x = rect.Left; x < rect.Right; ++x) {
    invert(x, rect.Top);
    // With a height of one both edges are the same row, and a second inversion would undo the
    // first. The sides below have the same guard and skip the corners.
    if (rect.Bottom - 1 > rect.Top) invert(x, rect.Bottom - 1);
  }
  for (int y = rect.Top + 1; y < rect.Bottom - 1; ++y) {
    invert(rect.Left, y);
    if (rect.Right - 1 > rect.Left) invert(rect.Right - 1, y);
  }
}

void TCanvas::FillPixels(const TRect& rect, std::uint32_t pixel) {
  if (target_ == nullptr) return;
  // Clipped before queuing, so that Flush needs neither the origin nor the clip of that moment.
  TRect r = rect.Offset(origin_.X, origin_.Y).Intersect(deviceClip_);
  if (r.IsEmpty()) return;
  if (batchDepth_ > 0) {
    pending_.push_back({r, pixel});
  } else {
    FillDevice(r, pixel);
  }
}

void TCanvas::CopyPixelRow(int x, int y, std::span<const std::uint32_t> pixels) {
  if (target_ == nullptr || pixels.empty()) return;
  Flush();
  // In 64 bits, since the coordinate, the origin and the row's length could together exceed an
  // int.
  const long long dy = static_cast<long long>(y) + origin_.Y;
  const long long dx = static_cast<long long>(x) + origin_.X;
  if (dy < deviceClip_.Top || dy >= deviceClip_.Bottom) return;
  const long long first = std::max<long long>(dx, deviceClip_.Left);
  const long long end =
      std::min<long long>(dx + static_cast<long long>(pixels.size()), deviceClip_.Right);
  if (first >= end) return;
  // A row of 8 pixels at dx = -3 with a clip from 0 to 10 has first = 0 and end = 5: pixels 3 to 7
  // go to columns 0 to 4.
  std::copy(pixels.begin() + (first - dx), pixels.begin() + (end - dx),
            target_->Row(static_cast<int>(dy)) + first);
}

// Expects an area already clipped and not empty; it checks nothing itself.
void TCanvas::FillDevice(const TRect& area, std::uint32_t pixel) const {
  auto width = static_cast<std::size_t>(area.Width());
  for (int y = area.Top; y < area.Bottom; ++y) {
    std::fill_n(target_->Row(y) + area.Left, width, pixel);
  }
}

void TCanvas::EndBatch() {
  // Batches nest, and only the outermost end paints. An end without an open batch does nothing.
  if (batchDepth_ > 0 && --batchDepth_ == 0) Flush();
}

void TCanvas::Flush() const {
  if (pending_.empty()) return;
  const std::vector<PendingFill>& fills = pending_;
  // A member reused from one flush to the next, which saves allocating it again.
  std::vector<std::pair<int, int>>& spans = spans_;
  for (std::size_t first = 0; first < fills.size();) {
    // A run of fills over exactly the same rows leaves all those rows alike.
    const TRect& rows = fills[first].Area;
    std::size_t end = first + 1;
    while (end < fills.size() && fills[end].Area.Top == rows.Top &&
           fills[end].Area.Bottom == rows.Bottom) {
      ++end;
    }
    // A single fill, or a run one row high, gains nothing from copying and is painted directly.
    if (end - first < 2 || rows.Height() < 2) {
      for (std::size_t i = first; i < end; ++i) FillDevice(fills[i].Area, fills[i].Pixel);
      first = end;
      continue;
    }
    spans.clear();
    for (std::size_t i = first; i < end; ++i) {
      const TRect& area = fills[i].Area;
      // The top row is painted in queue order, so where fills overlap the later one wins, and the
      // copies below inherit that.
      FillDevice({area.Left, rows.Top, area.Right, rows.Top + 1}, fills[i].Pixel);
      spans.emplace_back(area.Left, area.Right);
    }
    // Copy what the run covers, and nothing between, to the rows below.
    std::sort(spans.begin(), spans.end());
    std::size_t merged = 0;
    for (std::size_t i = 1; i < spans.size(); ++i) {
      // Joins spans that overlap or touch: {0, 4}, {2, 6}, {8, 9} become {0, 6}, {8, 9}. Sorting
      // by left edge makes one pass enough.
      if (spans[i].first <= spans[merged].second) {
        spans[merged].second = std::max(spans[merged].second, spans[i].second);
      } else {
        spans[++merged] = spans[i];
      }
    }
    spans.resize(merged + 1);
    const std::uint32_t* source = target_->Row(rows.Top);
    for (int y = rows.Top + 1; y < rows.Bottom; ++y) {
      std::uint32_t* row = target_->Row(y);
      // The gaps between spans are left alone because what lies there may differ from row to row.
      for (const auto& [left, right] : spans) {
        std::copy(source + left, source + right, row + left);
      }
    }
    first = end;
  }
  pending_.clear();
}
