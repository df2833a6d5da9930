/*
 * Manages the child controls of a windowed control: linking, layout, hit testing and painting. All
 * of these work on the one list controls_, whose order decides which child lies on top and which
 * aligned child is placed first. A change of size first moves anchored children, then lays out the
 * aligned ones. Painting goes from the frame to the client area to the children, and hit testing
 * searches in the opposite order.
 */
#include "framework/WinControl.h"

#include <algorithm>

#include "framework/Form.h"

const TClassInfo& TWinControl::StaticClass() {
  static const TClassInfo info =
      ClassBuilder<TWinControl>("TWinControl", &TControl::StaticClass()).Build();
  return info;
}

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl() {
  BeginDestroy();
  // Children go with their parent, whoever owns them.
  while (!controls_.empty()) {
    TControl* child = controls_.back();
    // Unlinking before the delete shortens the list, so the loop ends, and the child is destroyed
    // with no parent set.
    RemoveControl(child);
    delete child;
  }
}

// The control joins at the end of the list, which puts it on top of its own kind (windowed or not)
// and last among children of the same alignment.
void TWinControl::InsertControl(TControl* control) {
  controls_.push_back(control);
  control->parent_ = this;
  if (control->GetAlign() != alNone) Realign();
  control->Invalidate();
}

void TWinControl::RemoveControl(TControl* control) {
  // The repaint request and the host's notice go out while the control is still linked to this
  // parent; after that the links are cut.
  control->Invalidate();
  if (IFormHost* host = FormHost()) host->ControlRemoved(control);
  controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
  control->parent_ = nullptr;
  // The freed strip is shared out again, except while this parent is being destroyed and its
  // layout no longer matters.
  if (control->GetAlign() != alNone && !ComponentState.Contains(csDestroying)) Realign();
}

TControl* TWinControl::ControlAtPos(TPoint point, bool allowDisabled) const {
  auto hits = [&](const TControl* c) {
    if (!c->GetVisible() || (!c->GetEnabled() && !allowDisabled)) return false;
    TPoint local{point.X - c->GetLeft(), point.Y - c->GetTop()};
    return c->HitTest(local);
  };
  // Mirrors the paint order: windowed children are painted after the others, and later ones over
  // earlier ones, so the search takes windowed children first and each kind from the back of the
  // list.
  for (bool windowed : {true, false}) {
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
      if ((*it)->Is<TWinControl>() == windowed && hits(*it)) return *it;
    }
  }
  return nullptr;
}

TControl* TWinControl::FindControlAt(TPoint point, bool allowDisabled) {
  TControl* child = ControlAtPos(point, allowDisabled);
  if (child == nullptr) return this;
  TPoint offset = child->ClientOffset();
  // Converts to the child's client coordinates. With the child at (30, 10) and a client offset of
  // (2, 2), point (50, 40) becomes (18, 28).
  TPoint local{point.X - child->GetLeft() - offset.X, point.Y - child->GetTop() - offset.Y};
  // A point on a child's frame belongs to the child, not to its children.
  if (child->Is<TWinControl>() && child->GetClientRect().Contains(local)) {
    return static_cast<TWinControl*>(child)->FindControlAt(local, allowDisabled);
  }
  return child;
}

// Answers for the parent form's window, as the handle tested here is the form's; without a form
// the result is false.
bool TWinControl::HandleAllocated() const {
  TForm* form = GetParentForm();
  return form != nullptr && form->WindowHandle() != 0;
}

void TWinControl::HandleNeeded() {
  if (TForm* form = GetParentForm()) form->HandleNeeded();
}

void TWinControl::SetCtl3D(bool value) {
  ctl3D_ = value;
  parentCtl3D_ = false;
  Invalidate();
}

void TWinControl::SetParentBackground(bool value) {
  if (value) {
    ControlStyle.Include(csParentBackground);
  } else {
    ControlStyle.Exclude(csParentBackground);
  }
  Invalidate();
}

void TWinControl::EnableAlign() {
  // Only the step from 1 to 0 lays out the children, so nested holds end in a single layout; a
  // call at level 0 does nothing.
  if (alignLevel_ > 0 && --alignLevel_ == 0) Realign();
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
  int oldWidth = GetWidth();
  int oldHeight = GetHeight();
  TControl::SetBounds(left, top, width, height);
  // Compares the size read back after the base call, so a pure move leaves the children alone.
  // Anchors are skipped while reading, when the children's stored bounds must stay as they are.
  if (oldWidth != GetWidth() || oldHeight != GetHeight()) {
    if (!Reading()) ApplyAnchors(oldWidth, oldHeight);
    Realign();
  }
}

void TWinControl::Loaded() {
  TControl::Loaded();
  // Realign returns at once while reading, so the layout held back until then is done here.
  Realign();
}

void TWinControl::Realign() {
  // Moving children can lead back here; aligning_ stops that inner call from starting a second
  // layout inside the first.
  if (alignLevel_ > 0 || aligning_ || Reading()) return;
  aligning_ = true;
  AlignControls(AlignmentArea());
  aligning_ = false;
}

