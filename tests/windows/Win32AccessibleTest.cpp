// The Win32 window backend's accessible object as a screen reader reads it
// (Wine's oleacc): a window with a described content answers WM_GETOBJECT
// with an IAccessible whose children are the content's items, read here in
// this process and by a client program in another; pressing a child queues
// the framework's AccessibleAction; focus changes reach WinEvent hooks.

#include <windows.h>
// After windows.h, which it needs.
#include <oleacc.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win32/Win32Accessible.h"
#include "platform/win32/Win32Backend.h"
#include "tests/windows/support/AccessibleChild.h"

#ifndef QUELLON_ACCESSIBLE_CLIENT
#error "QUELLON_ACCESSIBLE_CLIENT must name the accessible-client helper"
#endif

namespace {

using platform::AccessibleItem;
using platform::AccessibleRole;
using platform::Event;
using platform::Win32Backend;
using platform::WindowId;

// Six buttons and the close link, as the main window has them; one button
// is disabled and one hidden, so that every state shows.
class FakeContent : public platform::IAccessibleContent {
 public:
  // The buttons lie side by side, 36 pixels wide from x = 6, with right and bottom edges
  // exclusive: the third (i = 2) covers 78 to 113. Item i is the accessible child i + 1.
  FakeContent() {
    frame.Name = "Quellon 2007";
    frame.Role = AccessibleRole::Frame;
    frame.Bounds = {0, 0, 228, 69};
    const char* const names[] = {"Lock Console", "Logoff User", "Restart Computer",
                                 "Standby",      "Hibernate",   "Power Off"};
    const char* const keys[] = {"L", "O", "R", "S", "H", "P"};
    for (int i = 0; i < 6; ++i) {
      AccessibleItem item;
      item.Name = names[i];
      item.Role = AccessibleRole::PushButton;
      item.Bounds = {6 + 36 * i, 27, 42 + 36 * i, 63};
      item.KeyBinding = keys[i];
      item.Focusable = true;
      items.push_back(item);
    }
    // One button for each state: Lock Console has the focus, Standby is hidden and Hibernate is
    // disabled. The expected tables below depend on these three.
    items[0].Focused = true;
    items[3].Visible = false;
    items[4].Enabled = false;
    AccessibleItem close;
    close.Name = "Close";
    close.Role = AccessibleRole::Link;
    close.Bounds = {211, 3, 224, 16};
    close.Focusable = true;
    items.push_back(close);
  }

  AccessibleItem Frame() override { return frame; }
  int ItemCount() override { return static_cast<int>(items.size()); }
  // Returns a copy made at the time of the call, so a test that changes `items` changes the next
  // answer. An index outside the items throws instead of reading past them.
  AccessibleItem Item(int index) override { return items.at(static_cast<std::size_t>(index)); }

