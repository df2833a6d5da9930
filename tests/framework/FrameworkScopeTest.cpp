#include "framework/FrameworkScope.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "framework/Application.h"
#include "framework/Form.h"
#include "framework/Screen.h"
#include "framework/SysUtils.h"
#include "tests/support/HeadlessPlatform.h"

namespace {

// Services for the scope, and others installed after them and so in place
// when the scope starts, so that the test can tell which of them the scope
// uses and which its end puts back.
class FrameworkScopeTest : public ::testing::Test {
 protected:
  HeadlessPlatform scoped_;
  HeadlessPlatform installed_;
};

TEST_F(FrameworkScopeTest, BringsTheUnitsUpOnItsServices) {
  scoped_.System().Version = {6, 1, 7601, platform::kVerPlatformWin32NT};
  TFrameworkScope framework(scoped_.Services(), {"quellon", "/LOCK"});
  EXPECT_EQ(Platform().Backend, &scoped_.Backend());
  EXPECT_EQ(Platform().System, &scoped_.System());
  EXPECT_EQ(Win32Platform, platform::kVerPlatformWin32NT);
  EXPECT_EQ(Win32MajorVersion, 6u);
  EXPECT_EQ(Win32MinorVersion, 1u);
  EXPECT_EQ(ParamCount(), 1);
  EXPECT_EQ(ParamStr(1), "/LOCK");
  ASSERT_NE(Application, nullptr);
  ASSERT_NE(Screen, nullptr);
  EXPECT_EQ(Screen->Width(), scoped_.Backend().PrimaryScreenBounds().Width());
}

// The application takes its forms down while the services they were made on
// are still installed: their windows go back to that backend, not to the
// one installed before.
TEST_F(FrameworkScopeTest, FormsGiveTheirWindowsBackBeforeTheServicesGo) {
  platform::WindowId window = 0;
  {
    TFrameworkScope framework(scoped_.Services());
    auto* form = new TForm(Application);
    form->Show();
    window = form->WindowHandle();
    ASSERT_NE(scoped_.Backend().Find(window), nullptr);
  }
  EXPECT_TRUE(scoped_.Backend().Find(window)->Destroyed);
  EXPECT_EQ(Application, nullptr);
  EXPECT_EQ(Screen, nullptr);
  EXPECT_EQ(Platform().Backend, &installed_.Backend());
  EXPECT_EQ(Platform().System, &installed_.System());
  EXPECT_EQ(Platform().Text, &installed_.Text());
}

TEST_F(FrameworkScopeTest, AMissingServiceIsRefusedBeforeAnythingIsMade) {
  PlatformServices services = scoped_.Services();
  services.System = nullptr;
  EXPECT_THROW(TFrameworkScope framework(services), std::invalid_argument);
  EXPECT_EQ(Application, nullptr);
  EXPECT_EQ(Screen, nullptr);
  EXPECT_EQ(Platform().Backend, &installed_.Backend());
}

}  // namespace
