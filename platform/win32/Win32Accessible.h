#pragma once
// A window's accessible content as Active Accessibility (MSAA) sees it: an
// IAccessible for the window's client area, whose simple children
// (child ids 1..n) are the content's items in reading order.
//
// oleacc.dll (and through it ole32 and oleaut32) is loaded from the
// system's folder on the first WM_GETOBJECT only, so that a program no
// assistive technology looks at never loads it. A request to act is posted
// to the window as kAccessibleActionMessage (wParam: the item's index),
// for the window procedure to hand to the framework on the GUI thread.
//
// The object may outlive its window and the content: clients hold it as
// long as they like. Once Disconnect() is called every call but
// reference counting answers CO_E_OBJNOTCONNECTED.

#include <windows.h>
// After windows.h, which it needs.
#include <oleacc.h>

#include <atomic>

#include "platform/Accessibility.h"

namespace platform {

inline constexpr UINT kAccessibleActionMessage = WM_APP + 0x0A11;

class Win32Accessible final : public IAccessible {
 public:
  // The content is asked on every call, on the window's thread.
  Win32Accessible(HWND window, IAccessibleContent* content);
  Win32Accessible(const Win32Accessible&) = delete;
  Win32Accessible& operator=(const Win32Accessible&) = delete;

  // The answer to WM_GETOBJECT for OBJID_CLIENT; 0 when the system's
  // accessibility library is not to be had.
  LRESULT Answer(WPARAM wParam);
  void SetContent(IAccessibleContent* content) { content_ = content; }
  // The content is gone: clients in other processes are cut off, those in
  // this one hear CO_E_OBJNOTCONNECTED from now on.
  void Disconnect();

  // --- IUnknown ---
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // --- IDispatch: only the type information count is answered ---
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) override;

  // --- IAccessible ---
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override;
  HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override;
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override;
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override;
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override;
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override;
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override;
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override;
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override;
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override;
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override;
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focused) override;
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selected) override;
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override;
  HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override;
  HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                        VARIANT child) override;
  HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override;
  HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* child) override;
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override;
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override;
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override;

 private:
  ~Win32Accessible() = default;
  // The item a child id names (the frame for CHILDID_SELF); an error when
  // the object is cut off or the id names nothing.
  HRESULT Describe(const VARIANT& child, AccessibleItem& item, long* id = nullptr);

  std::atomic<ULONG> references_{1};
  HWND window_;
  IAccessibleContent* content_;
};

}  // namespace platform
