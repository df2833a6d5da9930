/*
 * Sizes and draws a text caption; measuring and painting both go through DoDrawText, so they agree
 * on font, '&' handling and reading order. The appearance setters return early on an unchanged
 * value, then ask for a new size, a repaint or both. AdjustBounds measures on a screen device
 * context and passes the extent to SetAutoSizeBounds, while Paint fills the background, shifts the
 * rectangle for the layout and draws. Opacity has no field: it is the csOpaque flag in
 * ControlStyle.
 */
#include "framework/CustomLabel.h"

#include "framework/WinControl.h"
#include "graphics/DrawText.h"

const EnumInfo& GetEnumInfo(TTextLayout*) {
  static const EnumInfo info{"TTextLayout", {"tlTop", "tlCenter", "tlBottom"}};
  return info;
}

void ChangeBiDiModeAlignment(TAlignment& alignment) {
  if (alignment == taLeftJustify) {
    alignment = taRightJustify;
  } else if (alignment == taRightJustify) {
    alignment = taLeftJustify;
  }
}

namespace {

std::uint32_t WordWrapFlag(bool wordWrap) {
  return wordWrap ? dtWordBreak : 0;
}

std::uint32_t AlignmentFlag(TAlignment alignment) {
  switch (alignment) {
    case taRightJustify:
      return dtRight;
    case taCenter:
      return dtCenter;
    default:
      return dtLeft;
  }
}

}  // namespace

const TClassInfo& TCustomLabel::StaticClass() {
  static const TClassInfo info =
      ClassBuilder<TCustomLabel>("TCustomLabel", &TGraphicControl::StaticClass()).Build();
  return info;
}

// No visual themes are in use, so a label starts opaque.
TCustomLabel::TCustomLabel(TComponent* owner) : TGraphicControl(owner) {
  ControlStyle.Include(csOpaque);
  ControlStyle.Include(csReplicatable);
  SetBounds(0, 0, 65, 17);
  SetParentColor(true);
}

void TCustomLabel::SetAlignment(TAlignment value) {
  if (value == alignment_) return;
  alignment_ = value;
  Invalidate();
}

void TCustomLabel::SetAutoSize(bool value) {
  if (value == autoSize_) return;
  autoSize_ = value;
  AdjustBounds();
}

void TCustomLabel::SetLayout(TTextLayout value) {
  if (value == layout_) return;
  layout_ = value;
  Invalidate();
}

void TCustomLabel::SetWordWrap(bool value) {
  if (value == wordWrap_) return;
  wordWrap_ = value;
  AdjustBounds();
  // With AutoSize off AdjustBounds does nothing, yet the line breaks still move, so the repaint is
  // asked for separately.
  Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool value) {
  if (value == showAccelChar_) return;
  showAccelChar_ = value;
  Invalidate();
}

void TCustomLabel::SetTransparent(bool value) {
  if (value == GetTransparent()) return;
  if (value) {
    ControlStyle.Exclude(csOpaque);
  } else {
    ControlStyle.Include(csOpaque);
  }
  Invalidate();
}

// The label does not own the control. FreeNotification arranges the call to Notification that
// clears the pointer before it can dangle.
void TCustomLabel::SetFocusControl(TWinControl* value) {
  focusControl_ = value;
  if (value != nullptr) value->FreeNotification(this);
}

std::uint32_t TCustomLabel::DrawTextBiDiModeFlagsReadingOnly() const {
  return UseRightToLeftReading() ? dtRtlReading : 0;
}

std::uint32_t TCustomLabel::DrawTextBiDiModeFlags(std::uint32_t flags) const {
  if (UseRightToLeftAlignment()) {
    // dtLeft is zero in DrawText, so left alignment shows only as the absence of dtRight and
    // dtCenter, and clearing dtRight means left.
    if ((flags & dtRight) == dtRight) {
      flags &= ~dtRight;
    } else if ((flags & dtCenter) != dtCenter) {
      flags |= dtRight;
    }
  }
  return flags | DrawTextBiDiModeFlagsReadingOnly();
}

void TCustomLabel::Loaded() {
  TGraphicControl::Loaded();
  AdjustBounds();
}