  // Public, so that tests can change an item's state and compare locations with the bounds given
  // here.
  AccessibleItem frame;
  std::vector<AccessibleItem> items;
};

// The text of a BSTR answer, freed; "(none)" for a null one.
std::string Take(BSTR text) {
  // Takes over the string and frees it. Each UTF-16 unit is cut to one byte, which is right only
  // for ASCII, as the names in these tests are.
  if (text == nullptr) return "(none)";
  std::string narrow;
  for (const wchar_t* c = text; *c != 0; ++c) narrow.push_back(static_cast<char>(*c));
  SysFreeString(text);
  return narrow;
}

// Ties the thread's COM initialisation to a scope. The apartment-threaded model delivers calls
// from other processes through this thread's messages, so the thread has to keep taking them.
struct ComApartment {
  ComApartment() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  ~ComApartment() { CoUninitialize(); }
};

// The focus events of the hook below, in this thread.
struct FocusEvent {
  // Child counts from 1 for the items; CHILDID_SELF (0) means the window itself.
  HWND Window;
  LONG Object;
  LONG Child;
};
// A WinEvent callback gets no pointer of the caller's, so the running test leaves its list here.
// Null means no test is listening.
std::vector<FocusEvent>* gFocusEvents = nullptr;

// Installed out of context, so it runs on the hooking thread while that thread takes its messages;
// the list therefore needs no lock.
void CALLBACK NoteFocus(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG child, DWORD, DWORD) {
  if (gFocusEvents != nullptr) gFocusEvents->push_back({window, object, child});
}

// Opens a backend and shows one 228 x 69 popup at (100, 120), the origin that the screen
// coordinates expected below are counted from. Each test sets the content itself, because some
// need the window without it.
class Win32AccessibleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend_ = Win32Backend::Open();
    ASSERT_NE(backend_, nullptr);
    platform::WindowParams params;
    params.Caption = "Quellon";
    params.Style = platform::kStylePopup;
    params.X = 100;
    params.Y = 120;
    params.Width = 228;
    params.Height = 69;
    backend_->SetApplicationTitle("Quellon 2007");
    window_ = backend_->CreateNativeWindow(params);
    ASSERT_NE(window_, 0u);
    backend_->ShowNativeWindow(window_, true);
    hwnd_ = static_cast<HWND>(backend_->NativeHandle(window_));
    // Throws away what creating and showing the window queued, so that a test sees only the events
    // it causes.
    TakeEvents();
  }

  // Empties the queue. Taking events also handles this thread's window messages, and the tests
  // rely on that to serve calls from the other process, carry out queued actions and receive hook
  // events.
  std::vector<Event> TakeEvents() {
    std::vector<Event> events;
    Event event;
    while (backend_->PeekEvent(event)) events.push_back(event);
    return events;
  }

  // The window's client object as a screen reader in this process gets
  // it; null on failure.
  IAccessible* ClientObject() {
    // Made on first use and not in SetUp, so that the test with the outside client runs without
    // it. The caller owns the returned reference and must release it.
    if (apartment_ == nullptr) apartment_ = std::make_unique<ComApartment>();
    IAccessible* object = nullptr;
    const HRESULT got =
        AccessibleObjectFromWindow(hwnd_, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                   reinterpret_cast<void**>(&object));
    EXPECT_EQ(got, S_OK);
    return SUCCEEDED(got) ? object : nullptr;
  }

  // First: it goes after the backend and its objects.
  std::unique_ptr<ComApartment> apartment_;
  std::unique_ptr<Win32Backend> backend_;
  WindowId window_ = 0;
  HWND hwnd_ = nullptr;
  FakeContent content_;
};

// A screen reader in another process: the object is marshalled to it, and
// its press comes back here as one request. First, so that nothing has made
// this thread a COM apartment yet: the backend makes its own.
TEST_F(Win32AccessibleTest, AClientInAnotherProcessReadsTheChildrenAndPressesOne) {
  backend_->SetAccessibleContent(window_, &content_);
  wchar_t folder[MAX_PATH];
  ASSERT_NE(GetTempPathW(MAX_PATH, folder), 0u);
  const std::wstring output = std::wstring(folder) + L"accessible-client.txt";
  // The handle is made inheritable here, and CreateProcessW is told below to pass on inheritable
  // handles; the client needs both to write its output into the file.
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE file = CreateFileW(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = file;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  // Quoted, so that a path or name with spaces stays one argument. CreateProcessW may write into
  // the command line, hence a string whose buffer can be changed.
  std::wstring command = L"\"" QUELLON_ACCESSIBLE_CLIENT L"\" \"Quellon 2007\" \"Power Off\"";
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                             &startup, &process))
      << "cannot start " << QUELLON_ACCESSIBLE_CLIENT;
  // The client holds its own inherited copy, so this one is no longer needed.
  CloseHandle(file);
  // The client's calls are served here, as this thread takes its messages.
  std::vector<Event> actions;
  const ULONGLONG deadline = GetTickCount64() + 60000;
  // Wakes when the client ends, when a message comes, or after 100 ms. Only WAIT_OBJECT_0 means
  // that it ended; a message gives WAIT_OBJECT_0 + 1. Waiting for the process alone would block
  // both sides, since the client waits for answers that this thread gives while taking its
  // messages.
  while (MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, 100, QS_ALLINPUT) !=
             WAIT_OBJECT_0 &&
         GetTickCount64() < deadline) {
    for (const Event& event : TakeEvents()) {
      if (event.Type == Event::Kind::AccessibleAction) actions.push_back(event);
    }
  }
  // The client may end with its request still queued, and the loop leaves without another look;
  // this takes what remains.
  for (const Event& event : TakeEvents()) {
    if (event.Type == Event::Kind::AccessibleAction) actions.push_back(event);
  }
  // Preset to a failure. If the deadline passed with the client still running, the call gives
  // STILL_ACTIVE (259), so the check for 0 fails as well.
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);

  std::ifstream printed{std::filesystem::path(output)};
  std::stringstream text;
  text << printed.rdbuf();
  // Closed first, because Windows refuses to delete a file that is open without delete sharing.
  printed.close();
  DeleteFileW(output.c_str());
  EXPECT_EQ(status, 0u) << text.str();
  std::vector<std::string> lines;
  for (std::string line; std::getline(text, line);) {
    // getline cuts at the line feed only, so a carriage return before it would spoil the
    // comparison.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  // Tab-separated: kind, child id, name, role, left, top, width, height, state in hexadecimal,
  // shortcut, action. Locations are on the screen: Logoff User is at 100 + 42 = 142 and 120 + 27 =
  // 147. State 100000 is focusable; the focus adds 4, hidden 8000 and disabled 1. Roles are
  // decimal: 10 client, 43 push button, 30 link.
  const std::vector<std::string> expected = {
      "client\t0\tQuellon 2007\t10\t100\t120\t228\t69\t0\t\t",
      "child\t1\tLock Console\t43\t106\t147\t36\t36\t100004\tL\tPress",
      "child\t2\tLogoff User\t43\t142\t147\t36\t36\t100000\tO\tPress",
      "child\t3\tRestart Computer\t43\t178\t147\t36\t36\t100000\tR\tPress",
      "child\t4\tStandby\t43\t214\t147\t36\t36\t108000\tS\tPress",
      "child\t5\tHibernate\t43\t250\t147\t36\t36\t100001\tH\tPress",
      "child\t6\tPower Off\t43\t286\t147\t36\t36\t100000\tP\tPress",
      "child\t7\tClose\t30\t311\t123\t13\t13\t100000\t\tPress",
      "pressed\t6",
  };
  EXPECT_EQ(lines, expected);
  ASSERT_EQ(actions.size(), 1u);
  // X carries the item's index from 0, so child 6 arrives as 5.
  EXPECT_EQ(actions[0].X, 5);
}

