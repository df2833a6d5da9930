/*
 * Paints a container as nested rings and keeps its children inside them. The BorderStyle frame
 * lies outside the client area, and GetClientRect and ClientOffset take it off; Paint then works
 * inward with Frame3D, which shrinks the rectangle so that each ring starts where the last one
 * ended, and gives the rest to PaintCaption. AlignmentArea adds up the same bevel and border
 * widths, so a change to the rings in one must be made in the other. Setters that alter a ring or
 * the frame go through BevelChanged, which realigns the children and repaints.
 */
#include "framework/CustomPanel.h"

#include <algorithm>
#include <cstdint>

#include "graphics/DrawText.h"

// The pointer argument only selects the overload by its type. Names follow the enumerator order,
// because a value is used as the index into them.
const EnumInfo& GetEnumInfo(TPanelBevel*) {
  static const EnumInfo info{"TPanelBevel", {"bvNone", "bvLowered", "bvRaised", "bvSpace"}};
  return info;
}

namespace {

// The edge colours of a bevel: a raised one is lit from the top left.
void BevelColors(TPanelBevel bevel, TColor face, TColor& top, TColor& bottom) {
  switch (bevel) {
    case bvLowered:
      top = clBtnShadow;
      bottom = clBtnHighlight;
      break;
    // bvSpace takes up its width like the other bevels but is drawn in the panel's own colour, so
    // it shows as a plain gap.
    case bvSpace:
      top = bottom = face;
      break;
    default:
      top = clBtnHighlight;
      bottom = clBtnShadow;
      break;
  }
}

}  // namespace

void Frame3D(TCanvas& canvas, TRect& rect, TColor topColor, TColor bottomColor, int width) {
  canvas.Pen.Width = 1;
  canvas.Pen.Style = psSolid;
  // Right and Bottom lie one past the last pixel; inside the loop they name the last pixel itself,
  // and the increments at the end undo this. With width 1, {0, 0, 10, 10} is drawn along 0 and 9
  // and comes back as {1, 1, 9, 9}. A width of 0 leaves it unchanged.
  --rect.Bottom;
  --rect.Right;
  for (; width > 0; --width) {
    canvas.Pen.Color = topColor;
    canvas.MoveTo(rect.Left, rect.Bottom);
    canvas.LineTo(rect.Left, rect.Top);
    canvas.LineTo(rect.Right, rect.Top);
    // The bottom and right edges own both far corners.
    canvas.Pen.Color = bottomColor;
    canvas.LineTo(rect.Right, rect.Bottom);
    // LineTo leaves out its end point, so the line aims one pixel past the left edge to cover the
    // corner.
    canvas.LineTo(rect.Left - 1, rect.Bottom);
    rect = {rect.Left + 1, rect.Top + 1, rect.Right - 1, rect.Bottom - 1};
  }
  ++rect.Bottom;
  ++rect.Right;
}

const TClassInfo& TCustomPanel::StaticClass() {
  static const TClassInfo info =
      ClassBuilder<TCustomPanel>("TCustomPanel", &TCustomControl::StaticClass()).Build();
  return info;
}

// ControlStyle is assigned whole, which drops what the base constructors put there; a flag the
// panel needs must be in this list.
TCustomPanel::TCustomPanel(TComponent* owner) : TCustomControl(owner) {
  // The parent's background shows through, as under visual themes.
  ControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents,     csSetCaption,
                  csDoubleClicks,    csReplicatable, csParentBackground};
  SetBounds(0, 0, 185, 41);
  SetColor(clBtnFace);
}

void TCustomPanel::SetAlignment(TAlignment value) {
  if (value == alignment_) return;
  alignment_ = value;
  Invalidate();
}

void TCustomPanel::BevelChanged() {
  Realign();
  Invalidate();
}

void TCustomPanel::SetBevelInner(TPanelBevel value) {
  if (value == bevelInner_) return;
  bevelInner_ = value;
  BevelChanged();
}

void TCustomPanel::SetBevelOuter(TPanelBevel value) {
  if (value == bevelOuter_) return;
  bevelOuter_ = value;
  BevelChanged();
}

void TCustomPanel::SetBevelWidth(int value) {
  // The check comes before any change, so a rejected width leaves the panel as it was.
  if (value < 1 || value > kMaxControlSize) {
    throw EComponentError("BevelWidth must be 1 to " + std::to_string(kMaxControlSize) + ", not " +
                          std::to_string(value));
  }
  if (value == bevelWidth_) return;
  bevelWidth_ = value;
  BevelChanged();
}

void TCustomPanel::SetBorderWidth(int value) {
  if (value < 0 || value > kMaxControlSize) {
    throw EComponentError("BorderWidth must be 0 to " + std::to_string(kMaxControlSize) + ", not " +
                          std::to_string(value));
  }
  if (value == borderWidth_) return;
  borderWidth_ = value;
  BevelChanged();
}

