#pragma once
// TWinControl: a control that holds other controls. Children are kept in
// z-order, back to front; windowed children always lie above graphic ones,
// for painting and for the mouse, as child windows do.
//
// Only forms own a native window. A windowed control inside a form shares
// its form's window: it "has a handle" when its form has one.

#include <vector>

#include "framework/Control.h"

class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* owner);
  ~TWinControl() override;
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  const std::vector<TControl*>& Controls() const { return controls_; }
  int ControlCount() const { return static_cast<int>(controls_.size()); }

  // The topmost visible child at `point` (client coordinates): windowed
  // children first, then graphic ones, the latest inserted first.
  TControl* ControlAtPos(TPoint point, bool allowDisabled) const;
  // The deepest control at `point`, this one when no child is there.
  TControl* FindControlAt(TPoint point, bool allowDisabled);

  // The form this control is, as its children see it; null for others.
  virtual IFormHost* AsFormHost() { return nullptr; }

  virtual bool HandleAllocated() const;
  virtual void HandleNeeded();

  bool GetCtl3D() const { return ctl3D_; }
  void SetCtl3D(bool value);
  bool GetParentCtl3D() const { return parentCtl3D_; }
  void SetParentCtl3D(bool value) { parentCtl3D_ = value; }
  bool GetParentBackground() const { return ControlStyle.Contains(csParentBackground); }
  void SetParentBackground(bool value);
  bool GetDoubleBuffered() const { return doubleBuffered_; }
  void SetDoubleBuffered(bool value) { doubleBuffered_ = value; }

  // Places aligned children and moves anchored ones after a size change.
  void Realign();
  void DisableAlign() { ++alignLevel_; }
  void EnableAlign();

  void SetBounds(int left, int top, int width, int height) override;
  void PaintControl(TPixelBuffer& buffer, TPoint origin, const TRect& clip) override;
  void Loaded() override;

 protected:
  friend class TControl;
  void InsertControl(TControl* control);
  void RemoveControl(TControl* control);

  // The part of the client area that aligned children share.
  virtual TRect AlignmentArea() const { return GetClientRect(); }
  virtual void AlignControls(TRect area);

  // Paints what lies outside the client area, such as a frame, on a canvas
  // over the whole control.
  virtual void PaintNonClient(TCanvas& /*canvas*/) {}
  // Fills the background before the control paints itself.
  virtual void EraseBackground(TCanvas& canvas);
  // The control's own painting, between the background and the children.
  virtual void PaintWindow(TCanvas& /*canvas*/) {}

  void FontChanged() override;
  void ColorChanged() override;

  TCanvas windowCanvas_;

 private:
  void PaintChildren(TPixelBuffer& buffer, TPoint origin, const TRect& clip, bool windowed);
  void ApplyAnchors(int oldWidth, int oldHeight);

  std::vector<TControl*> controls_;
  bool ctl3D_ = true;
  bool parentCtl3D_ = true;
  bool doubleBuffered_ = false;
  int alignLevel_ = 0;
  bool aligning_ = false;
};

// A windowed control that paints itself on a canvas of its own.
class TCustomControl : public TWinControl {
 public:
  explicit TCustomControl(TComponent* owner) : TWinControl(owner) {}
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  // Bound to the form's buffer while the control paints.
  TCanvas Canvas;

 protected:
  void PaintWindow(TCanvas& canvas) override;
  virtual void Paint() {}
};
