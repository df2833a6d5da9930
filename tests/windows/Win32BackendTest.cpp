// The Win32 window backend against the real window manager (Wine's on a
// private Xvfb in the test run): what reaches the system when a window is
// made, and which portable events the system's messages become.

#include "platform/win32/Win32Backend.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using platform::Event;
using platform::Win32Backend;
using platform::WindowId;
using platform::WindowParams;

// The window most tests start from. Its rectangle runs from (100, 120) to (328, 189), as right and
// bottom are left + 228 and top + 69, and tests compare against these numbers as literals. The
// pixel buffers of the drawing tests are also sized 228 by 69, so a change here has to be carried
// through to them.
WindowParams MainWindowParams() {
  WindowParams params;
  params.Caption = "Quellon";
  params.Style = platform::kStylePopup | platform::kStyleClipChildren;
  // Both class styles are requested, but the first test expects just the drop shadow to reach the
  // system class.
  params.ClassStyle = platform::kClassStyleDropShadow | platform::kClassStyleDoubleClicks;
  params.X = 100;
  params.Y = 120;
  params.Width = 228;
  params.Height = 69;
  return params;
}

class Win32BackendTest : public ::testing::Test {
 protected:
  // A fatal assertion in SetUp keeps the test body from running, so the bodies use backend_
  // without checking it for null.
  void SetUp() override {
    backend_ = Win32Backend::Open();
    ASSERT_NE(backend_, nullptr);
  }

  // Turns the backend's window id into the system's handle, for asking Windows directly instead of
  // trusting the backend's own answer. After DestroyNativeWindow the result is null.
  HWND Handle(WindowId window) const { return static_cast<HWND>(backend_->NativeHandle(window)); }

  // The events waiting now, after the system has delivered what it holds.
  std::vector<Event> TakeEvents() {
    std::vector<Event> events;
    // One Event is refilled by each PeekEvent and copied into the list until the queue is empty.
    // The call therefore also discards: tests call it and ignore the result to drop what creating
    // or showing a window queued, so that later counts cover just the step under test.
    Event event;
    while (backend_->PeekEvent(event)) events.push_back(event);
    return events;
  }

  // Owned by the fixture, so each test gets a fresh backend and the previous one is gone before
  // the next Open, which would otherwise return null.
  std::unique_ptr<Win32Backend> backend_;
};

TEST_F(Win32BackendTest, TheFormIsABorderlessPopupWithTheClassStyleItAskedFor) {
  // The title is set before the window is made and differs from the Caption "Quellon", so the text
  // check below can tell which of the two the window took.
  backend_->SetApplicationTitle("Quellon 2007");
  const WindowId window = backend_->CreateNativeWindow(MainWindowParams());
  ASSERT_NE(window, 0u);
  HWND hwnd = Handle(window);
  ASSERT_NE(hwnd, nullptr);

  const auto classStyle = static_cast<DWORD>(GetClassLongPtrW(hwnd, GCL_STYLE));
  EXPECT_NE(classStyle & CS_DROPSHADOW, 0u);
  // Double clicks are the framework's: the system sends plain presses.
  EXPECT_EQ(classStyle & CS_DBLCLKS, 0u);

  const auto style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
  EXPECT_NE(style & WS_POPUP, 0u);
  // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME together. Comparing the masked value with
  // zero proves that neither is set.
  EXPECT_EQ(style & WS_CAPTION, 0u);
  EXPECT_EQ(style & WS_THICKFRAME, 0u);
  EXPECT_EQ(style & WS_VISIBLE, 0u) << "a new window is hidden";
  const auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
  EXPECT_NE(exStyle & WS_EX_APPWINDOW, 0u) << "the taskbar shows the form";

  // Zeroed, so a failed GetWindowTextW leaves an empty string and the comparison fails cleanly.
  wchar_t text[64] = {};
  GetWindowTextW(hwnd, text, 64);
  EXPECT_EQ(std::wstring(text), L"Quellon 2007") << "the taskbar shows the application's title";
  EXPECT_NE(GetClassLongPtrW(hwnd, GCLP_HICON), 0) << "the program's icon";

  // GetWindowRect answers in screen coordinates with right and bottom just outside the window, the
  // same convention as platform::Rect, so the size is a plain difference.
  RECT bounds;
  ASSERT_TRUE(GetWindowRect(hwnd, &bounds));
  EXPECT_EQ(bounds.left, 100);
  EXPECT_EQ(bounds.top, 120);
  EXPECT_EQ(bounds.right - bounds.left, 228);
  EXPECT_EQ(bounds.bottom - bounds.top, 69);
  EXPECT_EQ(backend_->GetWindowBounds(window), (platform::Rect{100, 120, 328, 189}));

  // The size stays 228 by 69 (626 - 398 and 418 - 349); just the position changes.
  backend_->SetWindowBounds(window, {398, 349, 626, 418});
  ASSERT_TRUE(GetWindowRect(hwnd, &bounds));
  EXPECT_EQ(bounds.left, 398);
  EXPECT_EQ(bounds.top, 349);
  // Our own move is no news for the framework.
  for (const Event& event : TakeEvents()) EXPECT_NE(event.Type, Event::Kind::Resized);
}