void TCustomPanel::SetBorderStyle(TBorderStyle value) {
  if (value != bsNone && value != bsSingle) {
    throw EComponentError("a panel's BorderStyle is bsNone or bsSingle, not " +
                          std::string(GetEnumInfo(static_cast<TBorderStyle*>(nullptr))
                                          .Names[static_cast<std::size_t>(value)]));
  }
  if (value == borderStyle_) return;
  borderStyle_ = value;
  BevelChanged();
}

void TCustomPanel::SetDesignSize(std::vector<int> value) {
  // The count is checked before the two elements are indexed. Nothing is repainted, as drawing
  // does not use this size.
  if (value.size() != 2) {
    throw EComponentError("DesignSize takes two numbers, width and height, not " +
                          std::to_string(value.size()));
  }
  designSize_ = {value[0], value[1]};
}

int TCustomPanel::BorderStyleWidth() const {
  if (borderStyle_ != bsSingle) return 0;
  // These widths must match the number of one-pixel rings PaintNonClient draws: two with Ctl3D,
  // one without.
  return GetCtl3D() ? 2 : 1;
}

TRect TCustomPanel::GetClientRect() const {
  int frame = BorderStyleWidth();
  // The frame is taken off both sides. A panel 3 wide with a frame of 2 would give -1, so the size
  // stops at 0.
  return {0, 0, std::max(0, GetWidth() - 2 * frame), std::max(0, GetHeight() - 2 * frame)};
}

TPoint TCustomPanel::ClientOffset() const {
  int frame = BorderStyleWidth();
  return {frame, frame};
}

TRect TCustomPanel::AlignmentArea() const {
  int inset = borderWidth_;
  if (bevelOuter_ != bvNone) inset += bevelWidth_;
  if (bevelInner_ != bvNone) inset += bevelWidth_;
  TRect area = GetClientRect();
  // With both bevels 2 wide and a border of 3 the inset is 7, so a 185 by 41 client area leaves
  // {7, 7, 178, 34}. When the insets exceed the space, the far edge stops at the near one and the
  // area is empty, not inverted.
  return {area.Left + inset, area.Top + inset, std::max(area.Left + inset, area.Right - inset),
          std::max(area.Top + inset, area.Bottom - inset)};
}

void TCustomPanel::PaintNonClient(TCanvas& canvas) {
  if (borderStyle_ != bsSingle) return;
  // The frame is drawn on the full bounds, not on the client rectangle, which already excludes it.
  TRect rect{0, 0, GetWidth(), GetHeight()};
  if (GetCtl3D()) {
    // A sunken edge, two pixels deep.
    Frame3D(canvas, rect, clBtnShadow, clBtnHighlight, 1);
    Frame3D(canvas, rect, cl3DDkShadow, cl3DLight, 1);
  } else {
    Frame3D(canvas, rect, clWindowFrame, clWindowFrame, 1);
  }
}

void TCustomPanel::EraseBackground(TCanvas& canvas) {
  // Paint skips its fill on the same condition; if either one filled, the parent's pixels would be
  // covered.
  if (!GetParentBackground()) TCustomControl::EraseBackground(canvas);
}

void TCustomPanel::Paint() {
  TRect rect = GetClientRect();
  TColor top = clBtnHighlight;
  TColor bottom = clBtnShadow;
  if (bevelOuter_ != bvNone) {
    BevelColors(bevelOuter_, GetColor(), top, bottom);
    Frame3D(Canvas, rect, top, bottom, bevelWidth_);
  }
  // The band is painted in Color even when ParentBackground leaves the middle unfilled.
  Frame3D(Canvas, rect, GetColor(), GetColor(), borderWidth_);
  if (bevelInner_ != bvNone) {
    BevelColors(bevelInner_, GetColor(), top, bottom);
    Frame3D(Canvas, rect, top, bottom, bevelWidth_);
  }
  if (!GetParentBackground()) {
    Canvas.Brush.Style = bsSolid;
    Canvas.Brush.Color = GetColor();
    Canvas.FillRect(rect);
  }
  PaintCaption(rect);
}

void TCustomPanel::PaintCaption(const TRect& area) {
  Canvas.Brush.Style = bsClear;
  Canvas.Font.Assign(Font());
  // One line of text, centred vertically in what the bevels leave.
  int textHeight = TextHeightOf(Canvas.Font);
  TRect rect = area;
  // In an area from 1 to 40, text 13 high gets top 14 and bottom 27. Text higher than the area
  // sticks out above and below.
  rect.Top = (area.Top + area.Bottom - textHeight) / 2;
  rect.Bottom = rect.Top + textHeight;
  std::uint32_t flags = dtExpandTabs | dtVCenter;
  TAlignment alignment = alignment_;
  // Only the local copy is mirrored, so the stored alignment stays as it was set.
  if (UseRightToLeftAlignment() && alignment != taCenter) {
    alignment = alignment == taLeftJustify ? taRightJustify : taLeftJustify;
  }
  flags |= alignment == taCenter ? dtCenter : alignment == taRightJustify ? dtRight : dtLeft;
  if (UseRightToLeftReading()) flags |= dtRtlReading;
  // A length of -1 makes DrawText read up to the terminating zero.
  DrawTextA(Canvas, GetCaption().c_str(), -1, rect, flags);
  Canvas.Brush.Style = bsSolid;
}
