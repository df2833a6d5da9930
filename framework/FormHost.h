#pragma once
// IFormHost: what a control asks of the form it lies on. Controls reach
// their form through it (TControl::FormHost) rather than knowing TForm.

#include "graphics/Types.h"

class TControl;

class IFormHost {
 public:
  // Painting: marks part of the form for the next paint cycle, and paints
  // what is marked now.
  virtual void InvalidateFormRect(const TRect& rect) = 0;
  virtual void UpdateWindow() = 0;
  // A control left the form's tree: forget references to it.
  virtual void ControlRemoved(TControl* control) = 0;
  // The keyboard focus: the focused control (null for none), and giving it
  // to a control of this form; false when the control cannot take it.
  virtual TControl* FocusedControl() const = 0;
  virtual bool FocusControl(TControl* control) = 0;
  // Whether the focused control shows its focus cue: only once the keyboard
  // was used, and not again after the mouse was.
  virtual bool FocusCuesShown() const = 0;
  // The scale the form's pictures are drawn at, as pixels per inch.
  virtual int PicturePixelsPerInch() const = 0;

 protected:
  ~IFormHost() = default;
};