TEST_F(Win32BackendTest, AToolTipIsTopmostAndNeverActivated) {
  const WindowId form = backend_->CreateNativeWindow(MainWindowParams());
  backend_->ShowNativeWindow(form, true);
  // Gives the form the activation first, so that there is something the tooltip could take away.
  SetForegroundWindow(Handle(form));

  WindowParams params;
  params.Style = platform::kStylePopup;
  // No flag here asks for a window without activation. The WS_EX_NOACTIVATE checked below is the
  // backend's own addition for such a window.
  params.ExStyle = platform::kExStyleToolWindow | platform::kExStyleTopmost;
  params.X = 10;
  params.Y = 10;
  params.Width = 60;
  params.Height = 18;
  params.Parent = form;
  const WindowId tip = backend_->CreateNativeWindow(params);
  HWND hwnd = Handle(tip);
  const auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
  EXPECT_NE(exStyle & WS_EX_TOOLWINDOW, 0u);
  EXPECT_NE(exStyle & WS_EX_TOPMOST, 0u);
  EXPECT_NE(exStyle & WS_EX_NOACTIVATE, 0u);
  EXPECT_EQ(exStyle & WS_EX_APPWINDOW, 0u);

  // The active window is remembered and compared, not assumed to be the form, so the check still
  // holds if the system refused the foreground request above.
  const HWND active = GetActiveWindow();
  backend_->ShowNativeWindow(tip, true);
  EXPECT_TRUE(IsWindowVisible(hwnd));
  EXPECT_EQ(GetActiveWindow(), active);
  // Windows asks this before a click activates a window. MA_NOACTIVATE leaves the activation where
  // it is but still lets the click through to the tooltip.
  EXPECT_EQ(SendMessageW(hwnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(hwnd),
                         MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)),
            MA_NOACTIVATE);
}

TEST_F(Win32BackendTest, PresentedPixelsReachTheWindowAndComeBackOnRepaint) {
  const WindowId window = backend_->CreateNativeWindow(MainWindowParams());
  backend_->ShowNativeWindow(window, true);
  HWND hwnd = Handle(window);
  // Drops the events of showing the window, so an Expose found at the end can come only from the
  // later steps.
  TakeEvents();

  std::vector<std::uint32_t> pixels(228 * 69, 0x00102030);
  // Pixels are 0x00RRGGBB, stored row by row, so (x, y) sits at y * 228 + x; here that is index
  // 1147.
  pixels[5 * 228 + 7] = 0x00FF0000;  // red at (7, 5)
  backend_->Present(window, {pixels.data(), 228, 69, 228}, {0, 0, 228, 69});

  // Read back through the system: GetPixel answers 0x00BBGGRR.
  auto pixelAt = [&](int x, int y) {
    // The device context covers the client area, whose origin is the window's corner because the
    // popup has no border. Each GetDC needs its ReleaseDC.
    HDC dc = GetDC(hwnd);
    COLORREF color = GetPixel(dc, x, y);
    ReleaseDC(hwnd, dc);
    return color;
  };
  EXPECT_EQ(pixelAt(7, 5), RGB(0xFF, 0, 0));
  EXPECT_EQ(pixelAt(100, 40), RGB(0x10, 0x20, 0x30));

  // Only the dirty part is copied from the next picture.
  pixels.assign(pixels.size(), 0x0000FF00);
  // The whole buffer is green now, but the dirty rectangle ends at 10 in both directions. (7, 5)
  // lies inside and turns green; (100, 40) lies outside and would turn green as well if the
  // backend copied everything.
  backend_->Present(window, {pixels.data(), 228, 69, 228}, {0, 0, 10, 10});
  EXPECT_EQ(pixelAt(7, 5), RGB(0, 0xFF, 0));
  EXPECT_EQ(pixelAt(100, 40), RGB(0x10, 0x20, 0x30));

  // A repaint the system asks for is served from the last picture; the
  // framework is not asked to paint again.
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  // RDW_UPDATENOW has the paint done before RedrawWindow returns, so the pixels can be read at
  // once. The green corner on the old background shows that the kept picture is merged from both
  // Present calls, not just the last buffer passed in.
  EXPECT_EQ(pixelAt(7, 5), RGB(0, 0xFF, 0));
  EXPECT_EQ(pixelAt(100, 40), RGB(0x10, 0x20, 0x30));
  for (const Event& event : TakeEvents()) EXPECT_NE(event.Type, Event::Kind::Expose);
}

