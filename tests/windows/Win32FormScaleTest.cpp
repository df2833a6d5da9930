// A form on the Win32 window backend when the system moves it to a monitor
// of another scale: what the system suggests inside its move loop is taken
// once, and the framework's handling of it afterwards keeps the window where
// the drag went on to.

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>

#include "framework/Application.h"
#include "framework/Form.h"
#include "framework/FrameworkScope.h"
#include "platform/FixedMetricText.h"
#include "platform/recording/RecordingSystem.h"
#include "platform/win32/Win32Backend.h"

namespace {

platform::Rect WindowRect(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return {r.left, r.top, r.right, r.bottom};
}

TEST(Win32FormScaleTest, AScaleChangeHandledAfterTheDragMovedOnKeepsTheWindowThere) {
  std::unique_ptr<platform::Win32Backend> backend = platform::Win32Backend::Open();
  ASSERT_NE(backend, nullptr);
  platform::RecordingSystem system;
  platform::FixedMetricText text;
  TFrameworkScope framework(PlatformServices{backend.get(), &system, &text});
  auto* form = new TForm(Application);
  form->SetBorderStyle(bsNone);
  form->SetBounds(100, 120, 228, 69);
  form->Show();
  Application->ProcessMessages();
  HWND hwnd = static_cast<HWND>(backend->NativeHandle(form->WindowHandle()));
  ASSERT_NE(hwnd, nullptr);

  // Inside the move loop: the system suggests bounds at 150 %, then the
  // drag moves the window on before the framework sees either.
  RECT suggested{90, 110, 432, 214};
  SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
  SetWindowPos(hwnd, nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  Application->ProcessMessages();

  EXPECT_EQ(form->GetPixelsPerInch(), 144);
  EXPECT_EQ(WindowRect(hwnd), (platform::Rect{300, 200, 642, 304}));
  EXPECT_EQ(form->BoundsRect(), (TRect{300, 200, 642, 304}));
  delete form;
}

}  // namespace
