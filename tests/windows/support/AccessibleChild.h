#pragma once
// The VARIANT that names a child of an IAccessible (CHILDID_SELF for the
// object itself), for the tests' screen-reader side.

#include <windows.h>
// After windows.h, which it needs.
#include <oleauto.h>

inline VARIANT AccessibleChild(long id) {
  VARIANT child;
  VariantInit(&child);
  child.vt = VT_I4;
  child.lVal = id;
  return child;
}