TEST_F(Win32BackendTest, MouseMessagesBecomePortableEvents) {
  const WindowId window = backend_->CreateNativeWindow(MainWindowParams());
  backend_->ShowNativeWindow(window, true);
  HWND hwnd = Handle(window);
  TakeEvents();

  // One system message and the event it must become. Keys is the message's WPARAM, the buttons and
  // modifier keys down at that moment, and Shift is the portable form of the same state.
  struct Case {
    UINT Message;
    WPARAM Keys;
    Event::Kind Kind;
    platform::MouseButton Button;
    std::uint16_t Shift;
  };
  using platform::MouseButton;
  // On a press the button's own bit is set, on a release it is already gone: MK_RBUTTON | MK_SHIFT
  // becomes kRightHeld | kShift, while the release with MK_CONTROL carries kCtrl alone.
  const Case cases[] = {
      {WM_LBUTTONDOWN, MK_LBUTTON, Event::Kind::ButtonDown, MouseButton::Left, platform::kLeftHeld},
      // A double click is a plain press: the framework counts clicks itself.
      {WM_LBUTTONDBLCLK, MK_LBUTTON, Event::Kind::ButtonDown, MouseButton::Left,
       platform::kLeftHeld},
      {WM_LBUTTONUP, 0, Event::Kind::ButtonUp, MouseButton::Left, 0},
      {WM_RBUTTONDOWN, MK_RBUTTON | MK_SHIFT, Event::Kind::ButtonDown, MouseButton::Right,
       platform::kRightHeld | platform::kShift},
      {WM_RBUTTONUP, MK_CONTROL, Event::Kind::ButtonUp, MouseButton::Right, platform::kCtrl},
      {WM_MBUTTONDOWN, MK_MBUTTON, Event::Kind::ButtonDown, MouseButton::Middle,
       platform::kMiddleHeld},
      {WM_MBUTTONUP, 0, Event::Kind::ButtonUp, MouseButton::Middle, 0},
  };
  for (const Case& c : cases) {
    // A send to a window of the same thread runs its window procedure before returning, so the
    // event is waiting when TakeEvents looks. MAKELPARAM puts x in the low word and y in the high
    // word.
    SendMessageW(hwnd, c.Message, c.Keys, MAKELPARAM(17, 42));
    const std::vector<Event> events = TakeEvents();
    // Exactly one event per message, so a second one caused by the same press or release fails
    // here. Being fatal, the check also protects the indexing below.
    ASSERT_EQ(events.size(), 1u) << "message " << c.Message;
    EXPECT_EQ(events[0].Type, c.Kind) << "message " << c.Message;
    EXPECT_EQ(events[0].Window, window);
    EXPECT_EQ(events[0].Button, c.Button) << "message " << c.Message;
    EXPECT_EQ(events[0].X, 17);
    EXPECT_EQ(events[0].Y, 42);
    EXPECT_EQ(events[0].Shift, c.Shift) << "message " << c.Message;
  }

  // Positions left of and above the window arrive negative (under capture).
  SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(-3, -4));
  // The coordinates travel as 16-bit words, so -3 is sent as 0xFFFD. They have to be read back as
  // signed values; taken as unsigned, x would come out as 65533.
  std::vector<Event> events = TakeEvents();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[0].Type, Event::Kind::MouseMove);
  EXPECT_EQ(events[0].X, -3);
  EXPECT_EQ(events[0].Y, -4);

  SendMessageW(hwnd, WM_MOUSELEAVE, 0, 0);
  events = TakeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Type, Event::Kind::MouseLeave);
}