void TCustomLabel::AdjustBounds() {
  // Text, font and wrapping arrive one by one during reading, so the size is left alone until
  // Loaded measures.
  if (ComponentState.Contains(csReading) || !autoSize_) return;
  TRect rect = MeasureCaption();
  SetAutoSizeBounds(rect.Right, rect.Bottom);
}

TRect TCustomLabel::MeasureCaption() {
  TRect rect = GetClientRect();
  HDC dc = GetDC(0);
  SetCanvasHandle(Canvas, dc);
  DoDrawText(rect, dtExpandTabs | dtCalcRect | WordWrapFlag(wordWrap_));
  // The canvas lets go of the handle before the device context is released, so it never holds a
  // dead one.
  SetCanvasHandle(Canvas, nullptr);
  ReleaseDC(0, dc);
  return rect;
}

void TCustomLabel::SetAutoSizeBounds(int width, int height) {
  int x = GetLeft();
  TAlignment alignment = alignment_;
  if (UseRightToLeftAlignment()) ChangeBiDiModeAlignment(alignment);
  // A label at x 10 that shrinks from 65 to 40 wide moves to 10 + 25 = 35, and its right edge
  // stays at 75.
  if (alignment == taRightJustify) x += GetWidth() - width;
  SetBounds(x, GetTop(), width, height);
}

std::uint32_t TCustomLabel::CaptionDrawStyle() const {
  return dtExpandTabs | WordWrapFlag(wordWrap_) | AlignmentFlag(alignment_);
}

void TCustomLabel::DoDrawText(TRect& rect, std::uint32_t flags) {
  std::string text = GetLabelText();
  // An empty caption, or a lone accelerator mark, still measures one line.
  if ((flags & dtCalcRect) != 0 && (text.empty() || (showAccelChar_ && text == "&"))) {
    text += ' ';
  }
  if (!showAccelChar_) flags |= dtNoPrefix;
  flags = DrawTextBiDiModeFlags(flags);
  Canvas.Font.Assign(Font());
  int length = static_cast<int>(text.size());
  // The shadow pass goes over a highlight pass one pixel down and right. The two shifts cancel
  // out, so measuring leaves the rectangle where it was.
  if (!GetEnabled()) {
    OffsetRect(rect, 1, 1);
    Canvas.Font.SetColor(clBtnHighlight);
    DrawTextA(Canvas, text.c_str(), length, rect, flags);
    OffsetRect(rect, -1, -1);
    Canvas.Font.SetColor(clBtnShadow);
    DrawTextA(Canvas, text.c_str(), length, rect, flags);
  } else {
    DrawTextA(Canvas, text.c_str(), length, rect, flags);
  }
}

void TCustomLabel::Paint() {
  if (!GetTransparent()) {
    Canvas.Brush.Color = GetColor();
    Canvas.Brush.Style = bsSolid;
    Canvas.FillRect(GetClientRect());
  }
  Canvas.Brush.Style = bsClear;
  TRect rect = GetClientRect();
  std::uint32_t drawStyle = CaptionDrawStyle();
  if (layout_ != tlTop) {
    // dtCalcRect overwrites the rectangle it gets, so measuring works on a copy.
    TRect calc = rect;
    DoDrawText(calc, drawStyle | dtCalcRect);
    if (layout_ == tlBottom) {
      OffsetRect(rect, 0, GetHeight() - calc.Bottom);
    } else {
      // In a label 50 high, text 14 high moves down by 18, or by 36 with tlBottom. Text 6 higher
      // than the label gives -3 and starts above its top edge.
      OffsetRect(rect, 0, (GetHeight() - calc.Bottom) / 2);
    }
  }
  DoDrawText(rect, drawStyle);
}

void TCustomLabel::FontChanged() {
  TGraphicControl::FontChanged();
  AdjustBounds();
}

void TCustomLabel::TextChanged() {
  Invalidate();
  AdjustBounds();
}

void TCustomLabel::Notification(TComponent* component, TOperation operation) {
  TGraphicControl::Notification(component, operation);
  if (operation == opRemove && component == focusControl_) focusControl_ = nullptr;
}