// Reads every property for the window and its seven children through one object, with the child id
// choosing the subject, then checks the ids just outside the range and the way up to the parent.
TEST_F(Win32AccessibleTest, TheClientObjectDescribesTheWindowAndEachItem) {
  backend_->SetAccessibleContent(window_, &content_);
  IAccessible* object = ClientObject();
  ASSERT_NE(object, nullptr);

  long count = 0;
  ASSERT_EQ(object->get_accChildCount(&count), S_OK);
  EXPECT_EQ(count, 7);
  RECT client;
  ASSERT_TRUE(GetClientRect(hwnd_, &client));
  POINT origin{0, 0};
  ASSERT_TRUE(ClientToScreen(hwnd_, &origin));

  struct Expected {
    long Id;
    const char* Name;
    long Role;
    long State;
    const char* Shortcut;
    const char* Action;
  };
  constexpr long kButtonState = STATE_SYSTEM_FOCUSABLE;
  // Hidden and disabled items keep their ids and stay readable; only their state bits tell them
  // apart. Both remain focusable here, because the content says so.
  const Expected cases[] = {
      {CHILDID_SELF, "Quellon 2007", ROLE_SYSTEM_CLIENT, 0, "(none)", "(none)"},
      {1, "Lock Console", ROLE_SYSTEM_PUSHBUTTON, kButtonState | STATE_SYSTEM_FOCUSED, "L",
       "Press"},
      {2, "Logoff User", ROLE_SYSTEM_PUSHBUTTON, kButtonState, "O", "Press"},
      {3, "Restart Computer", ROLE_SYSTEM_PUSHBUTTON, kButtonState, "R", "Press"},
      {4, "Standby", ROLE_SYSTEM_PUSHBUTTON, kButtonState | STATE_SYSTEM_INVISIBLE, "S", "Press"},
      {5, "Hibernate", ROLE_SYSTEM_PUSHBUTTON, kButtonState | STATE_SYSTEM_UNAVAILABLE, "H",
       "Press"},
      {6, "Power Off", ROLE_SYSTEM_PUSHBUTTON, kButtonState, "P", "Press"},
      {7, "Close", ROLE_SYSTEM_LINK, kButtonState, "(none)", "Press"},
  };
  for (const Expected& c : cases) {
    SCOPED_TRACE(c.Name);
    const VARIANT child = AccessibleChild(c.Id);
    BSTR text = nullptr;
    EXPECT_EQ(object->get_accName(child, &text), S_OK);
    EXPECT_EQ(Take(text), c.Name);
    VARIANT value;
    VariantInit(&value);
    ASSERT_EQ(object->get_accRole(child, &value), S_OK);
    EXPECT_EQ(value.vt, VT_I4);
    EXPECT_EQ(value.lVal, c.Role);
    ASSERT_EQ(object->get_accState(child, &value), S_OK);
    EXPECT_EQ(value.lVal, c.State);
    // Reset because Take has freed the last string and this call may give none. Its result code is
    // not checked: a missing shortcut or action shows as "(none)".
    text = nullptr;
    object->get_accKeyboardShortcut(child, &text);
    EXPECT_EQ(Take(text), c.Shortcut);
    text = nullptr;
    object->get_accDefaultAction(child, &text);
    EXPECT_EQ(Take(text), c.Action);

    // On the screen: the window's client origin plus the item's bounds.
    const platform::Rect bounds =
        c.Id == CHILDID_SELF ? content_.frame.Bounds : content_.items[c.Id - 1].Bounds;
    long left = 0;
    long top = 0;
    long width = 0;
    long height = 0;
    ASSERT_EQ(object->accLocation(&left, &top, &width, &height, child), S_OK);
    EXPECT_EQ(left, origin.x + bounds.Left);
    EXPECT_EQ(top, origin.y + bounds.Top);
    EXPECT_EQ(width, bounds.Width());
    EXPECT_EQ(height, bounds.Height());
    // Starts as a bogus non-null pointer, so that the null check below proves the call cleared it.
    // S_FALSE with null means that the child has no object of its own and is reached through this
    // one by its id.
    IDispatch* simple = reinterpret_cast<IDispatch*>(1);
    if (c.Id != CHILDID_SELF) {
      EXPECT_EQ(object->get_accChild(child, &simple), S_FALSE) << "a simple child";
      EXPECT_EQ(simple, nullptr);
    }
  }
  EXPECT_EQ(origin.x, 100);
  EXPECT_EQ(origin.y, 120);

  // Ids beyond the children name nothing.
  BSTR text = nullptr;
  // With seven items, 8 is the first id past the end. Both calls share `text`, which must still be
  // null afterwards.
  EXPECT_EQ(object->get_accName(AccessibleChild(8), &text), E_INVALIDARG);
  EXPECT_EQ(object->get_accName(AccessibleChild(-1), &text), E_INVALIDARG);
  EXPECT_EQ(text, nullptr);

  // The parent is the system's object for the window itself (Wine's
  // answers little beyond its interfaces).
  IDispatch* parent = nullptr;
  ASSERT_EQ(object->get_accParent(&parent), S_OK);
  ASSERT_NE(parent, nullptr);
  IAccessible* window = nullptr;
  ASSERT_EQ(parent->QueryInterface(__uuidof(IAccessible), reinterpret_cast<void**>(&window)), S_OK);
  // If the parent were this same object, a reader walking upwards would not get beyond it.
  EXPECT_NE(window, object);
  // Three references were handed out, by QueryInterface, get_accParent and ClientObject, and each
  // is released once.
  window->Release();
  parent->Release();
  object->Release();
}

