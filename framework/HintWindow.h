#pragma once
// THintWindow: the small popup that shows a control's hint (a tool tip).
//
// It has a native window of its own, a top-most popup tool window that never
// takes the focus (the X11 backend makes it an override-redirect tool tip),
// and paints itself like a form: into its own pixel buffer, which the
// window then receives. The look is the classic one: a one-pixel frame in
// clWindowFrame around a clInfoBk area, and the text in the hint font
// (Tahoma, 8 points, clInfoText) two pixels in from the frame.

#include <string>

#include "framework/WinControl.h"
#include "graphics/PixelBuffer.h"
#include "platform/WindowBackend.h"

class THintWindow : public TCustomControl {
 public:
  static constexpr int kFontHeight = 11;  // at 100 %
  explicit THintWindow(TComponent* owner);
  ~THintWindow() override;
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  // The hint follows the form whose control shows it: the font takes the
  // form's scale, and the hint stays on the form's monitor (the primary one
  // until one is set).
  void SetPixelsPerInch(int pixelsPerInch);
  void SetMonitor(const TRect& bounds) { monitor_ = bounds; }
  // The window size `hint` needs, at (0, 0), with lines broken so that the
  // text is at most `maxWidth` wide.
  virtual TRect CalcHintRect(int maxWidth, const std::string& hint);
  // Shows `hint` in `rect` (screen coordinates), moved as far as needed to
  // lie on the monitor.
  virtual void ActivateHint(TRect rect, const std::string& hint);
  // Hides the window; it is kept for the next hint.
  void ReleaseHandle();

  platform::WindowId WindowHandle() const { return window_; }
  bool HandleAllocated() const override { return window_ != 0; }
  void HandleNeeded() override;
  // The hint is on screen.
  bool IsShowing() const { return showing_; }
  const TPixelBuffer& Buffer() const { return buffer_; }

  TRect GetClientRect() const override;
  TPoint ClientOffset() const override { return {1, 1}; }

 protected:
  virtual void CreateParams(platform::WindowParams& params);
  void PaintNonClient(TCanvas& canvas) override;
  void Paint() override;

 private:
  void PaintAndPresent();

  platform::WindowId window_ = 0;
  TRect monitor_;
  TPixelBuffer buffer_;
  bool showing_ = false;
};

// The part of a hint before its first '|': the short form a tool tip shows.
std::string GetShortHint(const std::string& hint);