TEST_F(Win32BackendTest, CloseAsksTheFrameworkAndTheWindowStays) {
  const WindowId window = backend_->CreateNativeWindow(MainWindowParams());
  HWND hwnd = Handle(window);
  // Left to the default window procedure, WM_CLOSE would destroy the window. The backend has to
  // turn it into a request and stop there.
  SendMessageW(hwnd, WM_CLOSE, 0, 0);
  const std::vector<Event> events = TakeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Type, Event::Kind::CloseRequest);
  EXPECT_EQ(events[0].Window, window);
  EXPECT_TRUE(IsWindow(hwnd));

  // Destroying is a separate, explicit call. Afterwards the id leads to a null handle, not to a
  // stale one.
  backend_->DestroyNativeWindow(window);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(backend_->NativeHandle(window), nullptr);
}

TEST_F(Win32BackendTest, AnEndingSessionEndsTheEventLoop) {
  const WindowId window = backend_->CreateNativeWindow(MainWindowParams());
  HWND hwnd = Handle(window);
  // TRUE tells the system that this program does not object to the session ending. It is just a
  // question at this point, so no Quit may be queued yet.
  EXPECT_EQ(SendMessageW(hwnd, WM_QUERYENDSESSION, 0, 0), TRUE);
  // A session that goes on after all changes nothing.
  SendMessageW(hwnd, WM_ENDSESSION, FALSE, 0);
  EXPECT_TRUE(TakeEvents().empty());
  // The WPARAM of WM_ENDSESSION says whether the session really ends: FALSE above queued nothing,
  // TRUE queues one Quit.
  SendMessageW(hwnd, WM_ENDSESSION, TRUE, 0);
  const std::vector<Event> events = TakeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Type, Event::Kind::Quit);
}

TEST_F(Win32BackendTest, TimersAndQuitArriveThroughTheWait) {
  // No window exists in this test, so timers and quits have to arrive without one.
  const platform::TimerId timer = backend_->StartTimer(30);
  Event event;
  ASSERT_TRUE(backend_->WaitEvent(event));
  EXPECT_EQ(event.Type, Event::Kind::Timer);
  EXPECT_EQ(event.Timer, timer);
  // Stopped before the quits are posted, since another tick could otherwise be the next event in
  // place of Quit.
  backend_->StopTimer(timer);

  // A quit the system posts (PostQuitMessage) and one the framework posts.
  PostQuitMessage(0);
  // WaitEvent hands out a quit as an ordinary event and still returns true, and the backend goes
  // on working: the second quit below arrives in the same way.
  ASSERT_TRUE(backend_->WaitEvent(event));
  EXPECT_EQ(event.Type, Event::Kind::Quit);
  backend_->PostQuit();
  ASSERT_TRUE(backend_->WaitEvent(event));
  EXPECT_EQ(event.Type, Event::Kind::Quit);
}

TEST_F(Win32BackendTest, WindowStatesGoThroughTheSystem) {
  const WindowId window = backend_->CreateNativeWindow(MainWindowParams());
  HWND hwnd = Handle(window);
  backend_->ShowNativeWindow(window, true);
  backend_->SetWindowState(window, platform::WindowState::Maximized);
  EXPECT_TRUE(IsZoomed(hwnd));
  // The system's view and the backend's are checked side by side, so a state the backend merely
  // remembered without applying it would fail.
  EXPECT_EQ(backend_->GetWindowState(window), platform::WindowState::Maximized);
  backend_->SetWindowState(window, platform::WindowState::Normal);
  EXPECT_FALSE(IsZoomed(hwnd));
  EXPECT_FALSE(IsIconic(hwnd));
  // Our own changes are no news for the framework.
  for (const Event& event : TakeEvents()) EXPECT_NE(event.Type, Event::Kind::StateChanged);

  // The system's are.
  ShowWindow(hwnd, SW_MINIMIZE);
  // Minimizing may bring other events too. The loop checks the state in each StateChanged it
  // meets, and the flag makes the test fail if none came.
  bool reported = false;
  for (const Event& event : TakeEvents()) {
    if (event.Type == Event::Kind::StateChanged) {
      EXPECT_EQ(event.State, platform::WindowState::Minimized);
      reported = true;
    }
  }
  EXPECT_TRUE(reported);
}

