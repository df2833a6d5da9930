/*
 * Draws and drives a windowless push button that carries a picture and a caption and can stay down
 * as one of a group of siblings. Mouse and key handlers change state_ and ask for a repaint; Paint
 * turns state_ into a face, places the contents with PlaceGlyphAndText and hands them to DrawGlyph
 * and DrawCaption. down_ is the lasting position, while state_ is the look of the moment, so a
 * press that ends without a click falls back to what down_ says. Group members keep in step
 * through UpdateExclusive, which calls GroupChanged on the sibling buttons. Pictures drawn at a
 * scale other than 100 % come from variants_, which must be forgotten whenever the bitmap or its
 * division changes.
 */
#include "framework/SpeedButton.h"

#include <algorithm>
#include <span>
#include <utility>
#include <vector>

#include "framework/CustomPanel.h"
#include "framework/Form.h"
#include "framework/Mouse.h"
#include "framework/WinControl.h"
#include "graphics/DrawText.h"
#include "platform/Scale.h"

// The pointer argument is not read; its type alone picks this overload.
const EnumInfo& GetEnumInfo(TButtonLayout*) {
  static const EnumInfo info{"TButtonLayout",
                             {"blGlyphLeft", "blGlyphRight", "blGlyphTop", "blGlyphBottom"}};
  return info;
}

