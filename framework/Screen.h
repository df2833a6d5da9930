#pragma once
// TScreen: the primary screen's size and the application-wide pointer shape.

#include "framework/Component.h"
#include "framework/Control.h"
#include "platform/WindowBackend.h"

class TScreen : public TComponent {
 public:
  explicit TScreen(TComponent* owner);
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  // The primary monitor: its size, and where it starts on the desktop.
  int Width() const;
  int Height() const;
  int Left() const;
  int Top() const;
  // The desktop's scale as pixels per inch (96 is 100 %) that new forms
  // take on.
  int PixelsPerInch() const;

  // A shape other than crDefault shows over all the application's windows;
  // crDefault lets each control show its own shape again.
  TCursor GetCursor() const { return cursor_; }
  void SetCursor(TCursor cursor);

 private:
  TCursor cursor_ = crDefault;
};

extern TScreen* Screen;

// The backend shape of a framework cursor.
platform::CursorShape CursorShapeOf(TCursor cursor);