TEST_F(Win32BackendTest, CaptureFollowsTheSystem) {
  const WindowId window = backend_->CreateNativeWindow(MainWindowParams());
  backend_->ShowNativeWindow(window, true);
  backend_->SetCapture(window);
  // The unqualified call is the system's GetCapture, which answers with a handle; the backend's
  // answers with a window id, where 0 means no window.
  EXPECT_EQ(GetCapture(), Handle(window));
  EXPECT_EQ(backend_->GetCapture(), window);
  backend_->ReleaseCapture();
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(backend_->GetCapture(), 0u);

  // Capture taken away by the system is noticed.
  backend_->SetCapture(window);
  ::ReleaseCapture();
  TakeEvents();
  EXPECT_EQ(backend_->GetCapture(), 0u);
}

// The ways the system ends a held press without a release: each is told
// once as CaptureLost; the backend's own release and a move of the capture
// between its windows are not.
TEST_F(Win32BackendTest, ACaptureTheSystemTakesAwayIsTold) {
  const WindowId window = backend_->CreateNativeWindow(MainWindowParams());
  const WindowId second = backend_->CreateNativeWindow(MainWindowParams());
  backend_->ShowNativeWindow(window, true);
  // A window made without the backend, on the same thread, so that capture can move to a handle
  // the backend does not know.
  HWND stranger = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(stranger, nullptr);
  // Counts the losses told to one window. It empties the whole queue on the way, so a second call
  // in the same round would find nothing.
  auto lossesOf = [&](WindowId id) {
    int losses = 0;
    for (const Event& event : TakeEvents()) {
      if (event.Type == Event::Kind::CaptureLost && event.Window == id) ++losses;
    }
    return losses;
  };
  // TakeAway ends or moves the capture held by the first window, and Losses is how many
  // CaptureLost events that window must then receive.
  struct Case {
    const char* Name;
    std::function<void()> TakeAway;
    int Losses;
  } cases[] = {
      {"another window captures", [&] { ::SetCapture(stranger); }, 1},
      {"WM_CANCELMODE", [&] { SendMessageW(Handle(window), WM_CANCELMODE, 0, 0); }, 1},
      {"our own release", [&] { backend_->ReleaseCapture(); }, 0},
      {"our other window captures", [&] { backend_->SetCapture(second); }, 0},
  };
  for (const Case& c : cases) {
    backend_->SetCapture(window);
    // Taking the capture may queue events of its own; they are dropped so that the count covers
    // TakeAway alone.
    TakeEvents();
    c.TakeAway();
    EXPECT_EQ(lossesOf(window), c.Losses) << c.Name;
    // Holds in each case, told or not: afterwards the backend names the second window or none, but
    // not the first.
    EXPECT_NE(backend_->GetCapture(), window) << c.Name;
    ::ReleaseCapture();
    // Some cases leave the capture with the stranger or the second window. Releasing it on both
    // sides and emptying the queue lets the next case start from nothing.
    backend_->ReleaseCapture();
    TakeEvents();
  }
  // The backend knows nothing of this window, so the test has to destroy it.
  DestroyWindow(stranger);
}

TEST_F(Win32BackendTest, AMoveLoopWithoutAHeldButtonReturnsAtOnce) {
  const WindowId window = backend_->CreateNativeWindow(MainWindowParams());
  backend_->ShowNativeWindow(window, true);
  // The system's keyboard loop would wait for keys here.
  backend_->RunMoveSizeLoop(window, platform::MoveSizeEdge::Move);
  backend_->RunMoveSizeLoop(window, platform::MoveSizeEdge::BottomRight);
  // Getting here at all is half of the test, as a loop waiting for input would not return. The
  // unchanged bounds show that neither call moved or sized the window.
  EXPECT_EQ(backend_->GetWindowBounds(window), (platform::Rect{100, 120, 328, 189}));
}