// Checks the three ways to find a child without knowing its id: by focus, by a point on the screen
// and by steps from another child.
TEST_F(Win32AccessibleTest, FocusHitTestAndNavigationNameTheChildren) {
  backend_->SetAccessibleContent(window_, &content_);
  IAccessible* object = ClientObject();
  ASSERT_NE(object, nullptr);

  VARIANT found;
  VariantInit(&found);
  ASSERT_EQ(object->get_accFocus(&found), S_OK);
  EXPECT_EQ(found.vt, VT_I4);
  EXPECT_EQ(found.lVal, 1);
  // Changed behind the object already held: the next answer must come from the content as it is
  // now, and must also clear the VT_I4 left in `found`.
  content_.items[0].Focused = false;
  EXPECT_EQ(object->get_accFocus(&found), S_FALSE) << "asked anew, nothing focused";
  EXPECT_EQ(found.vt, VT_EMPTY);

  struct Hit {
    int X;
    int Y;  // in the window
    VARTYPE Type;
    long Id;
  };
  // The points test the exclusive edges: Lock Console spans 6 to 42, so 41 is still its own and 42
  // belongs to Logoff User. Standby spans 114 to 150, so 120 falls through to the window, while
  // 150 is Hibernate's first column.
  const Hit hits[] = {
      {6, 27, VT_I4, 1},               // Lock's top left corner
      {41, 62, VT_I4, 1},              // and its bottom right one
      {42, 40, VT_I4, 2},              // Logoff
      {120, 40, VT_I4, CHILDID_SELF},  // where the hidden Standby would be
      {150, 40, VT_I4, 5},             // a disabled button is still there
      {215, 8, VT_I4, 7},              // the close link
      {2, 2, VT_I4, CHILDID_SELF},     // the window between the items
      {-5, 2, VT_EMPTY, 0},            // outside
  };
  for (const Hit& hit : hits) {
    SCOPED_TRACE(std::to_string(hit.X) + "," + std::to_string(hit.Y));
    VariantInit(&found);
    // accHitTest takes screen coordinates, so the window's origin is added: (-5, 2) becomes (95,
    // 122), left of the window.
    object->accHitTest(100 + hit.X, 120 + hit.Y, &found);
    EXPECT_EQ(found.vt, hit.Type);
    if (hit.Type == VT_I4) {
      EXPECT_EQ(found.lVal, hit.Id);
    }
  }

  struct Step {
    long Direction;
    long From;
    long To;  // 0: nowhere
  };
  // Steps do not wrap: there is nothing after the last child or before the first. An item has no
  // children, so going down from child 3 leads nowhere.
  const Step steps[] = {
      {NAVDIR_FIRSTCHILD, CHILDID_SELF, 1},
      {NAVDIR_LASTCHILD, CHILDID_SELF, 7},
      {NAVDIR_NEXT, 1, 2},
      {NAVDIR_NEXT, 6, 7},
      {NAVDIR_NEXT, 7, 0},
      {NAVDIR_PREVIOUS, 7, 6},
      {NAVDIR_PREVIOUS, 1, 0},
      {NAVDIR_FIRSTCHILD, 3, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::to_string(step.Direction) + " from " + std::to_string(step.From));
    VariantInit(&found);
    const HRESULT result = object->accNavigate(step.Direction, AccessibleChild(step.From), &found);
    if (step.To == 0) {
      EXPECT_EQ(result, S_FALSE);
      EXPECT_EQ(found.vt, VT_EMPTY);
    } else {
      EXPECT_EQ(result, S_OK);
      EXPECT_EQ(found.vt, VT_I4);
      EXPECT_EQ(found.lVal, step.To);
    }
  }
  object->Release();
}