// Children that keep their distance from the right or bottom edge move with
// it; children anchored to both opposite edges stretch.
void TWinControl::ApplyAnchors(int oldWidth, int oldHeight) {
  int dx = GetWidth() - oldWidth;
  int dy = GetHeight() - oldHeight;
  // From a size of 0 by 0 there is no earlier edge distance to keep.
  if (oldWidth == 0 && oldHeight == 0) return;
  for (TControl* c : controls_) {
    if (c->GetAlign() != alNone) continue;
    TAnchors a = c->GetAnchors();
    int left = c->GetLeft();
    int top = c->GetTop();
    int width = c->GetWidth();
    int height = c->GetHeight();
    // If the parent grows from 200 to 260, a child at left 120 and width 50 moves to left 180 with
    // akRight alone, or widens to 110 with akLeft too. Either way its right edge stays 30 from the
    // parent's.
    if (a.Contains(akRight)) {
      if (a.Contains(akLeft)) {
        width += dx;
      } else {
        left += dx;
      }
    }
    if (a.Contains(akBottom)) {
      if (a.Contains(akTop)) {
        height += dy;
      } else {
        top += dy;
      }
    }
    c->SetBounds(left, top, width, height);
  }
}

void TWinControl::AlignControls(TRect area) {
  // Each pass cuts strips off what the earlier passes left. In a 300 by 200 area, an alTop child
  // 30 high gets the full width, an alLeft child 80 wide then gets height 170, and alClient gets
  // 220 by 170. The list must not change during the loop.
  for (TAlign align : {alTop, alBottom, alLeft, alRight, alClient}) {
    for (TControl* c : controls_) {
      if (c->GetAlign() != align || !c->GetVisible()) continue;
      switch (align) {
        case alTop:
          c->SetBounds(area.Left, area.Top, area.Width(), c->GetHeight());
          // The height is read again after SetBounds, so the area shrinks by what the child really
          // took.
          area.Top += c->GetHeight();
          break;
        case alBottom:
          c->SetBounds(area.Left, area.Bottom - c->GetHeight(), area.Width(), c->GetHeight());
          area.Bottom -= c->GetHeight();
          break;
        case alLeft:
          c->SetBounds(area.Left, area.Top, c->GetWidth(), area.Height());
          area.Left += c->GetWidth();
          break;
        case alRight:
          c->SetBounds(area.Right - c->GetWidth(), area.Top, c->GetWidth(), area.Height());
          area.Right -= c->GetWidth();
          break;
        case alClient:
          // The area is not reduced here, so several alClient children get the same rectangle and
          // overlap.
          c->SetBounds(area.Left, area.Top, area.Width(), area.Height());
          break;
        default:
          break;
      }
    }
  }
}

void TWinControl::EraseBackground(TCanvas& canvas) {
  canvas.Brush.Color = GetColor();
  canvas.Brush.Style = bsSolid;
  canvas.FillRect(GetClientRect());
}

void TWinControl::PaintControl(TPixelBuffer& buffer, TPoint origin, const TRect& clip) {
  // origin and clip are in buffer coordinates, while the canvas takes its clip relative to its
  // origin, hence the shift by -origin.
  windowCanvas_.SetTarget(&buffer, origin, clip.Offset(-origin.X, -origin.Y));
  windowCanvas_.IntersectClip({0, 0, GetWidth(), GetHeight()});
  PaintNonClient(windowCanvas_);
  // The client area has its own origin and clip; children lie within it.
  TPoint offset = ClientOffset();
  TPoint client{origin.X + offset.X, origin.Y + offset.Y};
  // Shifts the clip back to buffer coordinates so that it can be cut to the client area and handed
  // on to the children.
  TRect clientClip = windowCanvas_.ClipRect().Offset(origin.X, origin.Y);
  clientClip = clientClip.Intersect(GetClientRect().Offset(client.X, client.Y));
  windowCanvas_.SetTarget(&buffer, client, clientClip.Offset(-client.X, -client.Y));
  if (!ControlStyle.Contains(csOpaque)) EraseBackground(windowCanvas_);
  PaintWindow(windowCanvas_);
  // The canvas lets go of the buffer before the children paint, so no pointer to it stays behind
  // after this call.
  windowCanvas_.SetTarget(nullptr, {}, {});
  PaintChildren(buffer, client, clientClip, false);
  PaintChildren(buffer, client, clientClip, true);
}

void TWinControl::PaintChildren(TPixelBuffer& buffer, TPoint origin, const TRect& clip,
                                bool windowed) {
  for (TControl* c : controls_) {
    if (!c->GetVisible() || c->Is<TWinControl>() != windowed) continue;
    TPoint childOrigin{origin.X + c->GetLeft(), origin.Y + c->GetTop()};
    TRect childClip =
        Bounds(childOrigin.X, childOrigin.Y, c->GetWidth(), c->GetHeight()).Intersect(clip);
    if (childClip.IsEmpty()) continue;
    c->PaintControl(buffer, childOrigin, childClip);
  }
}

void TWinControl::FontChanged() {
  TControl::FontChanged();
  // The message goes to every child without a check here; how to respond is left to the child's
  // handler.
  for (TControl* c : controls_) c->Perform(CM_PARENTFONTCHANGED, 0, 0);
}

void TWinControl::ColorChanged() {
  TControl::ColorChanged();
  for (TControl* c : controls_) c->Perform(CM_PARENTCOLORCHANGED, 0, 0);
}

const TClassInfo& TCustomControl::StaticClass() {
  static const TClassInfo info =
      ClassBuilder<TCustomControl>("TCustomControl", &TWinControl::StaticClass()).Build();
  return info;
}

void TCustomControl::PaintWindow(TCanvas& canvas) {
  // Canvas borrows the target, origin and clip only for the length of Paint; outside it, Canvas
  // has no target to draw on.
  Canvas.SetTarget(canvas.Target(), canvas.Origin(), canvas.ClipRect());
  Paint();
  Canvas.SetTarget(nullptr, {}, {});
}