namespace {

// Where the picture's top-left corner and the caption's rectangle lie.
struct ButtonPlacement {
  // Both members are in canvas coordinates: the client area's origin and the pushed offset are
  // already added.
  TPoint Glyph;
  TRect Text;
};

// Places picture and caption within `client`: centred across the layout's
// direction; along it, `margin` from the edge and `spacing` apart, or
// centred together when margin is -1 (spread evenly when spacing is -1 too).
ButtonPlacement PlaceGlyphAndText(TCanvas& canvas, const TRect& client, TPoint offset,
                                  const std::string& caption, TButtonLayout layout, int margin,
                                  int spacing, TPoint glyphSize, std::uint32_t biDiFlags) {
  // Right-aligned text mirrors the button, so left and right trade places; the top and bottom
  // layouts stay as they are.
  if ((biDiFlags & dtRight) == dtRight) {
    if (layout == blGlyphLeft) {
      layout = blGlyphRight;
    } else if (layout == blGlyphRight) {
      layout = blGlyphLeft;
    }
  }
  TRect textBounds;
  TPoint textSize;
  if (!caption.empty()) {
    // The rectangle starts as wide as the client area and with no height; dtCalcRect makes
    // DrawTextA set it to the caption's size without painting.
    textBounds = {0, 0, client.Width(), 0};
    DrawTextA(canvas, caption.c_str(), -1, textBounds, dtCalcRect | biDiFlags);
    textSize = {textBounds.Width(), textBounds.Height()};
  }
  TPoint clientSize{client.Width(), client.Height()};
  TPoint glyphPos;
  TPoint textPos;
  bool horizontal = layout == blGlyphLeft || layout == blGlyphRight;
  if (horizontal) {
    // The added 1 rounds an odd remainder up: a 17-pixel picture in 22 pixels starts at (22 - 17 +
    // 1) / 2 = 3.
    glyphPos.Y = (clientSize.Y - glyphSize.Y + 1) / 2;
    textPos.Y = (clientSize.Y - textSize.Y + 1) / 2;
  } else {
    glyphPos.X = (clientSize.X - glyphSize.X + 1) / 2;
    textPos.X = (clientSize.X - textSize.X + 1) / 2;
  }
  // Without a caption or a picture there is nothing to keep apart.
  if (textSize.X == 0 || glyphSize.X == 0) spacing = 0;
  if (margin == -1) {
    if (spacing == -1) {
      // Margin, gap and far edge share the free space in thirds. With client 100, picture 16 and
      // text 40, margin and spacing are (100 - 56) / 3 = 14, so the text runs from 44 to 84 and
      // the leftover pixels fall at the far edge.
      TPoint total{glyphSize.X + textSize.X, glyphSize.Y + textSize.Y};
      margin = horizontal ? (clientSize.X - total.X) / 3 : (clientSize.Y - total.Y) / 3;
      spacing = margin;
    } else {
      // Picture, gap and text are centred as one block: with client 100, picture 16, spacing 4 and
      // text 40, the margin is (100 - 60 + 1) / 2 = 20, the picture starts at 20 and the text at
      // 40.
      TPoint total{glyphSize.X + spacing + textSize.X, glyphSize.Y + spacing + textSize.Y};
      margin = horizontal ? (clientSize.X - total.X + 1) / 2 : (clientSize.Y - total.Y + 1) / 2;
    }
  } else if (spacing == -1) {
    // With a fixed margin the caption is centred in what the picture leaves. For margin 10, client
    // 100, picture 16 and text 40, that is 74 pixels, so spacing is (74 - 40) / 2 = 17 and the
    // text starts at 43.
    TPoint total{clientSize.X - (margin + glyphSize.X), clientSize.Y - (margin + glyphSize.Y)};
    spacing = horizontal ? (total.X - textSize.X) / 2 : (total.Y - textSize.Y) / 2;
  }
  switch (layout) {
    case blGlyphLeft:
      glyphPos.X = margin;
      textPos.X = glyphPos.X + glyphSize.X + spacing;
      break;
    case blGlyphRight:
      // This side is worked out from the far edge inwards: client 100, margin 20 and a 16-pixel
      // picture give 64, and a 40-pixel text with spacing 4 then starts at 20.
      glyphPos.X = clientSize.X - margin - glyphSize.X;
      textPos.X = glyphPos.X - spacing - textSize.X;
      break;
    case blGlyphTop:
      glyphPos.Y = margin;
      textPos.Y = glyphPos.Y + glyphSize.Y + spacing;
      break;
    case blGlyphBottom:
      glyphPos.Y = clientSize.Y - margin - glyphSize.Y;
      textPos.Y = glyphPos.Y - spacing - textSize.Y;
      break;
  }
  ButtonPlacement placement;
  // Until here positions counted from the client area's corner; a pushed button's offset moves
  // picture and text together.
  placement.Glyph = {glyphPos.X + client.Left + offset.X, glyphPos.Y + client.Top + offset.Y};
  placement.Text =
      textBounds.Offset(textPos.X + client.Left + offset.X, textPos.Y + client.Top + offset.Y);
  return placement;
}

// The style is set on each call because DrawCaption leaves the brush at bsClear, which would
// otherwise carry over into the next paint.
void FillSolid(TCanvas& canvas, const TRect& rect, TColor color) {
  canvas.Brush.Color = color;
  canvas.Brush.Style = bsSolid;
  canvas.FillRect(rect);
}

// The face of a button that is not flat: a two-pixel raised edge, or a
// sunken one while pushed, around a face in clBtnFace; `rect` shrinks to the
// area inside the edge.
void DrawButtonFace(TCanvas& canvas, TRect& rect, bool pushed) {
  FillSolid(canvas, rect, clBtnFace);
  // Frame3D shrinks the rectangle it is given, so the second call draws its ring just inside the
  // first.
  TRect edge = rect;
  if (pushed) {
    Frame3D(canvas, edge, cl3DDkShadow, clBtnHighlight, 1);
    Frame3D(canvas, edge, clBtnShadow, cl3DLight, 1);
  } else {
    Frame3D(canvas, edge, clBtnHighlight, cl3DDkShadow, 1);
    Frame3D(canvas, edge, cl3DLight, clBtnShadow, 1);
  }
  rect = edge;
}

// The stay-down look of a grouped button: a checkerboard of face and
// highlight.
void FillDither(TCanvas& canvas, const TRect& rect) {
  // Both colours are resolved to pixels once, ahead of the loop over single pixels.
  std::uint32_t face = RgbToPixel(ColorToRGB(clBtnFace));
  std::uint32_t light = RgbToPixel(ColorToRGB(clBtnHighlight));
  for (int y = rect.Top; y < rect.Bottom; ++y) {
    for (int x = rect.Left; x < rect.Right; ++x) {
      canvas.FillPixels({x, y, x + 1, y + 1}, (x + y) % 2 == 0 ? light : face);
    }
  }
}

void PlotPixel(TCanvas& canvas, int x, int y, std::uint32_t pixel) {
  canvas.FillPixels({x, y, x + 1, y + 1}, pixel);
}

}  // namespace

