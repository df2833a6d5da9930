#include "platform/NativePlatform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/headless/HeadlessBackend.h"
#include "platform/linux/X11Backend.h"
#include "tests/platform/XvfbServer.h"

namespace {

using platform::CreateNativePlatform;
using platform::HeadlessBackend;
using platform::X11Backend;

// Sets $DISPLAY for one test and puts the old value back.
class DisplayVariable {
 public:
  explicit DisplayVariable(const char* value) {
    if (const char* old = std::getenv("DISPLAY")) saved_ = old;
    if (value != nullptr) {
      setenv("DISPLAY", value, 1);
    } else {
      unsetenv("DISPLAY");
    }
  }
  ~DisplayVariable() {
    if (saved_) {
      setenv("DISPLAY", saved_->c_str(), 1);
    } else {
      unsetenv("DISPLAY");
    }
  }

 private:
  std::optional<std::string> saved_;
};

void ExpectTheOtherPieces(const platform::NativePlatform& native) {
#if defined(QUELLON_HAVE_SYSTEM_LINUX)
  EXPECT_NE(native.System(), nullptr);
#endif
#if defined(QUELLON_HAVE_TEXT_LINUX)
  EXPECT_NE(native.Text(), nullptr);
#endif
}

TEST(NativePlatformTest, WithoutADisplayWindowsLiveInMemory) {
  for (const char* display : {static_cast<const char*>(nullptr), "", ":4095"}) {
    DisplayVariable variable(display);
    auto native = CreateNativePlatform(true);
    ASSERT_NE(native, nullptr);
    EXPECT_FALSE(native->HasDisplay()) << (display ? display : "unset");
    EXPECT_NE(dynamic_cast<HeadlessBackend*>(native->Backend()), nullptr);
    ExpectTheOtherPieces(*native);
    // The stand-in works: a window can be made and shown.
    platform::WindowParams params;
    params.Width = 228;
    params.Height = 69;
    platform::WindowId window = native->Backend()->CreateNativeWindow(params);
    native->Backend()->ShowNativeWindow(window, true);
    EXPECT_EQ(native->Backend()->GetWindowBounds(window).Width(), 228);
  }
}

TEST(NativePlatformTest, ADisplayGivesX11WindowsUnlessNoneIsWanted) {
  testsupport::XvfbServer server;
  ASSERT_TRUE(server.Started()) << server.Error();
  DisplayVariable variable(server.Name().c_str());

  auto native = CreateNativePlatform(true);
  ASSERT_NE(native, nullptr);
  EXPECT_TRUE(native->HasDisplay());
  EXPECT_NE(dynamic_cast<X11Backend*>(native->Backend()), nullptr);
  ExpectTheOtherPieces(*native);
  EXPECT_EQ(native->Backend()->PrimaryScreenBounds(), (platform::Rect{0, 0, 1024, 768}));
  native.reset();

  auto headless = CreateNativePlatform(false);
  EXPECT_FALSE(headless->HasDisplay());
  EXPECT_NE(dynamic_cast<HeadlessBackend*>(headless->Backend()), nullptr);
}

}  // namespace