// Checks that a press reaches the framework as a queued event, not as a direct call, and that
// requests without a valid item are refused at once or dropped when their message is handled.
TEST_F(Win32AccessibleTest, TheDefaultActionQueuesOneRequestForTheItem) {
  backend_->SetAccessibleContent(window_, &content_);
  IAccessible* object = ClientObject();
  ASSERT_NE(object, nullptr);
  // The first and the last child, the two ends of the valid range.
  for (const long id : {1L, 7L}) {
    SCOPED_TRACE(id);
    ASSERT_EQ(object->accDoDefaultAction(AccessibleChild(id)), S_OK);
    std::vector<Event> actions;
    for (const Event& event : TakeEvents()) {
      if (event.Type == Event::Kind::AccessibleAction) actions.push_back(event);
    }
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].Window, window_);
    EXPECT_EQ(actions[0].X, id - 1) << "the item's index";
  }
  // The window itself has no action, and no id beyond the children acts.
  EXPECT_EQ(object->accDoDefaultAction(AccessibleChild(CHILDID_SELF)), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(object->accDoDefaultAction(AccessibleChild(8)), E_INVALIDARG);
  // A request for an item the content lacks, posted by anyone, or arriving
  // after the content went, is dropped.
  PostMessageW(hwnd_, platform::kAccessibleActionMessage, 7, 0);
  // Indices run from 0 to 6, so the 7 above is the first one too high. As a WPARAM, -1 becomes the
  // largest unsigned value, which must not slip through as an index either.
  PostMessageW(hwnd_, platform::kAccessibleActionMessage, static_cast<WPARAM>(-1), 0);
  // Accepted while the content is still set, but its message is handled only in TakeEvents below,
  // after the content has been withdrawn. The item has to be looked up again at that point.
  ASSERT_EQ(object->accDoDefaultAction(AccessibleChild(2)), S_OK);
  backend_->SetAccessibleContent(window_, nullptr);
  for (const Event& event : TakeEvents()) EXPECT_NE(event.Type, Event::Kind::AccessibleAction);
  object->Release();
}