// A layout's setters run in the order it lists them, so GroupIndex has to come before Down: while
// the group is 0, SetDown turns true into false. The ranges of Margin and Spacing start at -1
// because that value asks for automatic placement.
const TClassInfo& TSpeedButton::StaticClass() {
  static const TClassInfo info =
      ClassBuilder<TSpeedButton>("TSpeedButton", &TGraphicControl::StaticClass())
          .Property<&TControl::GetAction, &TControl::SetAction>("Action")
          .Property<&TSpeedButton::GetAllowAllUp, &TSpeedButton::SetAllowAllUp>("AllowAllUp", false)
          .Property<&TControl::GetAnchors, &TControl::SetAnchors>("Anchors",
                                                                  TAnchors{akLeft, akTop})
          .Property<&TControl::GetBiDiMode, &TControl::SetBiDiMode>("BiDiMode", bdLeftToRight)
          .Property<&TSpeedButton::GetGroupIndex, &TSpeedButton::SetGroupIndex>("GroupIndex", 0)
          .Property<&TSpeedButton::GetDown, &TSpeedButton::SetDown>("Down", false)
          .Property<&TControl::GetCaption, &TControl::SetCaption>("Caption", std::string())
          .Property<&TControl::GetEnabled, &TControl::SetEnabled>("Enabled", true)
          .Property<&TSpeedButton::GetFlat, &TSpeedButton::SetFlat>("Flat", false)
          .ObjectProperty<&TControl::GetFont>("Font")
          .ObjectProperty<&TSpeedButton::GetGlyph>("Glyph")
          .Property<&TSpeedButton::GetLayout, &TSpeedButton::SetLayout>("Layout", blGlyphLeft)
          .Property<&TSpeedButton::GetMargin, &TSpeedButton::SetMargin>("Margin", -1)
          .Property<&TSpeedButton::GetNumGlyphs, &TSpeedButton::SetNumGlyphs>("NumGlyphs", 1)
          .Property<&TControl::GetParentFont, &TControl::SetParentFont>("ParentFont", true)
          .Property<&TControl::GetParentShowHint, &TControl::SetParentShowHint>("ParentShowHint",
                                                                                true)
          .Property<&TControl::GetParentBiDiMode, &TControl::SetParentBiDiMode>("ParentBiDiMode",
                                                                                true)
          .Property<&TControl::GetShowHint, &TControl::SetShowHint>("ShowHint", false)
          .Property<&TSpeedButton::GetSpacing, &TSpeedButton::SetSpacing>("Spacing", 4)
          .Range("Margin", -1, kMaxControlSize)
          .Range("Spacing", -1, kMaxControlSize)
          .Property<&TSpeedButton::GetTransparent, &TSpeedButton::SetTransparent>("Transparent",
                                                                                  true)
          .Property<&TControl::GetVisible, &TControl::SetVisible>("Visible", true)
          .Property<&TControl::GetOnClick, &TControl::SetOnClick>("OnClick")
          .Property<&TControl::GetOnDblClick, &TControl::SetOnDblClick>("OnDblClick")
          .Property<&TControl::GetOnMouseDownHandler, &TControl::SetOnMouseDownHandler>(
              "OnMouseDown")
          .Property<&TControl::GetOnMouseMoveHandler, &TControl::SetOnMouseMoveHandler>(
              "OnMouseMove")
          .Property<&TControl::GetOnMouseUpHandler, &TControl::SetOnMouseUpHandler>("OnMouseUp")
          .Creatable()
          .Build();
  return info;
}

TSpeedButton::TSpeedButton(TComponent* owner) : TGraphicControl(owner) {
  SetBounds(0, 0, 23, 22);
  // No csClickEvents: the button clicks for itself on every release over it,
  // the second press of a double click included (MouseUp).
  ControlStyle = {csCaptureMouse, csDoubleClicks};
  // This colour shows on a flat, non-transparent button while it has no frame; the other filled
  // faces use clBtnFace directly.
  SetColor(clBtnFace);
  // Changes the bitmap reports by itself must also drop the scaled variants, so SetGlyph has to
  // keep this handler in place.
  glyph_.OnChange = TNotifyEvent([this](TObject*) { GlyphChanged(); });
}

