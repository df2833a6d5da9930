// The X11 backend chosen with a Wayland compositor within reach: forced by
// QUELLON_BACKEND=x11, the program opens its X11 window and loads no
// Wayland library.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/e2e/ProgramFixture.h"
#include "tests/wayland/TestCompositorServer.h"

namespace {

using BackendChoiceTest = e2e::ProgramFixture;

TEST_F(BackendChoiceTest, ForcedX11LoadsNoWaylandLibrary) {
  wayland_e2e::TestCompositorServer compositor;
  ASSERT_TRUE(compositor.Start(120)) << compositor.Error();
  ASSERT_TRUE(mock_.Start());
  ASSERT_NO_FATAL_FAILURE(
      LaunchWindow(e2e::MainWindowPicture(Resources(), 0),
                   ProgramOptions({QUELLON_BINARY},
                                  {{"QUELLON_BACKEND", "x11"},
                                   {"WAYLAND_DISPLAY", compositor.SocketName()},
                                   {"XDG_RUNTIME_DIR", compositor.RuntimeDirectory().string()}})));
  std::ifstream maps("/proc/" + std::to_string(program_->Pid()) + "/maps");
  std::ostringstream text;
  text << maps.rdbuf();
  EXPECT_EQ(text.str().find("libwayland-client"), std::string::npos) << text.str();
  ASSERT_NO_FATAL_FAILURE(CloseWithCloseButton());
}

}  // namespace
