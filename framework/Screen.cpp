/*
 * Answers size, position and scale questions by asking the installed backend on each call, and
 * holds the application-wide pointer shape. Since these values are not cached here, a platform has
 * to be installed before they are read. SetCursor stores the shape and has the main form look
 * again at the control under the pointer, while CursorShapeOf translates a framework cursor for
 * the backend.
 */
#include "framework/Screen.h"

#include "platform/DesktopScale.h"

#include "framework/Application.h"
#include "framework/PlatformServices.h"

// Starts null, and constructing a TScreen does not set it.
TScreen* Screen = nullptr;

const TClassInfo& TScreen::StaticClass() {
  static const TClassInfo info =
      ClassBuilder<TScreen>("TScreen", &TComponent::StaticClass()).Build();
  return info;
}

TScreen::TScreen(TComponent* owner) : TComponent(owner) {}

int TScreen::PixelsPerInch() const {
  return platform::UsablePixelsPerInch(Platform().Backend->ScreenPixelsPerInch());
}

int TScreen::Width() const {
  return Platform().Backend->PrimaryScreenBounds().Width();
}

int TScreen::Height() const {
  return Platform().Backend->PrimaryScreenBounds().Height();
}

int TScreen::Left() const {
  return Platform().Backend->PrimaryScreenBounds().Left;
}

int TScreen::Top() const {
  return Platform().Backend->PrimaryScreenBounds().Top;
}

void TScreen::SetCursor(TCursor cursor) {
  if (cursor == cursor_) return;
  // Stored before the main form is told, so that GetCursor already gives the new shape during the
  // update.
  cursor_ = cursor;
  // Re-evaluate the shape over the control under the pointer at once.
  if (Application != nullptr && Application->MainForm() != nullptr) {
    Application->MainForm()->UpdateMouseControl();
  }
}

platform::CursorShape CursorShapeOf(TCursor cursor) {
  using platform::CursorShape;
  switch (cursor) {
    case crNone:
      return CursorShape::Hidden;
    case crCross:
      return CursorShape::Cross;
    case crIBeam:
      return CursorShape::IBeam;
    case crSizeNESW:
      return CursorShape::SizeNESW;
    case crSizeNS:
      return CursorShape::SizeNS;
    case crSizeNWSE:
      return CursorShape::SizeNWSE;
    case crSizeWE:
      return CursorShape::SizeWE;
    case crUpArrow:
      return CursorShape::UpArrow;
    case crHourGlass:
      return CursorShape::Wait;
    case crNo:
      return CursorShape::No;
    case crAppStart:
      return CursorShape::AppStarting;
    case crHelp:
      return CursorShape::Help;
    case crHandPoint:
      return CursorShape::Hand;
    case crSizeAll:
      return CursorShape::SizeAll;
    // crDefault lands here too, as does a number without a case above.
    default:
      return CursorShape::Arrow;
  }
}
