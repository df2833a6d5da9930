/*
 * Measures, places and paints a text popup that lives in one reusable native window. A caller
 * sizes the hint with CalcHintRect, moves the result to its place and hands it to ActivateHint,
 * which clamps it to the monitor, creates the window on first use and paints before showing. Scale
 * and monitor must be set before that, since the font decides the size and the monitor the
 * position.
 */
#include "framework/HintWindow.h"

#include "framework/PlatformServices.h"
#include "graphics/DrawText.h"
#include "platform/Scale.h"

namespace {

// Text lies this far inside the frame, on every side.
constexpr int kTextMargin = 2;

// Measuring and drawing share these flags so that lines break at the same words; dtNoPrefix keeps
// an '&' literal.
constexpr std::uint32_t kHintTextFlags = dtLeft | dtNoPrefix | dtWordBreak;

}  // namespace

const TClassInfo& THintWindow::StaticClass() {
  static const TClassInfo info =
      ClassBuilder<THintWindow>("THintWindow", &TCustomControl::StaticClass()).Build();
  return info;
}

THintWindow::THintWindow(TComponent* owner) : TCustomControl(owner) {
  TControl::SetVisible(false);
  SetColor(clInfoBk);
  SetParentFont(false);
  GetFont()->SetName("Tahoma");
  GetFont()->SetHeight(-kFontHeight);
  GetFont()->SetColor(clInfoText);
}

void THintWindow::SetPixelsPerInch(int pixelsPerInch) {
  // Scales from the fixed base height, not the current one, so that repeated calls do not
  // compound.
  GetFont()->SetHeight(-platform::Scale(pixelsPerInch).Apply(kFontHeight));
}

THintWindow::~THintWindow() {
  BeginDestroy();
  if (window_ != 0) Platform().Backend->DestroyNativeWindow(window_);
  window_ = 0;
}

void THintWindow::CreateParams(platform::WindowParams& params) {
  params.Style = platform::kStylePopup;
  params.ExStyle = platform::kExStyleToolWindow | platform::kExStyleTopmost;
  params.X = GetLeft();
  params.Y = GetTop();
  params.Width = GetWidth();
  params.Height = GetHeight();
}

void THintWindow::HandleNeeded() {
  if (window_ != 0) return;
  platform::WindowParams params;
  CreateParams(params);
  window_ = Platform().Backend->CreateNativeWindow(params);
}

TRect THintWindow::GetClientRect() const {
  return {0, 0, std::max(0, GetWidth() - 2), std::max(0, GetHeight() - 2)};
}

TRect THintWindow::CalcHintRect(int maxWidth, const std::string& hint) {
  TRect rect{0, 0, maxWidth, 0};
  HDC dc = GetDC(0);
  // The canvas borrows the screen's device context for measuring and lets go of it before the
  // release, so that it keeps no dead handle.
  SetCanvasHandle(Canvas, dc);
  Canvas.Font.Assign(Font());
  DrawTextA(Canvas, hint.c_str(), -1, rect, dtCalcRect | kHintTextFlags);
  SetCanvasHandle(Canvas, nullptr);
  ReleaseDC(0, dc);
  // The frame and the margins on both sides.
  int extra = 2 * (1 + kTextMargin);
  // Text measuring 100 by 13 gives a window of 106 by 19, so the window can be 6 pixels wider than
  // maxWidth.
  return {0, 0, rect.Right + extra, rect.Bottom + extra};
}

void THintWindow::ActivateHint(TRect rect, const std::string& hint) {
  SetCaption(hint);
  platform::IWindowBackend* backend = Platform().Backend;
  platform::Rect screen = monitor_.IsEmpty() ? backend->PrimaryScreenBounds() : monitor_;
  int width = rect.Width();
  int height = rect.Height();
  // The outer max lets the left and top edges win when the hint is larger than the monitor. With a
  // screen from 0 to 1920, a hint 200 wide at 1800 moves to 1720.
  int left = std::max(screen.Left, std::min(rect.Left, screen.Right - width));
  int top = std::max(screen.Top, std::min(rect.Top, screen.Bottom - height));
  rect = Bounds(left, top, width, height);
  SetBounds(rect.Left, rect.Top, rect.Width(), rect.Height());
  HandleNeeded();
  if (window_ == 0) return;
  if (!(backend->GetWindowBounds(window_) == rect)) backend->SetWindowBounds(window_, rect);
  // Presenting comes first so that a kept window does not reappear with the previous hint's
  // pixels.
  PaintAndPresent();
  if (!showing_) backend->ShowNativeWindow(window_, true);
  showing_ = true;
  TControl::SetVisible(true);
}

void THintWindow::ReleaseHandle() {
  if (showing_ && window_ != 0) Platform().Backend->ShowNativeWindow(window_, false);
  showing_ = false;
  TControl::SetVisible(false);
}

void THintWindow::PaintAndPresent() {
  buffer_.Resize(GetWidth(), GetHeight());
  PaintControl(buffer_, {0, 0}, buffer_.BoundsRect());
  Platform().Backend->Present(window_, buffer_.View(), buffer_.BoundsRect());
}

void THintWindow::PaintNonClient(TCanvas& canvas) {
  canvas.Brush.Color = clWindowFrame;
  canvas.Brush.Style = bsSolid;
  canvas.FrameRect({0, 0, GetWidth(), GetHeight()});
}

void THintWindow::Paint() {
  TRect rect = GetClientRect();
  rect.Left += kTextMargin;
  rect.Top += kTextMargin;
  Canvas.Font.Assign(Font());
  Canvas.Brush.Style = bsClear;
  DrawTextA(Canvas, GetCaption().c_str(), -1, rect, kHintTextFlags);
}

std::string GetShortHint(const std::string& hint) {
  std::size_t bar = hint.find('|');
  return bar == std::string::npos ? hint : hint.substr(0, bar);
}