// The variants were scaled from the old pixels or the old division into pictures, and would be
// drawn again if they were not forgotten before the repaint.
void TSpeedButton::GlyphChanged() {
  for (TPictureVariantSlot& variant : variants_) variant.Forget();
  Invalidate();
}

// The setting belongs to the whole group. GroupChanged copies it straight into the siblings'
// fields, so they do not send the change back.
void TSpeedButton::SetAllowAllUp(bool value) {
  if (value == allowAllUp_) return;
  allowAllUp_ = value;
  UpdateExclusive();
}

// Joining a group while down raises the member that was down there, and the members take over this
// button's AllowAllUp.
void TSpeedButton::SetGroupIndex(int value) {
  if (value == groupIndex_) return;
  groupIndex_ = value;
  UpdateExclusive();
}

void TSpeedButton::SetDown(bool value) {
  // Only a grouped button can stay down.
  if (groupIndex_ == 0) value = false;
  if (value == down_) return;
  // Where one button has to stay down, the down one cannot be raised through this setter; it goes
  // up when another member goes down, in GroupChanged.
  if (down_ && !allowAllUp_) return;
  down_ = value;
  state_ = value ? bsExclusive : bsUp;
  Invalidate();
  // Going up needs no word to the group, since members react to a sender that is down.
  if (value) UpdateExclusive();
}

void TSpeedButton::SetFlat(bool value) {
  if (value == flat_) return;
  flat_ = value;
  Invalidate();
}

void TSpeedButton::SetGlyph(const TBitmap* value) {
  // Assigning the button's own bitmap would gain nothing, so it stops here.
  if (value == &glyph_) return;
  if (value == nullptr || value->Empty()) {
    glyph_.SetSize(0, 0);
    return;
  }
  // The handler is set aside and put back, so the button keeps hearing of changes whatever the
  // assignment does to it.
  TNotifyEvent onChange = glyph_.OnChange;
  glyph_ = *value;
  glyph_.OnChange = onChange;
  // A strip of square pictures holds one picture per state.
  if (glyph_.Width() % glyph_.Height() == 0) {
    // A 64 by 16 strip gives 4 pictures; an 80 by 16 one gives 5, more than the button's states
    // can use, and is taken as a single picture. A width that is no multiple of the height leaves
    // NumGlyphs as it was.
    int count = glyph_.Width() / glyph_.Height();
    SetNumGlyphs(count > 4 ? 1 : count);
  }
  // SetNumGlyphs returns early when the count stays the same, so the new pixels are announced here
  // in any case.
  GlyphChanged();
}

void TSpeedButton::SetNumGlyphs(int value) {
  // The count must stay at least 1, because Paint and DrawGlyph divide by it.
  value = std::clamp(value, 1, kMaxGlyphs);
  if (value == numGlyphs_) return;
  numGlyphs_ = value;
  GlyphChanged();
}

void TSpeedButton::SetLayout(TButtonLayout value) {
  if (value == layout_) return;
  layout_ = value;
  Invalidate();
}

void TSpeedButton::SetMargin(int value) {
  // -1 means centred; anything lower is ignored and the old margin stays.
  if (value == margin_ || value < -1) return;
  margin_ = value;
  Invalidate();
}

void TSpeedButton::SetSpacing(int value) {
  if (value == spacing_) return;
  spacing_ = value;
  Invalidate();
}

void TSpeedButton::SetTransparent(bool value) {
  if (value == transparent_) return;
  transparent_ = value;
  // csOpaque has to follow the property, since a button that is not transparent fills its whole
  // rectangle in Paint.
  if (value) {
    ControlStyle.Exclude(csOpaque);
  } else {
    ControlStyle.Include(csOpaque);
  }
  Invalidate();
}

// Ungrouped buttons and those without a parent have nobody to tell. The type check before the cast
// is needed because the parent's list holds controls of other classes too.
void TSpeedButton::UpdateExclusive() {
  if (groupIndex_ == 0 || GetParent() == nullptr) return;
  for (TControl* control : GetParent()->Controls()) {
    if (control != this && control->Is<TSpeedButton>()) {
      static_cast<TSpeedButton*>(control)->GroupChanged(this);
    }
  }
}

