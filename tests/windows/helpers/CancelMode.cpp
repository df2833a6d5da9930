// A helper of the Wine end-to-end test: ends the modes of every visible
// window whose text is the first argument, as a dialog opening over it
// does (WM_CANCELMODE), so that a press held there loses the capture.
// Exit status: 0 when it found such a window, 1 when none, 2 on bad usage.

#include <windows.h>

#include <cstring>

namespace {

struct Search {
  const char* Text;
  int Found;
};

BOOL CALLBACK CancelIfNamed(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<Search*>(context);
  char text[256] = {};
  if (IsWindowVisible(window) && GetWindowTextA(window, text, sizeof text) > 0 &&
      std::strcmp(text, search->Text) == 0) {
    SendMessageA(window, WM_CANCELMODE, 0, 0);
    ++search->Found;
  }
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  Search search{argv[1], 0};
  EnumWindows(CancelIfNamed, reinterpret_cast<LPARAM>(&search));
  return search.Found > 0 ? 0 : 1;
}
