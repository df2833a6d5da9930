/* The floor for the first frame under Windows: a bare Win32 program that
 * registers a class, creates a 228 x 69 popup, fills it with one colour
 * (0x336699) when it is painted, and waits to be ended. */

#include <windows.h>

static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    HBRUSH brush = CreateSolidBrush(RGB(0x33, 0x66, 0x99));
    RECT all = {0, 0, 228, 69};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    EndPaint(window, &paint);
    return 0;
  }
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
  (void)previous;
  (void)commandLine;
  (void)show;
  WNDCLASSW description = {0};
  description.lpfnWndProc = WindowProcedure;
  description.hInstance = instance;
  description.lpszClassName = L"BareWin32";
  if (RegisterClassW(&description) == 0) return 1;
  HWND window = CreateWindowExW(WS_EX_APPWINDOW, L"BareWin32", L"bare", WS_POPUP, 0, 0, 228, 69,
                                NULL, NULL, instance, NULL);
  if (window == NULL) return 1;
  ShowWindow(window, SW_SHOWNORMAL);
  MSG message;
  while (GetMessageW(&message, NULL, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