// Puts this button up when a fellow member has gone down. It writes the fields directly because
// SetDown would refuse to raise a down button while allowAllUp_ is false, and two would then stay
// down.
void TSpeedButton::GroupChanged(TSpeedButton* sender) {
  if (sender->groupIndex_ != groupIndex_) return;
  if (sender->down_ && down_) {
    down_ = false;
    state_ = bsUp;
    Invalidate();
  }
  allowAllUp_ = sender->allowAllUp_;
}

// --- Mouse ---

void TSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft && shift.Contains(ssDouble)) DblClick();
  TGraphicControl::MouseDown(button, shift, x, y);
  // Checked after the handlers above have run, since one of them may have disabled the button.
  if (button != mbLeft || !GetEnabled()) return;
  // A button that is already down keeps its stay-down look during the press.
  if (!down_) {
    state_ = bsDown;
    Invalidate();
  }
  dragging_ = true;
  // pressed_ outlives dragging_ when the button is disabled in mid-press: the release then makes
  // no click but still brings the hover state up to date.
  pressed_ = true;
}

void TSpeedButton::MouseMove(TShiftState shift, int x, int y) {
  TGraphicControl::MouseMove(shift, x, y);
  if (dragging_) {
    // Held down: pressed only while the pointer is over the button.
    bool over = GetClientRect().Contains({x, y});
    // A button that is down looks the same wherever the pointer goes; one that is up follows it in
    // and out.
    TButtonState now = down_ ? bsExclusive : over ? bsDown : bsUp;
    if (now != state_) {
      state_ = now;
      Invalidate();
    }
  } else if (!mouseInControl_) {
    // This catches a hover whose enter message was ignored, for instance while another control
    // held the capture.
    UpdateTracking(x, y);
  }
}

void TSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft && pressed_) {
    // Cleared before the handler runs, so that a cancel arriving during the click finds no press
    // left to end.
    pressed_ = false;
    if (dragging_) {
      bool over = GetClientRect().Contains({x, y});
      // The state goes up before the handler runs, so that a handler sees
      // Down as it ends up after the click.
      FinishPress(over);
      if (over) Click();
    }
    // FinishPress has cleared the hover flag of an ungrouped button, and the click handler may
    // have moved or covered it, so the pointer is looked up afresh.
    UpdateTracking(x, y);
  }
  TGraphicControl::MouseUp(button, shift, x, y);
}

// Ends a mouse press and settles the look, without clicking; MouseUp clicks afterwards, and
// CMCancelMode does not.
void TSpeedButton::FinishPress(bool over) {
  dragging_ = false;
  if (groupIndex_ == 0) {
    state_ = bsUp;
    // Whether the pointer is still over the button is decided on release.
    mouseInControl_ = false;
  } else if (over) {
    // If the group does not allow all up, pressing the down button changes nothing: SetDown
    // refuses, and state_ is still bsExclusive.
    SetDown(!down_);
  } else {
    state_ = down_ ? bsExclusive : bsUp;
  }
  Invalidate();
}

// Sets the hover flag from a position in the button's own coordinates. Inside a form the control
// found at that point must be this one, so a control lying over the button ends the hover; without
// a form the button's rectangle decides.
void TSpeedButton::UpdateTracking(int x, int y) {
  if (!flat_ || !GetEnabled()) return;
  bool over;
  if (TForm* form = GetParentForm()) {
    TPoint point = ClientToForm({x, y});
    over = form->GetClientRect().Contains(point) && form->FindControlAt(point, true) == this;
  } else {
    over = GetClientRect().Contains({x, y});
  }
  if (over == mouseInControl_) return;
  mouseInControl_ = over;
  Invalidate();
}

void TSpeedButton::WndProc(TMessage& message) {
  // Disabling ends the drag, so a later release cannot click. state_ is left for Paint to change.
  if (message.Msg == CM_ENABLEDCHANGED && !GetEnabled()) {
    dragging_ = false;
    mouseInControl_ = false;
  }
  TGraphicControl::WndProc(message);
}

void TSpeedButton::CMCancelMode(TMessage& message) {
  TGraphicControl::CMCancelMode(message);
  // With both flags cleared, a release that still arrives neither clicks nor toggles.
  pressed_ = false;
  if (dragging_) FinishPress(false);
  FinishKeyPress(false);
}

