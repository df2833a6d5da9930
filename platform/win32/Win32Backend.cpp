/*
 * Turns Win32 windows and their messages into events and pictures for the framework above it.
 * WindowProcedure passes the messages of known windows to HandleMessage, which queues them as
 * Event entries; PeekEvent and WaitEvent pump the system's messages and then pop from that queue.
 * In the other direction, Present copies pixels into a bitmap kept per window, and WM_PAINT is
 * answered from that bitmap. windows_ owns the records, while byHandle_ leads from a handle back
 * to its id. Bounds, state and capture are written down before the system call that changes them,
 * because the resulting messages are compared with those notes.
 */
#include "platform/win32/Win32Backend.h"

#include <windows.h>
#include <windowsx.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/DesktopScale.h"
#include "platform/TextEngine.h"
#include "platform/win32/Utf16.h"
#include "platform/win32/Win32Accessible.h"
#include "platform/win32/Win32Keys.h"

namespace platform {

namespace {

// Chosen so that the class name tells what the windows are.
constexpr wchar_t kClassPrefix[] = L"QuellonWindow";

HWND Hwnd(void* handle) {
  return static_cast<HWND>(handle);
}

// Both bits are required: a popup without the tool-window bit is treated as an ordinary window,
// with activation and window states.
bool IsToolTip(const WindowParams& params) {
  return (params.Style & kStylePopup) != 0 && (params.ExStyle & kExStyleToolWindow) != 0;
}

// Null stands for the hidden pointer, not for a failure: passing a null cursor to the system
// removes the pointer from the screen.
LPCWSTR CursorResource(CursorShape shape) {
  switch (shape) {
    case CursorShape::Arrow:
      return IDC_ARROW;
    case CursorShape::IBeam:
      return IDC_IBEAM;
    case CursorShape::Cross:
      return IDC_CROSS;
    case CursorShape::Hand:
      return IDC_HAND;
    case CursorShape::Wait:
      return IDC_WAIT;
    case CursorShape::AppStarting:
      return IDC_APPSTARTING;
    case CursorShape::SizeNWSE:
      return IDC_SIZENWSE;
    case CursorShape::SizeNESW:
      return IDC_SIZENESW;
    case CursorShape::SizeNS:
      return IDC_SIZENS;
    case CursorShape::SizeWE:
      return IDC_SIZEWE;
    case CursorShape::SizeAll:
      return IDC_SIZEALL;
    case CursorShape::No:
      return IDC_NO;
    case CursorShape::Help:
      return IDC_HELP;
    case CursorShape::UpArrow:
      return IDC_UPARROW;
    case CursorShape::Hidden:
      return nullptr;
  }
  // Reached only by a value outside the enumerators listed above.
  return IDC_ARROW;
}

// A mouse message carries Shift, Ctrl and the buttons in wParam but has no bit for Alt, so Alt is
// read from the key state that belongs to the message being handled. A negative result means the
// key is down.
std::uint16_t ShiftFrom(WPARAM wParam) {
  std::uint16_t shift = 0;
  if ((wParam & MK_SHIFT) != 0) shift |= kShift;
  if ((wParam & MK_CONTROL) != 0) shift |= kCtrl;
  if (GetKeyState(VK_MENU) < 0) shift |= kAlt;
  if ((wParam & MK_LBUTTON) != 0) shift |= kLeftHeld;
  if ((wParam & MK_RBUTTON) != 0) shift |= kRightHeld;
  if ((wParam & MK_MBUTTON) != 0) shift |= kMiddleHeld;
  return shift;
}

// Set by Open once a class is registered and cleared by the destructor. The window procedure is a
// plain function without an object of its own, so it reaches the backend through this pointer.
Win32Backend* gBackend = nullptr;

// A handle missing from byHandle_ gets the default handling. That covers messages sent while
// CreateWindowExW is still running and those sent after DestroyNativeWindow has dropped the
// handle.
LRESULT CALLBACK WindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (gBackend != nullptr && gBackend->FromNativeHandle(hwnd) != 0) {
    return gBackend->HandleMessage(hwnd, message, wParam, lParam);
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

// Everything kept for one window. The map in windows_ holds it through a unique_ptr, so its
// address stays the same while other windows come and go, until DestroyNativeWindow erases it.
struct Win32Backend::WindowRecord {
  WindowId Id = 0;
  HWND Handle = nullptr;
  WindowParams Params;
  // Worked out once from the creation parameters; tool tips skip activation and window states.
  bool ToolTip = false;
  // Set before ShowWindow is called, so WM_SIZE messages caused by showing already see the new
  // value.
  bool Visible = false;
  // True while a WM_MOUSELEAVE is on order. The system delivers one per request, so the flag falls
  // with that message and the next move orders another.
  bool TrackingLeave = false;
  // The state last requested or reported. A hidden window keeps the requested state here until
  // ShowNativeWindow applies it.
  WindowState State = WindowState::Normal;
  // Outer bounds in screen coordinates, as the framework last knew them. NoteBounds queues a
  // Resized event only when the real bounds differ from these.
  Rect Bounds;
  // Null hides the pointer over the client area.
  HCURSOR Cursor = nullptr;
  // The picture last presented.
  HDC PictureDc = nullptr;
  // Stays selected into PictureDc, so it has to be replaced there before it can be deleted.
  HBITMAP Picture = nullptr;
  // The bitmap the memory DC was created with; it is put back before the DC is deleted.
  HGDIOBJ SavedBitmap = nullptr;
  // Points into the memory of Picture and goes with it; it is not freed by itself.
  std::uint32_t* PicturePixels = nullptr;
  // Also the row length of PicturePixels: at 32 bits per pixel the rows of a DIB have no padding.
  int PictureWidth = 0;
  int PictureHeight = 0;
  // The window took a new scale's bounds before the framework drew for
  // them: the picture is stretched to the window until one of its size
  // comes.
  bool Stretched = false;
  // What assistive technology is told of the window, and the object that
  // tells it (made when a client first asks).
  IAccessibleContent* AccessibleContent = nullptr;
  // Holds a reference that WithdrawAccessibleContent releases.
  Win32Accessible* Accessible = nullptr;
};

namespace {

Rect ClientSize(HWND hwnd) {
  RECT client{};
  GetClientRect(hwnd, &client);
  return {0, 0, client.right - client.left, client.bottom - client.top};
}

}  // namespace

// Returns null when a backend already exists or the default class cannot be registered. gBackend
// is set last, so a failed attempt leaves it null and a later call can try again.
std::unique_ptr<Win32Backend> Win32Backend::Open() {
  // One backend per process: the window procedure finds it here.
  if (gBackend != nullptr) return nullptr;
  std::unique_ptr<Win32Backend> backend(new Win32Backend());
  // First: the class icons are taken at this scale.
  const DesktopScale scale = ReadDesktopScale(backend->dpi_.PrimaryMonitorDpi());
  backend->pixelsPerInch_ = scale.PixelsPerInch;
  backend->scaleOverridden_ = scale.Fixed;
  // Registering the plain class now shows a registration failure here rather than at the first
  // window.
  if (backend->ClassFor(0).empty()) return nullptr;
  gBackend = backend.get();
  return backend;
}

// Windows go before their classes, since the system refuses to unregister a class that still has
// windows.
Win32Backend::~Win32Backend() {
  while (!windows_.empty()) DestroyNativeWindow(windows_.begin()->first);
  HINSTANCE instance = GetModuleHandleW(nullptr);
  for (const auto& [style, name] : classes_) UnregisterClassW(name.c_str(), instance);
  if (gBackend == this) gBackend = nullptr;
}

// Registers a class the first time a style is asked for and reuses it afterwards. An empty name
// means that registration failed. The returned reference stays valid when further classes are
// added, because map entries do not move.
const std::wstring& Win32Backend::ClassFor(std::uint32_t classStyle) {
  static const std::wstring kNone;
  // Double clicks are the framework's own.
  classStyle &= ~static_cast<std::uint32_t>(CS_DBLCLKS);
  // The lookup uses the masked style, so styles that differ only in CS_DBLCLKS share a class:
  // 0x00020008 becomes 0x00020000.
  auto found = classes_.find(classStyle);
  if (found != classes_.end()) return found->second;

  wchar_t name[64];
  // The style in eight hex digits keeps the names apart: 0x00020000 gives the prefix followed by
  // 00020000.
  swprintf(name, 64, L"%ls%08X", kClassPrefix, classStyle);
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW description{};
  description.cbSize = sizeof(description);
  description.style = classStyle;
  description.lpfnWndProc = WindowProcedure;
  description.hInstance = instance;
  // Icon sizes are asked for at the backend's own scale, which is why Open sets pixelsPerInch_
  // before the first class is registered.
  auto metric = [this](int index) { return dpi_.SystemMetric(index, pixelsPerInch_); };
  description.hIcon = static_cast<HICON>(
      LoadImageW(instance, L"MAINICON", IMAGE_ICON, metric(SM_CXICON), metric(SM_CYICON), 0));
  description.hIconSm = static_cast<HICON>(
      LoadImageW(instance, L"MAINICON", IMAGE_ICON, metric(SM_CXSMICON), metric(SM_CYSMICON), 0));
  if (description.hIcon == nullptr) description.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  description.hCursor = nullptr;  // set on WM_SETCURSOR
  // Without a background brush the system fills nothing before a paint, which avoids a flash of
  // plain colour under the picture.
  description.hbrBackground = nullptr;
  description.lpszClassName = name;
  if (RegisterClassExW(&description) == 0) return kNone;
  return classes_.emplace(classStyle, name).first->second;
}

// Returns null for an unknown id. Ids start at 1, so the 0 that FromNativeHandle gives for a
// foreign handle finds no record either.
Win32Backend::WindowRecord* Win32Backend::Find(WindowId window) const {
  auto found = windows_.find(window);
  return found != windows_.end() ? found->second.get() : nullptr;
}

void* Win32Backend::NativeHandle(WindowId window) const {
  WindowRecord* record = Find(window);
  return record != nullptr ? record->Handle : nullptr;
}

WindowId Win32Backend::FromNativeHandle(void* handle) const {
  auto found = byHandle_.find(handle);
  return found != byHandle_.end() ? found->second : 0;
}

// --- Windows ---

WindowId Win32Backend::CreateNativeWindow(const WindowParams& params) {
  const std::wstring& className = ClassFor(params.ClassStyle);
  if (className.empty()) return 0;
  auto record = std::make_unique<WindowRecord>();
  record->Id = nextWindow_++;
  record->Params = params;
  record->ToolTip = IsToolTip(params);
  // The parameters give position and size, the record keeps edges: X 10 with Width 200 becomes
  // Left 10 and Right 210.
  record->Bounds = {params.X, params.Y, params.X + params.Width, params.Y + params.Height};
  record->Cursor = LoadCursorW(nullptr, IDC_ARROW);

  // Created hidden; the framework shows it.
  DWORD style = params.Style & ~static_cast<DWORD>(WS_VISIBLE);
  DWORD exStyle = params.ExStyle;
  // An uncaptioned window without a parent is marked for the taskbar; tool tips are kept out of it
  // and above other windows.
  if (record->ToolTip) {
    exStyle |= WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
  } else if (params.Parent == 0 && (style & WS_CAPTION) != WS_CAPTION) {
    exStyle |= WS_EX_APPWINDOW;
  }
  // WS_CAPTION is made of two bits, one of which is WS_BORDER. Comparing with the whole mask keeps
  // a window that has just a border from counting as captioned.
  const bool captioned = (style & WS_CAPTION) == WS_CAPTION;
  const std::wstring text =
      Utf16(captioned || record->ToolTip ? params.Caption : applicationTitle_);
  // For a top-level window this argument names the owner, above which the system keeps the window.
  HWND owner = params.Parent != 0 ? Hwnd(NativeHandle(params.Parent)) : nullptr;

  // The window procedure finds the record from its first message on.
  WindowRecord* raw = record.get();
  windows_.emplace(raw->Id, std::move(record));
  HWND hwnd = CreateWindowExW(exStyle, className.c_str(), text.c_str(), style, params.X, params.Y,
                              params.Width, params.Height, owner, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  if (hwnd == nullptr) {
    // The record was stored before the call, so a failed creation has to take it out again.
    windows_.erase(raw->Id);
    return 0;
  }
  raw->Handle = hwnd;
  // From here on the window procedure recognises the handle and messages reach HandleMessage.
  byHandle_[hwnd] = raw->Id;
  return raw->Id;
}

// Takes the window apart in a fixed order: capture and accessibility clients first, then the
// handle mapping, the system window, the picture and the record. An unknown id is ignored.
void Win32Backend::DestroyNativeWindow(WindowId window) {
  WindowRecord* record = Find(window);
  if (record == nullptr) return;
  // Clears capture_ before the system is told, so no CaptureLost is queued for a window that is
  // going away.
  if (capture_ == window) ReleaseCapture();
  WithdrawAccessibleContent(*record);
  HWND hwnd = record->Handle;
  // Messages sent while the window goes are no longer ours.
  byHandle_.erase(hwnd);
  if (hwnd != nullptr) DestroyWindow(hwnd);
  if (record->PictureDc != nullptr) {
    // The original bitmap goes back in first, because a bitmap cannot be deleted while it is
    // selected into a DC.
    SelectObject(record->PictureDc, record->SavedBitmap);
    DeleteDC(record->PictureDc);
  }
  if (record->Picture != nullptr) DeleteObject(record->Picture);
  windows_.erase(window);
  // Comes last, so that events queued for the window up to this point do not reach the framework
  // under an id that no longer exists.
  queue_.DropWindowEvents(window);
}

// If the system grants exactly these bounds, NoteBounds finds them equal and stays silent. If it
// enforces others, say a minimum width of 120 where 50 was asked, the difference comes back as a
// Resized event.
void Win32Backend::SetWindowBounds(WindowId window, const Rect& bounds) {
  WindowRecord* record = Find(window);
  if (record == nullptr) return;
  // Noted first, so that the move the system reports back is no news.
  record->Bounds = bounds;
  SetWindowPos(record->Handle, nullptr, bounds.Left, bounds.Top, bounds.Width(), bounds.Height(),
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

Rect Win32Backend::GetWindowBounds(WindowId window) {
  WindowRecord* record = Find(window);
  return record != nullptr ? record->Bounds : Rect{};
}

// An ordinary window is shown in the state its record holds, so a state set while it was hidden
// takes effect here. Tool tips are raised and shown without taking the activation from the active
// window.
void Win32Backend::ShowNativeWindow(WindowId window, bool visible) {
  WindowRecord* record = Find(window);
  if (record == nullptr) return;
  record->Visible = visible;
  if (!visible) {
    ShowWindow(record->Handle, SW_HIDE);
    return;
  }
  if (record->ToolTip) {
    SetWindowPos(record->Handle, HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ShowWindow(record->Handle, SW_SHOWNOACTIVATE);
    return;
  }
  switch (record->State) {
    case WindowState::Maximized:
      ShowWindow(record->Handle, SW_SHOWMAXIMIZED);
      break;
    case WindowState::Minimized:
      ShowWindow(record->Handle, SW_SHOWMINIMIZED);
      break;
    case WindowState::Normal:
      ShowWindow(record->Handle, SW_SHOWNORMAL);
      break;
  }
}

// The caption is always recorded, but a window with neither a caption nor the tool-tip role goes
// on showing the application title.
void Win32Backend::SetWindowTitle(WindowId window, const std::string& title) {
  WindowRecord* record = Find(window);
  if (record == nullptr) return;
  record->Params.Caption = title;
  const bool captioned = (record->Params.Style & WS_CAPTION) == WS_CAPTION;
  if (captioned || record->ToolTip) SetWindowTextW(record->Handle, Utf16(title).c_str());
}

void Win32Backend::SetWindowState(WindowId window, WindowState state) {
  WindowRecord* record = Find(window);
  if (record == nullptr || record->ToolTip) return;
  // Noted first: the system's report of the change is then no news.
  record->State = state;
  // A hidden window just remembers the state; calling ShowWindow here would make it appear.
  if (!record->Visible) return;
  switch (state) {
    case WindowState::Maximized:
      ShowWindow(record->Handle, SW_MAXIMIZE);
      break;
    case WindowState::Minimized:
      ShowWindow(record->Handle, SW_MINIMIZE);
      break;
    case WindowState::Normal:
      ShowWindow(record->Handle, SW_RESTORE);
      break;
  }
}

WindowState Win32Backend::GetWindowState(WindowId window) {
  WindowRecord* record = Find(window);
  return record != nullptr ? record->State : WindowState::Normal;
}

void Win32Backend::SetApplicationTitle(const std::string& title) {
  applicationTitle_ = title;
  const std::wstring text = Utf16(title);
  // Reaches the windows that SetWindowTitle leaves alone, so the text of each window has one
  // source.
  for (const auto& [id, record] : windows_) {
    const bool captioned = (record->Params.Style & WS_CAPTION) == WS_CAPTION;
    if (!captioned && !record->ToolTip) SetWindowTextW(record->Handle, text.c_str());
  }
}

// --- Pixels ---

void Win32Backend::Present(WindowId window, const PixelView& pixels, const Rect& dirty) {
  WindowRecord* r = Find(window);
  if (r == nullptr || pixels.Pixels == nullptr || pixels.Width <= 0 || pixels.Height <= 0) return;
  // A picture of another size needs a new bitmap; with the same size the old one is kept and just
  // the dirty part is overwritten.
  if (r->Picture == nullptr || r->PictureWidth != pixels.Width ||
      r->PictureHeight != pixels.Height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = pixels.Width;
    info.bmiHeader.biHeight = -pixels.Height;  // top-down rows, as the framework keeps them
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    if (r->PictureDc == nullptr) r->PictureDc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(r->PictureDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // The previous picture is still whole and selected at this point, so a failure leaves the
    // window with what it showed before.
    if (bitmap == nullptr) return;
    HGDIOBJ previous = SelectObject(r->PictureDc, bitmap);
    // Noted for the first bitmap only: later on, the one coming out of the DC is our own old
    // picture, which is deleted below.
    if (r->SavedBitmap == nullptr) r->SavedBitmap = previous;
    // Possible only now that the new bitmap has taken its place in the DC.
    if (r->Picture != nullptr) DeleteObject(r->Picture);
    r->Picture = bitmap;
    r->PicturePixels = static_cast<std::uint32_t*>(bits);
    r->PictureWidth = pixels.Width;
    r->PictureHeight = pixels.Height;
  }
  // Clips the dirty part to the picture, which keeps the row copies below inside both buffers.
  // With a width of 100, Left -5 and Right 120 become 0 and 100.
  Rect area{std::max(dirty.Left, 0), std::max(dirty.Top, 0), std::min(dirty.Right, pixels.Width),
            std::min(dirty.Bottom, pixels.Height)};
  if (area.Width() <= 0 || area.Height() <= 0) return;
  if (r->Stretched) {
    const Rect client = ClientSize(r->Handle);
    // Stretching ends as soon as the picture's size equals the client area's, even if just a part
    // of it was presented; the whole window is then repainted, since what is on the screen is
    // still the stretched image.
    r->Stretched = client.Width() != pixels.Width || client.Height() != pixels.Height;
    // A whole picture of the window's size ends the stretching; until then
    // the part presented is shown stretched like the rest.
    if (r->Stretched || area != Rect{0, 0, pixels.Width, pixels.Height}) {
      InvalidateRect(r->Handle, nullptr, FALSE);
    }
  }
  // GDI may hold back drawing calls that use this bitmap; they have to finish before its memory is
  // written directly.
  GdiFlush();
  for (int y = area.Top; y < area.Bottom; ++y) {
    // Both strides count pixels, and the source may have longer rows than the picture. In a
    // picture 100 wide, row 2 from Left 10 starts at pixel 210.
    std::memcpy(r->PicturePixels + static_cast<std::size_t>(y) * r->PictureWidth + area.Left,
                pixels.Pixels + static_cast<std::size_t>(y) * pixels.Stride + area.Left,
                static_cast<std::size_t>(area.Width()) * sizeof(std::uint32_t));
  }
  // The picture is up to date either way: a hidden window is painted from it once shown, and a
  // stretched one by the WM_PAINT requested above.
  if (!r->Visible || r->Stretched) return;
  HDC dc = GetDC(r->Handle);
  BitBlt(dc, area.Left, area.Top, area.Width(), area.Height(), r->PictureDc, area.Left, area.Top,
         SRCCOPY);
  ReleaseDC(r->Handle, dc);
}

// Draws from the kept picture without asking the framework, unless there is no picture yet.
// BeginPaint and EndPaint run in each case, since an area left unvalidated would bring WM_PAINT
// back again and again.
void Win32Backend::PaintFromPicture(WindowRecord& r) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(r.Handle, &paint);
  const Rect client = ClientSize(r.Handle);
  if (r.Picture != nullptr && r.Stretched) {
    // HALFTONE averages pixels when the size changes, and the system requires the brush origin to
    // be set again after choosing it.
    SetStretchBltMode(dc, HALFTONE);
    SetBrushOrgEx(dc, 0, 0, nullptr);
    // The whole picture is mapped onto the whole client area, so the scale does not depend on
    // which part needs paint; the paint DC clips the result to that part.
    StretchBlt(dc, 0, 0, client.Width(), client.Height(), r.PictureDc, 0, 0, r.PictureWidth,
               r.PictureHeight, SRCCOPY);
  } else if (r.Picture != nullptr) {
    const RECT& area = paint.rcPaint;
    BitBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, r.PictureDc,
           area.left, area.top, SRCCOPY);
  } else if (!IsRectEmpty(&paint.rcPaint)) {
    // Nothing presented yet: the framework paints it.
    Event expose;
    expose.Type = Event::Kind::Expose;
    expose.Window = r.Id;
    expose.Area = {paint.rcPaint.left, paint.rcPaint.top, paint.rcPaint.right,
                   paint.rcPaint.bottom};
    queue_.Push(expose);
  }
  EndPaint(r.Handle, &paint);
}

// --- Pointer ---

void Win32Backend::SetCursor(WindowId window, CursorShape shape) {
  WindowRecord* record = Find(window);
  if (record == nullptr) return;
  LPCWSTR resource = CursorResource(shape);
  record->Cursor = resource != nullptr ? LoadCursorW(nullptr, resource) : nullptr;
  // Shown at once when the pointer is over the window (or it holds the
  // pointer); otherwise on the next WM_SETCURSOR.
  POINT pointer;
  // While the window holds the capture the system sends no WM_SETCURSOR, so the new shape has to
  // be set here.
  if (capture_ == window ||
      (GetCursorPos(&pointer) != 0 && WindowFromPoint(pointer) == record->Handle)) {
    ::SetCursor(record->Cursor);
  }
}

// Moves the capture without a CaptureLost event between our own windows. When it goes from window
// 1 to window 2, capture_ is already 2 as window 1 receives WM_CAPTURECHANGED, and the comparison
// there fails.
void Win32Backend::SetCapture(WindowId window) {
  WindowRecord* record = Find(window);
  if (record == nullptr) return;
  // Noted first: the window that had the capture hears of its loss at
  // once, and a loss to a window of ours is no loss.
  capture_ = window;
  ::SetCapture(record->Handle);
}

void Win32Backend::ReleaseCapture() {
  capture_ = 0;
  ::ReleaseCapture();
}

BackendCapabilities Win32Backend::Capabilities() {
  BackendCapabilities capabilities;
  capabilities.PlacesWindows = true;
  capabilities.ReportsScaleChanges = true;  // WM_DPICHANGED, per monitor
  capabilities.MovesAndSizesWindows = true;
  capabilities.DropShadows = true;  // CS_DROPSHADOW
  capabilities.WindowStates = true;
  return capabilities;
}

// Runs the system's modal loop and returns when it ends. Messages are dispatched to the window
// procedure during the drag, so events gather in queue_ and are read afterwards.
void Win32Backend::RunMoveSizeLoop(WindowId window, MoveSizeEdge edge) {
  WindowRecord* record = Find(window);
  if (record == nullptr) return;
  // Without a held button the system would start its keyboard move or size
  // loop, which waits for keys.
  const bool held = GetAsyncKeyState(VK_LBUTTON) < 0 || GetAsyncKeyState(VK_RBUTTON) < 0 ||
                    GetAsyncKeyState(VK_MBUTTON) < 0;
  if (!held) return;
  // The system's loop takes the mouse for itself. Giving up our capture first means no CaptureLost
  // is queued for it.
  ReleaseCapture();
  const WPARAM command = edge == MoveSizeEdge::Move
                             ? static_cast<WPARAM>(SC_MOVE | HTCAPTION)
                             : static_cast<WPARAM>(SC_SIZE | static_cast<unsigned>(edge));
  // Goes through the window procedure to the default handling, which runs the loop inside this
  // call.
  SendMessageW(record->Handle, WM_SYSCOMMAND, command, 0);
}

// --- Assistive technology ---

void Win32Backend::SetAccessibleContent(WindowId window, IAccessibleContent* content) {
  WindowRecord* record = Find(window);
  if (record == nullptr) return;
  if (content == nullptr) {
    WithdrawAccessibleContent(*record);
    return;
  }
  // The record keeps a plain pointer, so the caller must pass null here or destroy the window
  // before the content goes away.
  record->AccessibleContent = content;
  // Clients that already hold the object go on with it and see the new content.
  if (record->Accessible != nullptr) record->Accessible->SetContent(content);
}

void Win32Backend::WithdrawAccessibleContent(WindowRecord& r) {
  r.AccessibleContent = nullptr;
  if (r.Accessible == nullptr) return;
  // Clients may still hold references after our Release, so the object is cut off from the content
  // first.
  r.Accessible->Disconnect();
  r.Accessible->Release();
  r.Accessible = nullptr;
}

void Win32Backend::AccessibleFocusChanged(WindowId window, int item) {
  WindowRecord* record = Find(window);
  if (record == nullptr) return;
  // Child ids count from 1, as 0 means the object itself: item 0 is told as 1, item 2 as 3, and a
  // negative item as the window's client area.
  NotifyWinEvent(EVENT_OBJECT_FOCUS, record->Handle, OBJID_CLIENT,
                 item >= 0 ? item + 1 : CHILDID_SELF);
}

std::intptr_t Win32Backend::AnswerAccessibility(WindowRecord& r, std::uintptr_t wParam,
                                                std::intptr_t lParam) {
  // The object id travels in the low 32 bits, sign and all.
  const auto object = static_cast<LONG>(static_cast<DWORD>(lParam));
  // OBJID_CLIENT is -4. On 64-bit systems it may arrive as 0xFFFFFFFC or extended to 64 bits; the
  // casts above turn both into -4. The 0 returned here sends the message on to the default
  // handling.
  if (object != OBJID_CLIENT || r.AccessibleContent == nullptr) return 0;
  if (r.Accessible == nullptr) r.Accessible = new Win32Accessible(r.Handle, r.AccessibleContent);
  return r.Accessible->Answer(wParam);
}

// --- Screen and settings ---

Rect Win32Backend::PrimaryScreenBounds() {
  return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

Rect Win32Backend::MonitorBounds(WindowId window) {
  WindowRecord* record = Find(window);
  // An unknown window falls back to the monitor at the origin, which is the primary one.
  HMONITOR monitor = record != nullptr ? MonitorFromWindow(record->Handle, MONITOR_DEFAULTTONEAREST)
                                       : MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (monitor == nullptr || GetMonitorInfoW(monitor, &info) == 0) return PrimaryScreenBounds();
  return {info.rcMonitor.left, info.rcMonitor.top, info.rcMonitor.right, info.rcMonitor.bottom};
}

std::uint32_t Win32Backend::DoubleClickTimeMs() {
  return GetDoubleClickTime();
}

int Win32Backend::DoubleClickDistance() {
  // The system's value is the full width of a rectangle centred on the first click, so the reach
  // to one side is half of it: 4 gives 2.
  return std::max(0, dpi_.SystemMetric(SM_CXDOUBLECLK, pixelsPerInch_) / 2);
}

WindowState Win32Backend::StartupShowState() {
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  GetStartupInfoW(&startup);
  // wShowWindow has a meaning only when this flag is set.
  if ((startup.dwFlags & STARTF_USESHOWWINDOW) == 0) return WindowState::Normal;
  switch (startup.wShowWindow) {
    case SW_SHOWMAXIMIZED:
      return WindowState::Maximized;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
      return WindowState::Minimized;
    default:
      return WindowState::Normal;
  }
}

std::uint32_t Win32Backend::GetSysColor(int index) {
  return ::GetSysColor(index);
}

// --- Messages ---

void Win32Backend::QueueMouse(WindowRecord& r, Event::Kind kind, MouseButton button,
                              std::uintptr_t wParam, std::intptr_t lParam) {
  Event event;
  event.Type = kind;
  event.Window = r.Id;
  // The coordinates are read as signed, because a captured pointer can be left of or above the
  // client area: a low word of 0xFFFB is -5.
  event.X = GET_X_LPARAM(lParam);
  event.Y = GET_Y_LPARAM(lParam);
  event.Button = button;
  event.Shift = ShiftFrom(wParam);
  // Milliseconds in 32 bits, which wrap around after about 49.7 days; Clock is 64 bits wide and
  // does not.
  event.TimeMs = static_cast<std::uint32_t>(GetMessageTime());
  queue_.Push(event);
}

// Joins a key press and its character in one event. This relies on Pump calling TranslateMessage
// before DispatchMessageW, so that the WM_CHAR is already waiting when the key message is handled.
void Win32Backend::QueueKey(WindowRecord& r, unsigned message, std::uintptr_t wParam,
                            std::intptr_t lParam) {
  bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
  // TranslateMessage posted the key's character before the key came here.
  char32_t ch = 0;
  MSG typed;
  // The character is looked at but left in the queue, and HandleMessage swallows it later. Control
  // characters, 0x7F and halves of surrogate pairs are not taken as characters.
  if (down && PeekMessageW(&typed, r.Handle, WM_CHAR, WM_CHAR, PM_NOREMOVE) != 0 &&
      typed.wParam >= 0x20 && typed.wParam != 0x7F &&
      (typed.wParam < 0xD800 || typed.wParam > 0xDFFF)) {
    ch = static_cast<char32_t>(typed.wParam);
  }
  // Ctrl+A brings character 1, which was refused above, so ch is still 0; key 0x41 then gives 'a',
  // 0x61. The result is lower case even with Shift held, and the modifiers travel in event.Shift.
  if (down && ch == 0 && wParam >= 'A' && wParam <= 'Z') {
    // With Ctrl or Alt held, a letter types no character of its own.
    ch = static_cast<char32_t>(wParam - 'A' + 'a');
  }
  Event event;
  event.Type = down ? Event::Kind::KeyDown : Event::Kind::KeyUp;
  event.Window = r.Id;
  event.KeyCode = KeyOfVirtualKey(static_cast<unsigned>(wParam), ch);
  event.Char = ch;
  event.Shift = KeyboardShift();
  // Bit 30: the key was down before this message.
  event.Repeat = down && (lParam & (1L << 30)) != 0;
  event.TimeMs = static_cast<std::uint32_t>(GetMessageTime());
  queue_.Push(event);
}

// Clears capture_ before the default handling of WM_CANCELMODE releases the capture, so the
// WM_CAPTURECHANGED that follows does not queue a second event.
void Win32Backend::LoseCapture(WindowRecord& r) {
  if (capture_ == r.Id) capture_ = 0;
  Event event;
  event.Type = Event::Kind::CaptureLost;
  event.Window = r.Id;
  queue_.Push(event);
}

void Win32Backend::NoteBounds(WindowRecord& r) {
  // The system parks a minimised window far off the screen. Skipping it keeps the last real bounds
  // in the record.
  if (IsIconic(r.Handle)) return;
  RECT native;
  if (GetWindowRect(r.Handle, &native) == 0) return;
  Rect now{native.left, native.top, native.right, native.bottom};
  if (now == r.Bounds || now.Width() <= 0 || now.Height() <= 0) return;
  r.Bounds = now;
  Event event;
  event.Type = Event::Kind::Resized;
  event.Window = r.Id;
  event.Area = now;
  queue_.Push(event);
}

// Queues DpiChanged before the window moves, so that a Resized event caused by the move, should
// the system settle on other bounds, comes after it.
void Win32Backend::TakeNewScale(WindowRecord& r, int dpi, const Rect& suggested) {
  Event event;
  event.Type = Event::Kind::DpiChanged;
  event.Window = r.Id;
  event.X = dpi;
  event.Area = suggested;
  queue_.Push(event);
  if (suggested.Width() <= 0 || suggested.Height() <= 0) return;
  // Noted first, so that the move is no news for the framework: the
  // DpiChanged event carries it.
  r.Bounds = suggested;
  // Without a picture there is nothing to stretch, and WM_PAINT asks the framework with an Expose
  // event instead.
  r.Stretched = r.Picture != nullptr;
  SetWindowPos(r.Handle, nullptr, suggested.Left, suggested.Top, suggested.Width(),
               suggested.Height(), SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
  InvalidateRect(r.Handle, nullptr, FALSE);
}

std::intptr_t Win32Backend::HandleMessage(void* handle, unsigned message, std::uintptr_t wParam,
                                          std::intptr_t lParam) {
  HWND hwnd = Hwnd(handle);
  WindowRecord* r = Find(FromNativeHandle(handle));
  if (r == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  // A case that returns has consumed the message; one that breaks also lets DefWindowProcW act on
  // it at the end.
  switch (message) {
    case WM_MOUSEMOVE:
      if (!r->TrackingLeave) {
        TRACKMOUSEEVENT track{};
        track.cbSize = sizeof(track);
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = hwnd;
        // If the request fails the flag stays false and the next move tries again.
        r->TrackingLeave = TrackMouseEvent(&track) != 0;
      }
      QueueMouse(*r, Event::Kind::MouseMove, MouseButton::Left, wParam, lParam);
      return 0;
    case WM_MOUSELEAVE: {
      r->TrackingLeave = false;
      Event event;
      event.Type = Event::Kind::MouseLeave;
      event.Window = r->Id;
      queue_.Push(event);
      return 0;
    }
    // A double click arrives only if some other code set CS_DBLCLKS; it is a
    // plain press for the framework.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      QueueMouse(*r, Event::Kind::ButtonDown, MouseButton::Left, wParam, lParam);
      return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      QueueMouse(*r, Event::Kind::ButtonDown, MouseButton::Right, wParam, lParam);
      return 0;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
      QueueMouse(*r, Event::Kind::ButtonDown, MouseButton::Middle, wParam, lParam);
      return 0;
    case WM_LBUTTONUP:
      QueueMouse(*r, Event::Kind::ButtonUp, MouseButton::Left, wParam, lParam);
      return 0;
    case WM_RBUTTONUP:
      QueueMouse(*r, Event::Kind::ButtonUp, MouseButton::Right, wParam, lParam);
      return 0;
    case WM_MBUTTONUP:
      QueueMouse(*r, Event::Kind::ButtonUp, MouseButton::Middle, wParam, lParam);
      return 0;
    case WM_CAPTURECHANGED:
      // Our own releases forget the capture before they make the call.
      if (capture_ == r->Id && reinterpret_cast<HWND>(lParam) != hwnd) LoseCapture(*r);
      return 0;
    case WM_CANCELMODE:
      // A dialog or the system ends what the mouse was doing here; the
      // default handling then releases the capture.
      LoseCapture(*r);
      break;
    case WM_SETCURSOR:
      // Outside the client area the default handling chooses the pointer, such as the arrows on a
      // sizing frame.
      if (LOWORD(lParam) == HTCLIENT) {
        ::SetCursor(r->Cursor);
        return TRUE;
      }
      break;
    case WM_MOUSEACTIVATE:
      // The click is still delivered, but the active window stays active.
      if (r->ToolTip) return MA_NOACTIVATE;
      break;
    case WM_ERASEBKGND:
      return 1;  // the picture covers everything
    case WM_PAINT:
      PaintFromPicture(*r);
      return 0;
    case WM_WINDOWPOSCHANGED:
      NoteBounds(*r);
      // The default handling of this message is what sends WM_SIZE, so returning here would
      // silence the state changes below.
      break;
    case WM_DPICHANGED: {
      // The bounds the system suggests keep the window where the pointer
      // holds it while it is dragged across.
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      // A scale the user fixed holds on every monitor.
      if (scaleOverridden_) return 0;
      if (suggested == nullptr) break;
      TakeNewScale(*r, LOWORD(wParam),
                   {suggested->left, suggested->top, suggested->right, suggested->bottom});
      return 0;
    }
    case WM_SIZE: {
      // For a hidden window the record holds the requested state, which a WM_SIZE must not
      // overwrite.
      if (r->ToolTip || !r->Visible) break;
      const WindowState state = wParam == SIZE_MINIMIZED   ? WindowState::Minimized
                                : wParam == SIZE_MAXIMIZED ? WindowState::Maximized
                                                           : WindowState::Normal;
      // Values above SIZE_MAXIMIZED tell of other windows being maximised or restored. An equal
      // state is the echo of our own ShowWindow call.
      if (wParam > SIZE_MAXIMIZED || state == r->State) break;
      r->State = state;
      Event event;
      event.Type = Event::Kind::StateChanged;
      event.Window = r->Id;
      event.State = state;
      queue_.Push(event);
      break;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      QueueKey(*r, message, wParam, lParam);
      // Alt and F10 keys open the system's own modes (Alt+F4 closes).
      if (message == WM_SYSKEYDOWN || message == WM_SYSKEYUP) break;
      return 0;
    }
    case WM_CHAR:
    case WM_SYSCHAR:
    case WM_DEADCHAR:
    case WM_SYSDEADCHAR:
      // The key's event carried the character already.
      if (message == WM_SYSCHAR || message == WM_SYSDEADCHAR) break;
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      Event event;
      event.Type = message == WM_SETFOCUS ? Event::Kind::FocusIn : Event::Kind::FocusOut;
      event.Window = r->Id;
      queue_.Push(event);
      return 0;
    }
    case WM_CLOSE: {
      Event event;
      event.Type = Event::Kind::CloseRequest;
      event.Window = r->Id;
      queue_.Push(event);
      return 0;  // the framework decides whether the window goes
    }
    case WM_GETOBJECT:
      if (const std::intptr_t answer = AnswerAccessibility(*r, wParam, lParam); answer != 0) {
        return answer;
      }
      break;
    case kAccessibleActionMessage: {
      // Anyone may post it: only an item the content still has acts.
      if (r->AccessibleContent == nullptr ||
          wParam >= static_cast<std::uintptr_t>(std::max(0, r->AccessibleContent->ItemCount()))) {
        return 0;
      }
      Event event;
      event.Type = Event::Kind::AccessibleAction;
      event.Window = r->Id;
      event.X = static_cast<int>(wParam);
      queue_.Push(event);
      return 0;
    }
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      // wParam is zero when the session goes on after all, for example because another program
      // refused to end.
      if (wParam != 0) queue_.PostQuit();
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Empties the thread's message queue without waiting. Messages become events inside
// DispatchMessageW, by way of the window procedure.
void Win32Backend::Pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
    if (message.message == WM_QUIT) {
      // WM_QUIT has no window to go to, so it is turned into a queue entry, and the messages
      // behind it are still handled.
      queue_.PostQuit();
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// --- Time and the queue ---

std::uint64_t Win32Backend::Clock() const {
  return GetTickCount64();
}

TimerId Win32Backend::StartTimer(std::uint32_t intervalMs) {
  // Timers start and fall due by the same clock, which PeekEvent and WaitEvent pass in as well.
  return queue_.StartTimer(intervalMs, Clock());
}

void Win32Backend::StopTimer(TimerId timer) {
  queue_.StopTimer(timer);
}

void Win32Backend::PostQuit() {
  queue_.PostQuit();
}

// Does not wait. Messages are pumped and due timers queued before the pop, so whatever has arrived
// by now can be returned at once.
bool Win32Backend::PeekEvent(Event& event) {
  Pump();
  queue_.QueueDueTimers(Clock());
  return queue_.Pop(event);
}

// Sleeps until a message arrives or the next timer is due, then looks again. A message that yields
// no event just leads to another round, so the function returns only with an event.
bool Win32Backend::WaitEvent(Event& event) {
  for (;;) {
    if (PeekEvent(event)) return true;
    const std::optional<std::uint64_t> wait = queue_.TimeToNextTimer(Clock());
    // The cap keeps a very long wait from reading as INFINITE or being cut to 32 bits, where
    // 0x100000000 would become 0. Waking early does no harm, as the loop works the time out anew.
    const DWORD timeout =
        wait ? static_cast<DWORD>(std::min<std::uint64_t>(*wait, INFINITE - 1)) : INFINITE;
    // MWMO_INPUTAVAILABLE makes the wait end also for input that was seen earlier but is still in
    // the queue; without it such input could lie there until something new arrived.
    MsgWaitForMultipleObjectsEx(0, nullptr, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
}

}  // namespace platform