TEST_F(Win32BackendTest, SettingsComeFromTheSystem) {
  EXPECT_EQ(backend_->DoubleClickTimeMs(), GetDoubleClickTime());
  // The system gives the full width of a rectangle centred on the first click, while the backend
  // gives the distance allowed to either side: a width of 4 makes a distance of 2.
  EXPECT_EQ(backend_->DoubleClickDistance(), GetSystemMetrics(SM_CXDOUBLECLK) / 2);
  EXPECT_EQ(backend_->GetSysColor(COLOR_BTNFACE), ::GetSysColor(COLOR_BTNFACE));
  const platform::Rect screen = backend_->PrimaryScreenBounds();
  EXPECT_EQ(screen.Width(), GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(screen.Height(), GetSystemMetrics(SM_CYSCREEN));
}

// The prefix's scale, when the run set one (QUELLON_WINE_DPI); 0 otherwise.
int ScaleOfTheRun() {
  const char* dpi = std::getenv("QUELLON_WINE_DPI");
  // atoi gives 0 for text that is not a number, so such a value counts as no scale set.
  return dpi != nullptr ? std::atoi(dpi) : 0;
}

// Looks a system function up at run time, so the program still starts where Windows lacks it; the
// result is null then and callers have to check. The module must already be loaded, and no
// reference is taken, so there is nothing to free.
template <typename Function>
Function Find(const wchar_t* module, const char* name) {
  return reinterpret_cast<Function>(
      reinterpret_cast<std::uintptr_t>(GetProcAddress(GetModuleHandleW(module), name)));
}

TEST_F(Win32BackendTest, TheProgramFileAsksToDrawAtEachMonitorsOwnScale) {
  // What the system read from the manifest: a misspelt namespace or value
  // would leave the setting out without a word, and Windows would stretch
  // the windows.
  struct Setting {
    const wchar_t* Namespace;
    const wchar_t* Name;
    const wchar_t* Value;
  };
  // Each setting is looked up under its own namespace. Newer systems follow dpiAwareness and take
  // the first value in its list that they know; older ones ignore it and read dpiAware, so the
  // manifest needs both.
  const Setting settings[] = {
      {L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness",
       L"PerMonitorV2, PerMonitor"},
      {L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware", L"true/pm"},
  };
  using QuerySettings =
      BOOL(WINAPI*)(DWORD, HANDLE, const wchar_t*, const wchar_t*, wchar_t*, SIZE_T, SIZE_T*);
  const auto query = Find<QuerySettings>(L"kernel32.dll", "QueryActCtxSettingsW");
  ASSERT_NE(query, nullptr);
  for (const Setting& setting : settings) {
    wchar_t value[64] = {};
    SIZE_T written = 0;
    // The buffer size is counted in characters, not bytes. The setting's name is narrowed letter
    // by letter for the message, which loses nothing because the names are plain ASCII.
    ASSERT_TRUE(query(0, nullptr, setting.Namespace, setting.Name, value, 64, &written))
        << "no " << std::string(setting.Name, setting.Name + wcslen(setting.Name));
    EXPECT_EQ(std::wstring(value), setting.Value);
  }

  using ThreadContext = DPI_AWARENESS_CONTEXT(WINAPI*)();
  using AwarenessOf = DPI_AWARENESS(WINAPI*)(DPI_AWARENESS_CONTEXT);
  const auto context = Find<ThreadContext>(L"user32.dll", "GetThreadDpiAwarenessContext");
  const auto awareness = Find<AwarenessOf>(L"user32.dll", "GetAwarenessFromDpiAwarenessContext");
  // On a system without these functions just the manifest text is checked.
  if (context != nullptr && awareness != nullptr) {
    // This enumeration has no value of its own for PerMonitorV2, so both per-monitor modes give
    // this answer.
    EXPECT_EQ(awareness(context()), DPI_AWARENESS_PER_MONITOR_AWARE);
  }
}

TEST_F(Win32BackendTest, TheScaleIsThePrimaryMonitorsAndItsMetricsFollowIt) {
  HDC screen = GetDC(nullptr);
  const int logical = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  // Without this check, a run meant for another scale could pass at the default one and prove
  // nothing.
  if (ScaleOfTheRun() != 0) {
    ASSERT_EQ(logical, ScaleOfTheRun()) << "the prefix's scale did not reach the program";
  }
  EXPECT_EQ(backend_->ScreenPixelsPerInch(), logical);

  // A new window lies on the primary monitor and is drawn at its scale.
  const WindowId window = backend_->CreateNativeWindow(MainWindowParams());
  using DpiForWindow = UINT(WINAPI*)(HWND);
  // Skipped where the system has no GetDpiForWindow.
  if (const auto forWindow = Find<DpiForWindow>(L"user32.dll", "GetDpiForWindow")) {
    EXPECT_EQ(static_cast<int>(forWindow(Handle(window))), backend_->ScreenPixelsPerInch());
  }
  // The class icon is the size of an icon at that scale.
  ICONINFO icon{};
  // GetIconInfo creates copies of the icon's bitmaps that the caller must delete. The icon itself
  // belongs to the window class and is left alone.
  ASSERT_TRUE(
      GetIconInfo(reinterpret_cast<HICON>(GetClassLongPtrW(Handle(window), GCLP_HICON)), &icon));
  BITMAP picture{};
  // A monochrome icon has no colour bitmap, and its mask holds two images stacked, twice the
  // icon's height. The width is right in both cases, so the width is what gets compared.
  GetObjectW(icon.hbmColor != nullptr ? icon.hbmColor : icon.hbmMask, sizeof(picture), &picture);
  if (icon.hbmColor != nullptr) DeleteObject(icon.hbmColor);
  DeleteObject(icon.hbmMask);
  EXPECT_EQ(picture.bmWidth, GetSystemMetrics(SM_CXICON));
}

TEST_F(Win32BackendTest, AMoveToAScreenOfAnotherScaleIsReportedWithTheSuggestedBounds) {
  const WindowId window = backend_->CreateNativeWindow(MainWindowParams());
  backend_->ShowNativeWindow(window, true);
  HWND hwnd = Handle(window);
  // Left half red, right half green.
  std::vector<std::uint32_t> pixels(228 * 69);
  for (int y = 0; y < 69; ++y) {
    // The colours meet at x = 114, which lands at 171 once the picture is stretched to 342.
    for (int x = 0; x < 228; ++x) pixels[y * 228 + x] = x < 114 ? 0x00FF0000 : 0x0000FF00;
  }
  backend_->Present(window, {pixels.data(), 228, 69, 228}, {0, 0, 228, 69});
  TakeEvents();

  // 150 %: the system suggests bounds around the pointer's place.
  RECT suggested{90, 110, 432, 214};
  // 144 is 96 * 1.5, given for x in the low word and y in the high word. The suggested rectangle
  // is 342 by 104, from 228 * 1.5 and 69 * 1.5 = 103.5 rounded up. The pointer to a local is fine
  // because the send returns after the message is handled.
  EXPECT_EQ(
      SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested)),
      0);
  const std::vector<Event> events = TakeEvents();
  ASSERT_EQ(events.size(), 1u) << "the move to the new bounds is no news of its own";
  EXPECT_EQ(events[0].Type, Event::Kind::DpiChanged);
  EXPECT_EQ(events[0].Window, window);
  // In this event X carries the new pixels per inch, not a position; the suggested bounds travel
  // in Area.
  EXPECT_EQ(events[0].X, 144);
  EXPECT_EQ(events[0].Area, (platform::Rect{90, 110, 432, 214}));

  // The window took the bounds at once, as the system expects.
  RECT bounds;
  ASSERT_TRUE(GetWindowRect(hwnd, &bounds));
  EXPECT_EQ((platform::Rect{bounds.left, bounds.top, bounds.right, bounds.bottom}),
            (platform::Rect{90, 110, 432, 214}));
  EXPECT_EQ(backend_->GetWindowBounds(window), (platform::Rect{90, 110, 432, 214}));

  auto pixelAt = [&](int x, int y) {
    HDC dc = GetDC(hwnd);
    COLORREF color = GetPixel(dc, x, y);
    ReleaseDC(hwnd, dc);
    return color;
  };
  // Until the framework draws at the new scale, the last picture fills the
  // window, stretched.
  UpdateWindow(hwnd);
  // The samples at 160 and 182 lie on either side of the stretched colour edge at 171, far enough
  // away that blending along the edge cannot affect them. Unstretched, 160 would already be green.
  EXPECT_EQ(pixelAt(5, 5), RGB(0xFF, 0, 0));
  EXPECT_EQ(pixelAt(160, 50), RGB(0xFF, 0, 0));
  EXPECT_EQ(pixelAt(182, 50), RGB(0, 0xFF, 0));
  EXPECT_EQ(pixelAt(336, 98), RGB(0, 0xFF, 0));

  // A part of a picture of the old size is stretched like the rest.
  std::vector<std::uint32_t> blue(228 * 69, 0x000000FF);
  backend_->Present(window, {blue.data(), 228, 69, 228}, {0, 0, 10, 10});
  UpdateWindow(hwnd);
  // The dirty rectangle ends at 10 in the old picture and at about 15 in the window. (12, 12) is
  // blue only if the rectangle was stretched along with the pixels.
  EXPECT_EQ(pixelAt(12, 12), RGB(0, 0, 0xFF));
  EXPECT_EQ(pixelAt(336, 98), RGB(0, 0xFF, 0));

  // A picture of the new size is shown as it is.
  std::vector<std::uint32_t> drawn(342 * 104, 0x00102030);
  // The last pixel of the picture, index 35567 of 35568. A single red pixel in the far corner
  // shows up any stretching or shift, since its neighbour at (340, 102) must keep the background
  // colour.
  drawn[103 * 342 + 341] = 0x00FF0000;
  backend_->Present(window, {drawn.data(), 342, 104, 342}, {0, 0, 342, 104});
  EXPECT_EQ(pixelAt(341, 103), RGB(0xFF, 0, 0));
  EXPECT_EQ(pixelAt(340, 102), RGB(0x10, 0x20, 0x30));
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  // The repaint has to come from the new picture at its own size; the old one, still stretched,
  // would show blue at (5, 5).
  EXPECT_EQ(pixelAt(341, 103), RGB(0xFF, 0, 0));
  EXPECT_EQ(pixelAt(5, 5), RGB(0x10, 0x20, 0x30));
}

