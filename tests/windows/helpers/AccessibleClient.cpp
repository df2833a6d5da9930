// A helper of the Windows tests: reads a window as a screen reader does,
// through its client area's IAccessible (AccessibleObjectFromWindow), and
// prints one line per object, tab-separated:
//   client <tab> 0 <tab> name <tab> role <tab> left <tab> top <tab> width <tab> height
//          <tab> state (hex) <tab> keyboard shortcut <tab> default action
//   child  <tab> id <tab> ... the same for each child
// With a second argument it then calls accDoDefaultAction on the first child
// of that name and prints "pressed <tab> id".
//
//   accessible-client.exe "window title" [child name]
// Exit status: 0 done, 1 no visible window of that title, 2 bad usage,
// 3 no child of that name, 4 the window's object could not be read.

#include <windows.h>
// After windows.h, which it needs.
#include <oleacc.h>

#include <cstdio>
#include <string>

#include "tests/windows/support/AccessibleChild.h"

namespace {

struct Search {
  std::wstring Title;
  HWND Found = nullptr;
};

BOOL CALLBACK FindByTitle(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<Search*>(context);
  wchar_t text[256] = {};
  if (IsWindowVisible(window) && GetWindowTextW(window, text, 256) > 0 && search->Title == text) {
    search->Found = window;
    return FALSE;
  }
  return TRUE;
}

std::wstring Wide(const char* text) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring wide(length > 0 ? length - 1 : 0, L'\0');
  if (length > 1) MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), length);
  return wide;
}

std::string Utf8(BSTR text) {
  if (text == nullptr) return "";
  const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string narrow(length > 0 ? length - 1 : 0, '\0');
  if (length > 1)
    WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), length, nullptr, nullptr);
  SysFreeString(text);
  return narrow;
}

long LongOf(const VARIANT& value) {
  return value.vt == VT_I4 ? value.lVal : -1;
}

std::string NameOf(IAccessible* object, long id) {
  BSTR name = nullptr;
  object->get_accName(AccessibleChild(id), &name);
  return Utf8(name);
}

void Print(IAccessible* object, long id) {
  const VARIANT child = AccessibleChild(id);
  VARIANT role;
  VariantInit(&role);
  object->get_accRole(child, &role);
  VARIANT state;
  VariantInit(&state);
  object->get_accState(child, &state);
  long left = 0;
  long top = 0;
  long width = 0;
  long height = 0;
  object->accLocation(&left, &top, &width, &height, child);
  BSTR shortcut = nullptr;
  object->get_accKeyboardShortcut(child, &shortcut);
  BSTR action = nullptr;
  object->get_accDefaultAction(child, &action);
  std::printf("%s\t%ld\t%s\t%ld\t%ld\t%ld\t%ld\t%ld\t%lx\t%s\t%s\n",
              id == CHILDID_SELF ? "client" : "child", id, NameOf(object, id).c_str(), LongOf(role),
              left, top, width, height, static_cast<unsigned long>(LongOf(state)),
              Utf8(shortcut).c_str(), Utf8(action).c_str());
  VariantClear(&role);
  VariantClear(&state);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) return 2;
  Search search{Wide(argv[1])};
  EnumWindows(FindByTitle, reinterpret_cast<LPARAM>(&search));
  if (search.Found == nullptr) return 1;

  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IAccessible* object = nullptr;
  const HRESULT got =
      AccessibleObjectFromWindow(search.Found, static_cast<DWORD>(OBJID_CLIENT),
                                 __uuidof(IAccessible), reinterpret_cast<void**>(&object));
  if (FAILED(got) || object == nullptr) {
    std::fprintf(stderr, "AccessibleObjectFromWindow: %08lx\n", static_cast<unsigned long>(got));
    return 4;
  }
  long count = 0;
  object->get_accChildCount(&count);
  Print(object, CHILDID_SELF);
  for (long id = 1; id <= count; ++id) Print(object, id);

  int status = 0;
  if (argc == 3) {
    status = 3;
    for (long id = 1; id <= count && status != 0; ++id) {
      if (NameOf(object, id) != argv[2]) continue;
      const HRESULT pressed = object->accDoDefaultAction(AccessibleChild(id));
      if (FAILED(pressed)) {
        std::fprintf(stderr, "accDoDefaultAction: %08lx\n", static_cast<unsigned long>(pressed));
        status = 4;
        break;
      }
      std::printf("pressed\t%ld\n", id);
      status = 0;
    }
  }
  std::fflush(stdout);
  object->Release();
  CoUninitialize();
  return status;
}
