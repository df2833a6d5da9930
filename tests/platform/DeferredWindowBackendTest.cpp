/*
 * Checks, with a factory that counts its calls, that the deferred backend is made once, when first
 * needed, and that later calls reach that same object.
 */
#include "platform/DeferredWindowBackend.h"

#include <gtest/gtest.h>

#include "platform/headless/HeadlessBackend.h"

namespace {

using platform::DeferredWindowBackend;
using platform::HeadlessBackend;

TEST(DeferredWindowBackendTest, TheBackendIsMadeOnceAtTheFirstMemberThatNeedsIt) {
  // Declared before the deferred backend, so it outlives the object that points to it.
  HeadlessBackend real;
  real.SetScreenPixelsPerInch(144);
  int made = 0;
  DeferredWindowBackend deferred([&] {
    ++made;
    return &real;
  });

  // The application's title waits for the backend rather than making it.
  deferred.SetApplicationTitle("first");
  deferred.SetApplicationTitle("Quellon 2007");
  EXPECT_EQ(made, 0);
  EXPECT_EQ(real.ApplicationTitle(), "");

  // A question needs a real answer, so this makes the backend, which receives only the last title
  // set.
  EXPECT_EQ(deferred.ScreenPixelsPerInch(), 144);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(real.ApplicationTitle(), "Quellon 2007");

  platform::WindowParams params;
  params.Width = 228;
  params.Height = 69;
  platform::WindowId window = deferred.CreateNativeWindow(params);
  deferred.SetApplicationTitle("later");
  EXPECT_EQ(real.GetWindowBounds(window).Width(), 228);
  EXPECT_EQ(real.ApplicationTitle(), "later");
  EXPECT_EQ(&deferred.Target(), &real);
  EXPECT_EQ(made, 1);
}

}  // namespace