TEST_F(Win32BackendTest, AScaleTheUserFixedHoldsOnEveryMonitor) {
  struct Case {
    const char* Scale;
    bool Fixed;
  };
  // An empty value and text that is not a number both leave the system's scale in force.
  const Case cases[] = {{"1.5", true}, {"2", true}, {"", false}, {"huge", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("QUELLON_SCALE=") + c.Scale);
    // The backend from SetUp, or from the previous round, has to go first: Open returns null while
    // another one is alive.
    backend_.reset();
    // The variable is set just around Open and removed before the assertion, so a failure cannot
    // leave it behind for other tests. An empty value removes the variable on Windows, so that
    // case runs with it absent.
    _putenv_s("QUELLON_SCALE", c.Scale);
    backend_ = Win32Backend::Open();
    _putenv_s("QUELLON_SCALE", "");
    ASSERT_NE(backend_, nullptr);
    HDC screen = GetDC(nullptr);
    const int system = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    // "1.5" gives 144 and "2" gives 192, counted from 96 pixels per inch.
    const int expected = c.Fixed ? static_cast<int>(std::strtod(c.Scale, nullptr) * 96) : system;
    EXPECT_EQ(backend_->ScreenPixelsPerInch(), expected);

    const WindowId window = backend_->CreateNativeWindow(MainWindowParams());
    RECT suggested{90, 110, 432, 214};
    SendMessageW(Handle(window), WM_DPICHANGED, MAKEWPARAM(144, 144),
                 reinterpret_cast<LPARAM>(&suggested));
    const std::vector<Event> events = TakeEvents();
    // The emptiness check comes first because a fixed scale may leave no event to index.
    const bool reported = !events.empty() && events[0].Type == Event::Kind::DpiChanged;
    EXPECT_EQ(reported, !c.Fixed);
    // A fixed scale ignores the suggested bounds and keeps the width of 228; otherwise the window
    // takes 432 - 90 = 342.
    EXPECT_EQ(backend_->GetWindowBounds(window).Width(), c.Fixed ? 228 : 342);
  }
}

TEST_F(Win32BackendTest, OnlyOneBackendAtATime) {
  // SetUp already holds an open backend, so this second Open must be refused with null.
  EXPECT_EQ(Win32Backend::Open(), nullptr);
}

}  // namespace