// A reader may keep its reference for as long as it likes. The object must therefore stay callable
// after its content or window has gone, and answer CO_E_OBJNOTCONNECTED without touching either.
TEST_F(Win32AccessibleTest, AnObjectOutlivesItsContentAndItsWindowAndThenAnswersNothing) {
  // Without content the system's own object answers: no children.
  IAccessible* standard = ClientObject();
  ASSERT_NE(standard, nullptr);
  // Starts at -1, so that the 0 expected below must have been written by the call.
  long count = -1;
  EXPECT_EQ(standard->get_accChildCount(&count), S_OK);
  EXPECT_EQ(count, 0);
  standard->Release();

  backend_->SetAccessibleContent(window_, &content_);
  IAccessible* withdrawn = ClientObject();
  ASSERT_NE(withdrawn, nullptr);
  // Withdrawn while the reference is held, with the window still there: losing the content alone
  // must disconnect the object.
  backend_->SetAccessibleContent(window_, nullptr);
  BSTR text = nullptr;
  EXPECT_EQ(withdrawn->get_accName(AccessibleChild(1), &text), CO_E_OBJNOTCONNECTED);
  EXPECT_EQ(withdrawn->accDoDefaultAction(AccessibleChild(1)), CO_E_OBJNOTCONNECTED);
  EXPECT_EQ(withdrawn->get_accChildCount(&count), CO_E_OBJNOTCONNECTED);

  backend_->SetAccessibleContent(window_, &content_);
  IAccessible* destroyed = ClientObject();
  ASSERT_NE(destroyed, nullptr);
  EXPECT_EQ(destroyed->get_accChildCount(&count), S_OK);
  EXPECT_EQ(count, 7);
  // Here the content is still set, so it is the window's end that disconnects the object.
  backend_->DestroyNativeWindow(window_);
  EXPECT_EQ(destroyed->get_accChildCount(&count), CO_E_OBJNOTCONNECTED);
  long left = 0;
  // One variable serves all four results, since only the error code matters.
  EXPECT_EQ(destroyed->accLocation(&left, &left, &left, &left, AccessibleChild(1)),
            CO_E_OBJNOTCONNECTED);
  VARIANT found;
  VariantInit(&found);
  // The point (10, 10) of the former window, which would have hit something while it existed.
  EXPECT_EQ(destroyed->accHitTest(110, 130, &found), CO_E_OBJNOTCONNECTED);
  destroyed->Release();
  withdrawn->Release();
}

// The framework reports a focus change by item index, and hooks receive it as a child id.
TEST_F(Win32AccessibleTest, AFocusChangeRaisesTheFocusEventForTheChild) {
  backend_->SetAccessibleContent(window_, &content_);
  std::vector<FocusEvent> events;
  gFocusEvents = &events;
  // Limited to this process but open to all its threads (the 0). Out of context, the events are
  // queued to this thread instead of interrupting it.
  HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_FOCUS, nullptr, NoteFocus,
                                       GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
  ASSERT_NE(hook, nullptr);
  // Index 2 must come out as child 3, and -1, no item, as the window itself.
  backend_->AccessibleFocusChanged(window_, 2);
  backend_->AccessibleFocusChanged(window_, -1);
  // Out-of-context events arrive as this thread takes its messages.
  for (int round = 0; round < 20 && events.size() < 2; ++round) {
    // Ends as soon as two events have come, and gives up after 20 rounds of at least about 10 ms,
    // so a missing event fails the comparison below and does not hang the test.
    TakeEvents();
    Sleep(10);
  }
  // Unhooked before the pointer is cleared, and both before `events` goes out of scope, so the
  // callback cannot write to a list that is gone.
  UnhookWinEvent(hook);
  gFocusEvents = nullptr;
  std::vector<LONG> children;
  for (const FocusEvent& event : events) {
    // The hook hears focus events for any object of the process; only those for this window's
    // client area count.
    if (event.Window == hwnd_ && event.Object == OBJID_CLIENT) children.push_back(event.Child);
  }
  // The order is checked too: the item first, then the window.
  EXPECT_EQ(children, (std::vector<LONG>{3, CHILDID_SELF}));
}

}  // namespace
