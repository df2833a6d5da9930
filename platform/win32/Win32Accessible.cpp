/*
 * Answers assistive technology's questions about a window by translating each call into questions
 * to its content object. Answer hands the object to a client; the client then names the frame or
 * an item by child id, and Describe turns that id into an item for most of the methods. Library
 * loads the system functions on first need and shares them among all objects in the process.
 * Nothing about the items is stored here, so answers follow the content as it is at each call,
 * until Disconnect drops it.
 */
#include "platform/win32/Win32Accessible.h"

#include <string>

#include "platform/win32/SystemLibrary.h"
#include "platform/win32/Utf16.h"

namespace platform {

namespace {

// The system's accessibility functions and what their answers need. Loaded
// once and never freed: clients may hold the objects until the process ends.
struct SystemAccessibility {
  using LresultFromObjectEntry = LRESULT(WINAPI*)(REFIID, WPARAM, LPUNKNOWN);
  using CreateStdAccessibleObjectEntry = HRESULT(WINAPI*)(HWND, LONG, REFIID, void**);
  using SysAllocStringLenEntry = BSTR(WINAPI*)(const OLECHAR*, UINT);
  using CoDisconnectObjectEntry = HRESULT(WINAPI*)(LPUNKNOWN, DWORD);
  using CoInitializeExEntry = HRESULT(WINAPI*)(LPVOID, DWORD);

