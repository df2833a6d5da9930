#include "platform/linux/wayland/WaylandBackend.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace {

using platform::WaylandBackend;
using namespace std::chrono_literals;

// A client library without the functions the glue needs, or no library at
// all, means no backend, not a crash. (Loading happens once per process:
// these fail before anything loads, and the last case loads it for real.)
TEST(WaylandBackendTest, MissingLibrariesOrCompositorsGiveNoBackend) {
  WaylandBackend::Options options;
  options.DisplayName = "/nonexistent/wayland-socket";
  options.Libraries.Client = "libquellon-no-such-library.so.0";
  EXPECT_EQ(WaylandBackend::Open(options), nullptr);
  // Present, but without wl_display_connect and the rest.
  options.Libraries.Client = "libxkbcommon.so.0";
  EXPECT_EQ(WaylandBackend::Open(options), nullptr);
  options.Libraries = {};
  EXPECT_EQ(WaylandBackend::Open(options), nullptr);
}

// A socket that accepts the connection and never answers: the open gives
// up at its timeout.
TEST(WaylandBackendTest, ACompositorThatNeverAnswersIsGivenUp) {
  char directory[] = "/tmp/quellon-wayland-XXXXXX";
  ASSERT_NE(mkdtemp(directory), nullptr);
  std::string path = std::string(directory) + "/silent";
  int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 4), 0);

  WaylandBackend::Options options;
  options.DisplayName = path;
  options.AnswerTimeout = 300ms;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(WaylandBackend::Open(options), nullptr);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);

  close(listener);
  unlink(path.c_str());
  rmdir(directory);
}

}  // namespace