void TSpeedButton::CMExit(TMessage& message) {
  // The release of a held key would go to whichever control has the focus next, so the press ends
  // here without a click.
  FinishKeyPress(false);
  TGraphicControl::CMExit(message);
}

bool TSpeedButton::KeyDown(const TKeyEvent& key) {
  if (!key.Presses()) return false;
  // A mouse press in progress keeps the button; the key does nothing.
  if (keyHeld_ != platform::Key::None || dragging_ || !GetEnabled()) return true;
  // The key is remembered so that its own release ends the press; further key presses until then,
  // repeats included, are swallowed above.
  keyHeld_ = key.Key;
  if (!down_) {
    state_ = bsDown;
    Invalidate();
  }
  return true;
}

bool TSpeedButton::KeyUp(const TKeyEvent& key) {
  if (keyHeld_ == platform::Key::None || key.Key != keyHeld_) return false;
  // A button disabled while the key was held comes up without clicking.
  FinishKeyPress(GetEnabled());
  return true;
}

void TSpeedButton::FinishKeyPress(bool click) {
  if (keyHeld_ == platform::Key::None) return;
  // Cleared before anything else: a click handler that moves the focus leads back here through
  // CMExit, and the check above then stops a second finish.
  keyHeld_ = platform::Key::None;
  // The toggle comes before the click, so a handler sees the new Down, as with the mouse.
  if (groupIndex_ != 0 && click) SetDown(!down_);
  // A successful toggle has already set state_; this restores the look after a cancelled press or
  // on an ungrouped button.
  if (state_ == bsDown) state_ = down_ ? bsExclusive : bsUp;
  Invalidate();
  if (click) Click();
}

void TSpeedButton::CMMouseEnter(TMessage& message) {
  TGraphicControl::CMMouseEnter(message);
  // While a press elsewhere holds the pointer, passing over shows nothing.
  if (flat_ && !mouseInControl_ && GetEnabled() && GetCaptureControl() == nullptr) {
    // An enter skipped here is made up for by MouseMove, which keeps checking while the flag is
    // false.
    mouseInControl_ = true;
    Invalidate();
  }
}

void TSpeedButton::CMMouseLeave(TMessage& message) {
  TGraphicControl::CMMouseLeave(message);
  // A held button keeps its frame until it is released.
  if (flat_ && mouseInControl_ && GetEnabled() && !dragging_) {
    // A leave ignored during a drag is settled on release, when the hover is worked out again.
    mouseInControl_ = false;
    Invalidate();
  }
}

// --- Painting ---

void TSpeedButton::Paint() {
  // state_ enters and leaves bsDisabled here rather than in a setter. On the way back down_
  // restores the stay-down look, provided the button is grouped.
  if (!GetEnabled()) {
    state_ = bsDisabled;
    dragging_ = false;
  } else if (state_ == bsDisabled) {
    state_ = down_ && groupIndex_ != 0 ? bsExclusive : bsUp;
  }
  // Assigned anew at each paint because DrawCaption changes the canvas font's colour for a
  // disabled caption.
  Canvas.Font.Assign(Font());
  bool pushed = state_ == bsDown || state_ == bsExclusive;
  TRect paintRect{0, 0, GetWidth(), GetHeight()};
  if (!flat_) {
    DrawButtonFace(Canvas, paintRect, pushed);
  } else {
    // A flat button shows its edge while pushed, under the pointer, or in the designer, where it
    // would otherwise be hard to see.
    bool framed =
        pushed || (mouseInControl_ && state_ != bsDisabled) || ComponentState.Contains(csDesigning);
    if (!transparent_) FillSolid(Canvas, paintRect, framed ? clBtnFace : GetColor());
    if (framed) {
      TRect edge = paintRect;
      if (pushed) {
        Frame3D(Canvas, edge, clBtnShadow, clBtnHighlight, 1);
      } else {
        Frame3D(Canvas, edge, clBtnHighlight, clBtnShadow, 1);
      }
    }
    // The edge's pixel is kept free even when no frame is drawn, so the contents do not shift as
    // the pointer comes and goes.
    paintRect = {paintRect.Left + 1, paintRect.Top + 1, paintRect.Right - 1, paintRect.Bottom - 1};
  }
  TPoint offset;
  if (pushed) {
    // On a flat button the checkerboard gives way to the plain face while the pointer is over it.
    if (state_ == bsExclusive && (!flat_ || !mouseInControl_)) FillDither(Canvas, paintRect);
    offset = {1, 1};
  }

  std::uint32_t biDiFlags = 0;
  // PlaceGlyphAndText also reads this flag, to mirror the picture's side.
  if (UseRightToLeftAlignment()) biDiFlags |= dtRight;
  if (UseRightToLeftReading()) biDiFlags |= dtRtlReading;
  TPoint glyphSize;
  if (!glyph_.Empty()) {
    platform::Scale scale(PictureScale());
    // The size of one picture, not of the strip: a 64 by 16 strip of 4 at 150 % takes up 24 by 24.
    // Without a bitmap the size stays zero and the caption is placed alone.
    glyphSize = {scale.Apply(glyph_.Width() / numGlyphs_), scale.Apply(glyph_.Height())};
  }
  const std::string& caption = GetCaption();
  ButtonPlacement placement = PlaceGlyphAndText(Canvas, paintRect, offset, caption, layout_,
                                                margin_, spacing_, glyphSize, biDiFlags);
  DrawGlyph(placement.Glyph, state_);
  if (!caption.empty()) DrawCaption(caption, placement.Text, biDiFlags);
  // Drawn last, so that neither face nor picture covers it.
  if (ShowsFocusCue()) {
    int inset = platform::Scale(PictureScale()).Apply(2);
    Canvas.DrawFocusRect({inset, inset, GetWidth() - inset, GetHeight() - inset});
  }
}