  // Each stays null when its library or function is missing, so users test it before calling.
  LresultFromObjectEntry LresultFromObject = nullptr;
  CreateStdAccessibleObjectEntry CreateStdAccessibleObject = nullptr;
  SysAllocStringLenEntry SysAllocStringLen = nullptr;
  CoDisconnectObjectEntry CoDisconnectObject = nullptr;
};

// Null until Library has run, which lets Disconnect see whether anything was loaded without
// loading it itself.
const SystemAccessibility* gLoaded = nullptr;

// Loads the libraries on the first call, on the window's thread.
const SystemAccessibility& Library() {
  // A static local, so the lookup runs once and later calls return the same table, missing entries
  // included.
  static const SystemAccessibility library = [] {
    SystemAccessibility loaded;
    HMODULE ole32 = LoadSystemLibrary(L"ole32.dll");
    // Handing the object to a client marshals it, which needs an apartment
    // on this thread; one made here lasts as long as the process. A thread
    // that has one already keeps it.
    if (const auto initialize =
            LookUp<SystemAccessibility::CoInitializeExEntry>(ole32, "CoInitializeEx")) {
      initialize(nullptr, COINIT_APARTMENTTHREADED);
    }
    loaded.CoDisconnectObject =
        LookUp<SystemAccessibility::CoDisconnectObjectEntry>(ole32, "CoDisconnectObject");
    loaded.SysAllocStringLen = LookUp<SystemAccessibility::SysAllocStringLenEntry>(
        LoadSystemLibrary(L"oleaut32.dll"), "SysAllocStringLen");
    HMODULE oleacc = LoadSystemLibrary(L"oleacc.dll");
    loaded.LresultFromObject =
        LookUp<SystemAccessibility::LresultFromObjectEntry>(oleacc, "LresultFromObject");
    loaded.CreateStdAccessibleObject = LookUp<SystemAccessibility::CreateStdAccessibleObjectEntry>(
        oleacc, "CreateStdAccessibleObject");
    return loaded;
  }();
  gLoaded = &library;
  return library;
}

// Clients may pass the id in any of these integer types. Anything else is refused and `id` is left
// unwritten.
bool ChildId(const VARIANT& child, long& id) {
  switch (child.vt) {
    case VT_I4:
      id = child.lVal;
      return true;
    case VT_INT:
      id = child.intVal;
      return true;
    case VT_I2:
      id = child.iVal;
      return true;
    default:
      return false;
  }
}

// Sets the tag and the value together, as the tag tells the client which member to read.
void SetLong(VARIANT* variant, long value) {
  variant->vt = VT_I4;
  variant->lVal = value;
}

// Called first on results, so that an early error return leaves a well-formed empty variant. Only
// the tag is written and the old content is not released, since an out parameter may arrive
// uninitialised.
void SetEmpty(VARIANT* variant) {
  variant->vt = VT_EMPTY;
}

// `text` as a BSTR; S_FALSE with null for no text.
HRESULT Text(const std::string& text, BSTR* out) {
  *out = nullptr;
  if (text.empty()) return S_FALSE;
  const auto allocate = Library().SysAllocStringLen;
  if (allocate == nullptr) return E_FAIL;
  // The length is passed along, so the copy does not depend on a terminator. The client owns the
  // string and frees it.
  const std::wstring wide = Utf16(text);
  *out = allocate(wide.data(), static_cast<UINT>(wide.size()));
  return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

long RoleOf(AccessibleRole role) {
  switch (role) {
    case AccessibleRole::Frame:
      return ROLE_SYSTEM_CLIENT;
    case AccessibleRole::PushButton:
      return ROLE_SYSTEM_PUSHBUTTON;
    case AccessibleRole::Link:
      return ROLE_SYSTEM_LINK;
  }
  // Reached only by a value outside the enumeration's cases; it is reported like the frame.
  return ROLE_SYSTEM_CLIENT;
}

}  // namespace

// Neither the window nor the content is owned. The reference count starts at 1, which is the
// creator's own reference.
Win32Accessible::Win32Accessible(HWND window, IAccessibleContent* content)
    : window_(window), content_(content) {}

// Wraps this object in the value a window procedure returns to WM_GETOBJECT. Errors come as
// negative codes; they become 0, which tells the client that there is no object here.
LRESULT Win32Accessible::Answer(WPARAM wParam) {
  const auto answer = Library().LresultFromObject;
  if (answer == nullptr) return 0;
  const LRESULT result = answer(__uuidof(IAccessible), wParam, static_cast<IAccessible*>(this));
  return result > 0 ? result : 0;
}

// The content is dropped first, so a call that arrives during the disconnection already finds
// none. The caller needs a reference of its own throughout, because cutting off remote clients
// releases theirs.
void Win32Accessible::Disconnect() {
  content_ = nullptr;
  // Only what an answer loaded: a window no client asked costs nothing here.
  if (gLoaded != nullptr && gLoaded->CoDisconnectObject != nullptr) {
    gLoaded->CoDisconnectObject(static_cast<IAccessible*>(this), 0);
  }
}

// The common gate of the methods that take a child id: it checks the connection first, then the
// id's type, then its range. Ids count from 1 and the content's items from 0, so with 3 items id 3
// reads Item(2) and id 4 is E_INVALIDARG. `id` is written only on success.
HRESULT Win32Accessible::Describe(const VARIANT& child, AccessibleItem& item, long* id) {
  if (content_ == nullptr) return CO_E_OBJNOTCONNECTED;
  long number = 0;
  if (!ChildId(child, number)) return E_INVALIDARG;
  if (number == CHILDID_SELF) {
    item = content_->Frame();
    // Set here whatever role the content gave, so child 0 is reported as the client area.
    item.Role = AccessibleRole::Frame;
  } else if (number >= 1 && number <= content_->ItemCount()) {
    item = content_->Item(static_cast<int>(number - 1));
  } else {
    return E_INVALIDARG;
  }
  // A hidden window hides its items too, whatever the content says of them.
  if (!IsWindowVisible(window_)) item.Visible = false;
  if (id != nullptr) *id = number;
  return S_OK;
}

// --- IUnknown ---

HRESULT Win32Accessible::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  // The three interfaces form one line of inheritance, so the same pointer serves for each.
  if (iid == __uuidof(IUnknown) || iid == __uuidof(IDispatch) || iid == __uuidof(IAccessible)) {
    *object = static_cast<IAccessible*>(this);
    // The client receives a counted reference and must release it.
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG Win32Accessible::AddRef() {
  return ++references_;
}

ULONG Win32Accessible::Release() {
  // Kept in a local, since references_ no longer exists once the object has deleted itself.
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

// --- IDispatch ---

HRESULT Win32Accessible::GetTypeInfoCount(UINT* count) {
  // A count of 0 tells clients that there is no type information, in keeping with GetTypeInfo
  // below.
  if (count == nullptr) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT Win32Accessible::GetTypeInfo(UINT, LCID, ITypeInfo**) {
  return E_NOTIMPL;
}

// Names are not mapped to ids and Invoke runs nothing, so clients have to call through the
// IAccessible interface itself.
HRESULT Win32Accessible::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) {
  return E_NOTIMPL;
}

HRESULT Win32Accessible::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                UINT*) {
  return E_NOTIMPL;
}

// --- IAccessible ---

HRESULT Win32Accessible::get_accParent(IDispatch** parent) {
  if (parent == nullptr) return E_POINTER;
  *parent = nullptr;
  if (content_ == nullptr) return CO_E_OBJNOTCONNECTED;
  // The system's object for the window itself, frame and all.
  const auto standard = Library().CreateStdAccessibleObject;
  // With the function or the window gone there is no parent to give: S_FALSE, and the pointer
  // stays null.
  if (standard == nullptr || !IsWindow(window_)) return S_FALSE;
  return standard(window_, OBJID_WINDOW, __uuidof(IDispatch), reinterpret_cast<void**>(parent));
}

HRESULT Win32Accessible::get_accChildCount(long* count) {
  if (count == nullptr) return E_POINTER;
  *count = 0;
  if (content_ == nullptr) return CO_E_OBJNOTCONNECTED;
  *count = content_->ItemCount();
  return S_OK;
}

HRESULT Win32Accessible::get_accChild(VARIANT child, IDispatch** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  AccessibleItem item;
  long id = 0;
  // Describe runs for its checks alone; the item is not used. A bad id thus gets an error, while a
  // valid item id gets S_FALSE and null, meaning that it has no object of its own.
  if (const HRESULT described = Describe(child, item, &id); FAILED(described)) return described;
  // The items are simple children: the client asks this object about them.
  return id == CHILDID_SELF ? E_INVALIDARG : S_FALSE;
}

HRESULT Win32Accessible::get_accName(VARIANT child, BSTR* name) {
  if (name == nullptr) return E_POINTER;
  *name = nullptr;
  AccessibleItem item;
  if (const HRESULT described = Describe(child, item); FAILED(described)) return described;
  return Text(item.Name, name);
}

// No item has a value. Describe still runs first, so a cut-off object or an unknown id is reported
// as such and only a valid child gets DISP_E_MEMBERNOTFOUND. The description, help and help topic
// calls rely on this same order.
HRESULT Win32Accessible::get_accValue(VARIANT child, BSTR* value) {
  if (value == nullptr) return E_POINTER;
  *value = nullptr;
  AccessibleItem item;
  if (const HRESULT described = Describe(child, item); FAILED(described)) return described;
  return DISP_E_MEMBERNOTFOUND;
}

HRESULT Win32Accessible::get_accDescription(VARIANT child, BSTR* description) {
  return get_accValue(child, description);
}

HRESULT Win32Accessible::get_accRole(VARIANT child, VARIANT* role) {
  if (role == nullptr) return E_POINTER;
  SetEmpty(role);
  AccessibleItem item;
  if (const HRESULT described = Describe(child, item); FAILED(described)) return described;
  SetLong(role, RoleOf(item.Role));
  return S_OK;
}

HRESULT Win32Accessible::get_accState(VARIANT child, VARIANT* state) {
  if (state == nullptr) return E_POINTER;
  SetEmpty(state);
  AccessibleItem item;
  if (const HRESULT described = Describe(child, item); FAILED(described)) return described;
  // Bits are set for departures from a plain item: one that is enabled, visible and not focusable
  // gives 0. A focused, focusable one gets both focus bits.
  long bits = 0;
  if (!item.Enabled) bits |= STATE_SYSTEM_UNAVAILABLE;
  if (!item.Visible) bits |= STATE_SYSTEM_INVISIBLE;
  if (item.Focusable) bits |= STATE_SYSTEM_FOCUSABLE;
  if (item.Focused) bits |= STATE_SYSTEM_FOCUSED;
  SetLong(state, bits);
  return S_OK;
}

HRESULT Win32Accessible::get_accHelp(VARIANT child, BSTR* help) {
  return get_accValue(child, help);
}

HRESULT Win32Accessible::get_accHelpTopic(BSTR* file, VARIANT child, long* topic) {
  if (topic == nullptr) return E_POINTER;
  *topic = 0;
  // Checks `file` for null and clears it, so both results are set before an error is returned.
  return get_accValue(child, file);
}

HRESULT Win32Accessible::get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) {
  if (shortcut == nullptr) return E_POINTER;
  *shortcut = nullptr;
  AccessibleItem item;
  if (const HRESULT described = Describe(child, item); FAILED(described)) return described;
  // An item without a key binding gives S_FALSE and a null string.
  return Text(item.KeyBinding, shortcut);
}

HRESULT Win32Accessible::get_accFocus(VARIANT* focused) {
  if (focused == nullptr) return E_POINTER;
  SetEmpty(focused);
  if (content_ == nullptr) return CO_E_OBJNOTCONNECTED;
  const int count = content_->ItemCount();
  // Items are asked before the frame, so a focused item wins when the frame reports focus as well.
  // The answer is a child id: the item at index 2 is reported as 3.
  for (int index = 0; index < count; ++index) {
    if (content_->Item(index).Focused) {
      SetLong(focused, index + 1);
      return S_OK;
    }
  }
  if (content_->Frame().Focused) {
    SetLong(focused, CHILDID_SELF);
    return S_OK;
  }
  return S_FALSE;
}

HRESULT Win32Accessible::get_accSelection(VARIANT* selected) {
  if (selected == nullptr) return E_POINTER;
  SetEmpty(selected);
  if (content_ == nullptr) return CO_E_OBJNOTCONNECTED;
  // Selection is not supported, but a cut-off object says so first.
  return DISP_E_MEMBERNOTFOUND;
}

HRESULT Win32Accessible::get_accDefaultAction(VARIANT child, BSTR* action) {
  if (action == nullptr) return E_POINTER;
  *action = nullptr;
  AccessibleItem item;
  long id = 0;
  if (const HRESULT described = Describe(child, item, &id); FAILED(described)) return described;
  // The frame cannot be pressed; items of every role share the one action named below.
  // accDoDefaultAction draws the same line.
  if (id == CHILDID_SELF) return DISP_E_MEMBERNOTFOUND;
  return Text("Press", action);
}

// The flags are ignored: no kind of selection is offered, and only the child is checked.
HRESULT Win32Accessible::accSelect(long /*flags*/, VARIANT child) {
  AccessibleItem item;
  if (const HRESULT described = Describe(child, item); FAILED(described)) return described;
  return DISP_E_MEMBERNOTFOUND;
}

HRESULT Win32Accessible::accLocation(long* left, long* top, long* width, long* height,
                                     VARIANT child) {
  if (left == nullptr || top == nullptr || width == nullptr || height == nullptr) return E_POINTER;
  *left = *top = *width = *height = 0;
  AccessibleItem item;
  if (const HRESULT described = Describe(child, item); FAILED(described)) return described;
  // Bounds are in client coordinates while clients expect the screen's. With the client area's
  // corner at (100, 200), an item at (10, 20) is reported at (110, 220). Only the corner is
  // converted; the size carries over.
  POINT corner{item.Bounds.Left, item.Bounds.Top};
  if (ClientToScreen(window_, &corner) == 0) return E_FAIL;
  *left = corner.x;
  *top = corner.y;
  *width = item.Bounds.Width();
  *height = item.Bounds.Height();
  return S_OK;
}

HRESULT Win32Accessible::accNavigate(long direction, VARIANT start, VARIANT* end) {
  if (end == nullptr) return E_POINTER;
  SetEmpty(end);
  AccessibleItem item;
  long id = 0;
  if (const HRESULT described = Describe(start, item, &id); FAILED(described)) return described;
  // Describe has succeeded, so content_ is known to be set here.
  const long count = content_->ItemCount();
  // 0 can stand for "nothing there" because item ids start at 1. From id 2 of 3, next is 3 and
  // previous is 1; from id 3, next stays 0 and the call ends in S_FALSE.
  long found = 0;
  switch (direction) {
    case NAVDIR_FIRSTCHILD:
      found = id == CHILDID_SELF && count > 0 ? 1 : 0;
      break;
    case NAVDIR_LASTCHILD:
      // An empty frame needs no test of its own: its count of 0 already means nothing found.
      found = id == CHILDID_SELF ? count : 0;
      break;
    // The window's siblings are the system's object's to tell.
    case NAVDIR_NEXT:
      found = id != CHILDID_SELF && id < count ? id + 1 : 0;
      break;
    case NAVDIR_PREVIOUS:
      found = id != CHILDID_SELF && id > 1 ? id - 1 : 0;
      break;
    // Moves by position on the screen are not offered, unlike an unknown direction, which is the
    // caller's error.
    case NAVDIR_UP:
    case NAVDIR_DOWN:
    case NAVDIR_LEFT:
    case NAVDIR_RIGHT:
      return E_NOTIMPL;
    default:
      return E_INVALIDARG;
  }
  if (found == 0) return S_FALSE;
  SetLong(end, found);
  return S_OK;
}

HRESULT Win32Accessible::accHitTest(long x, long y, VARIANT* child) {
  if (child == nullptr) return E_POINTER;
  SetEmpty(child);
  if (content_ == nullptr) return CO_E_OBJNOTCONNECTED;
  // The point comes in screen coordinates and is converted in place, since both the client
  // rectangle and the items' bounds are relative to the client area.
  POINT point{x, y};
  RECT client{};
  if (ScreenToClient(window_, &point) == 0 || GetClientRect(window_, &client) == 0 ||
      PtInRect(&client, point) == 0) {
    return S_FALSE;
  }
  // Items that overlap: the first in reading order.
  const int count = content_->ItemCount();
  for (int index = 0; index < count; ++index) {
    const AccessibleItem item = content_->Item(index);
    // Hidden items are passed over, so one lying beneath can still be found.
    if (item.Visible && item.Bounds.Contains({point.x, point.y})) {
      SetLong(child, index + 1);
      return S_OK;
    }
  }
  // Inside the client area but on no item: the frame itself was hit.
  SetLong(child, CHILDID_SELF);
  return S_OK;
}

// S_OK means that the request was queued, not that the action has happened. The message carries
// the item's index, not its id: child 3 is sent as 2. The index is looked up again only when the
// message is handled.
HRESULT Win32Accessible::accDoDefaultAction(VARIANT child) {
  AccessibleItem item;
  long id = 0;
  if (const HRESULT described = Describe(child, item, &id); FAILED(described)) return described;
  if (id == CHILDID_SELF) return DISP_E_MEMBERNOTFOUND;
  // Acted on later, on the window's thread, as input is: the client's call
  // returns first.
  return PostMessageW(window_, kAccessibleActionMessage, static_cast<WPARAM>(id - 1), 0) != 0
             ? S_OK
             : E_FAIL;
}

// Names and values cannot be changed by clients.
HRESULT Win32Accessible::put_accName(VARIANT, BSTR) {
  return E_NOTIMPL;
}

HRESULT Win32Accessible::put_accValue(VARIANT, BSTR) {
  return E_NOTIMPL;
}

}  // namespace platform