void TSpeedButton::DrawCaption(const std::string& caption, TRect text, std::uint32_t biDiFlags) {
  // A clear brush leaves the face or checkerboard visible between the letters.
  Canvas.Brush.Style = bsClear;
  std::uint32_t flags = dtCenter | dtVCenter | biDiFlags;
  int length = static_cast<int>(caption.size());
  if (state_ == bsDisabled) {
    // The light copy goes one pixel right and down, then the dark one over it at the real
    // position. `text` is the function's own copy, so moving it does not affect the caller.
    OffsetRect(text, 1, 1);
    Canvas.Font.SetColor(clBtnHighlight);
    DrawTextA(Canvas, caption.c_str(), length, text, flags);
    OffsetRect(text, -1, -1);
    Canvas.Font.SetColor(clBtnShadow);
  }
  DrawTextA(Canvas, caption.c_str(), length, text, flags);
}

void TSpeedButton::DrawGlyph(TPoint at, TButtonState state) {
  if (glyph_.Empty()) return;
  int width = glyph_.Width() / numGlyphs_;
  int height = glyph_.Height();
  // A strip narrower than its count leaves no whole pixel per picture: 3 / 4 is 0.
  if (width <= 0) return;
  // A state without a picture of its own shows the first one.
  int slot = static_cast<int>(state) < numGlyphs_ ? static_cast<int>(state) : 0;
  // With more than one picture, the disabled state is drawn from the strip instead of being
  // engraved.
  bool emboss = state == bsDisabled && numGlyphs_ == 1;
  const TPixelBuffer& stored = glyph_.Pixels();
  // The pixel in the first picture's left column and last row gives the transparent colour for the
  // whole strip.
  std::uint32_t key = stored.At(0, height - 1);
  int left = slot * width;

  // The picture as drawn: the stored one at 100 %, else its variant at the
  // form's scale with the key colour's pixels transparent.
  const TPixelBuffer* pixels = &stored;
  const TScaledPicture* scaled = nullptr;
  platform::Scale scale(PictureScale());
  if (!scale.IsNormal()) {
    // Cuts one picture out of the strip and marks its transparent pixels. The test against the key
    // is made on stored pixels, so it does not depend on colours surviving the scaling.
    auto base = [&] {
      TScaledPicture picture;
      picture.Pixels.Resize(width, height);
      picture.Transparent.resize(static_cast<std::size_t>(width) *
                                 static_cast<std::size_t>(height));
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          std::uint32_t p = stored.At(left + x, y);
          picture.Pixels.Set(x, y, p);
          picture.Transparent[static_cast<std::size_t>(y * width + x)] = p == key ? 1 : 0;
        }
      }
      return picture;
    };
    scaled = &variants_[static_cast<std::size_t>(slot)].At(scale.Apply(width), scale.Apply(height),
                                                           base);
    pixels = &scaled->Pixels;
    width = scaled->Width();
    height = scaled->Height();
    // A variant holds just its own picture, so the offset into the strip no longer applies.
    left = 0;
  }
  auto clear = [&](int x, int y) {
    return scaled != nullptr ? scaled->IsTransparent(x, y) : pixels->At(left + x, y) == key;
  };

  if (emboss) {
    // The picture's shape, white left out, in highlight one pixel right and
    // down, then in shadow: the classic engraved look.
    constexpr std::uint32_t kWhite = 0x00FFFFFF;
    // The order matters: shadow must come second to cover the highlight where they overlap. A
    // pixel at (3, 5) is plotted light at (4, 6), then dark at (3, 5).
    for (auto [color, shift] : {std::pair{clBtnHighlight, 1}, std::pair{clBtnShadow, 0}}) {
      std::uint32_t pixel = RgbToPixel(ColorToRGB(color));
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          if (!clear(x, y) && pixels->At(left + x, y) != kWhite) {
            PlotPixel(Canvas, at.X + x + shift, at.Y + y + shift, pixel);
          }
        }
      }
    }
    return;
  }
  // An opaque button fills the transparent pixels with the face colour; a
  // transparent one leaves them, so its rows go in runs of opaque pixels.
  bool skipTransparent = transparent_ || state == bsExclusive;
  // A stay-down button leaves its transparent pixels alone even when opaque, or plain face colour
  // would hide the checkerboard beneath.
  std::uint32_t face = RgbToPixel(ColorToRGB(clBtnFace));
  std::vector<std::uint32_t> row(static_cast<std::size_t>(width));
  for (int y = 0; y < height; ++y) {
    // Starts at this picture's first pixel in the row, so x counts within the picture for both the
    // strip and a variant.
    const std::uint32_t* source = pixels->Row(y) + left;
    const std::uint8_t* transparent =
        scaled != nullptr && !scaled->Transparent.empty()
            ? scaled->Transparent.data() + static_cast<std::size_t>(y) * width
            : nullptr;
    int run = 0;  // where the run being gathered begins
    for (int x = 0; x < width; ++x) {
      // `clear`'s rule on the row's pointers: called per pixel, it took a
      // sixth of a whole paint more (measured).
      bool isClear =
          scaled != nullptr ? transparent != nullptr && transparent[x] != 0 : source[x] == key;
      if (!isClear) {
        row[static_cast<std::size_t>(x)] = source[x];
      } else if (!skipTransparent) {
        row[static_cast<std::size_t>(x)] = face;
      } else {
        // Writes the opaque pixels gathered so far and starts anew behind the clear one. In a row
        // of 6 with 2 and 3 clear, this copies 0 to 1, then an empty run at 3, and the copy after
        // the loop writes 4 to 5.
        Canvas.CopyPixelRow(at.X + run, at.Y + y,
                            std::span(row).subspan(static_cast<std::size_t>(run),
                                                   static_cast<std::size_t>(x - run)));
        run = x + 1;
      }
    }
    // Writes what is left after the last gap; a row in which nothing was skipped goes out whole in
    // this one call.
    Canvas.CopyPixelRow(at.X + run, at.Y + y,
                        std::span(row).subspan(static_cast<std::size_t>(run),
                                               static_cast<std::size_t>(width - run)));
  }
}

int TSpeedButton::PictureScale() const {
  const IFormHost* host = FormHost();
  // Without a form to ask, pictures are drawn at 100 %.
  return host != nullptr ? host->PicturePixelsPerInch() : platform::Scale::kNormalPixelsPerInch;
}

// --- Actions ---

void TSpeedButton::ActionChange(TObject* sender, bool checkDefaults) {
  TGraphicControl::ActionChange(sender, checkDefaults);
  // The group index exists on TCustomAction, so other senders stop after the inherited part.
  if (sender == nullptr || !sender->Is<TCustomAction>()) return;
  auto* action = static_cast<TCustomAction*>(sender);
  // With checkDefaults set, a group index the button already has wins over the action's; otherwise
  // the action's replaces it.
  if (!checkDefaults || groupIndex_ == 0) SetGroupIndex(action->GetGroupIndex());
}
