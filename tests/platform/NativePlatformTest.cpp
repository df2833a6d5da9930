#include "platform/NativePlatform.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/DeferredWindowBackend.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/linux/StartupHeap.h"
#include "platform/linux/x11/X11Backend.h"
#include "tests/platform/XvfbServer.h"

namespace {

using platform::CreateNativePlatform;
using platform::HeadlessBackend;
using platform::X11Backend;

// Sets an environment variable for one test (null: unsets it) and puts the
// old value back.
class EnvironmentVariable {
 public:
  EnvironmentVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) saved_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~EnvironmentVariable() {
    if (saved_) {
      setenv(name_, saved_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

// $DISPLAY for one test, with no Wayland session or forced backend around
// it: a developer's own session must not choose for the test.
class DisplayVariable {
 public:
  explicit DisplayVariable(const char* value) : display_("DISPLAY", value) {}

 private:
  EnvironmentVariable display_;
  EnvironmentVariable wayland_{"WAYLAND_DISPLAY", nullptr};
  EnvironmentVariable forced_{"QUELLON_BACKEND", nullptr};
};

// The backend the platform's windows end up on: an X11 one is still being
// connected to when the platform is made, and stands in until it is.
platform::IWindowBackend* Resolved(platform::IWindowBackend* backend) {
  auto* deferred = dynamic_cast<platform::DeferredWindowBackend*>(backend);
  return deferred != nullptr ? &deferred->Target() : backend;
}

void ExpectTheOtherPieces(const platform::NativePlatform& native) {
  EXPECT_NE(native.System(), nullptr);
  EXPECT_NE(native.Text(), nullptr);
}

TEST(NativePlatformTest, WithoutADisplayWindowsLiveInMemory) {
  for (const char* display : {static_cast<const char*>(nullptr), "", ":4095"}) {
    DisplayVariable variable(display);
    auto native = CreateNativePlatform(true);
    ASSERT_NE(native, nullptr);
    EXPECT_FALSE(native->HasDisplay()) << (display ? display : "unset");
    EXPECT_NE(dynamic_cast<HeadlessBackend*>(Resolved(native->Backend())), nullptr);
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
  EXPECT_NE(dynamic_cast<X11Backend*>(Resolved(native->Backend())), nullptr);
  ExpectTheOtherPieces(*native);
  EXPECT_EQ(native->Backend()->PrimaryScreenBounds(), (platform::Rect{0, 0, 1024, 768}));
  native.reset();

  auto headless = CreateNativePlatform(false);
  EXPECT_FALSE(headless->HasDisplay());
  EXPECT_NE(dynamic_cast<HeadlessBackend*>(headless->Backend()), nullptr);
}

// A program may end before its display has answered: the connection still
// being made is let go, and closed by the thread that makes it.
TEST(NativePlatformTest, APlatformEndedBeforeItsDisplayIsUsedEndsCleanly) {
  testsupport::XvfbServer server;
  ASSERT_TRUE(server.Started()) << server.Error();
  DisplayVariable variable(server.Name().c_str());
  for (int i = 0; i < 3; ++i) {
    auto native = CreateNativePlatform(true);
    ASSERT_NE(native, nullptr);
  }
  auto native = CreateNativePlatform(true);
  EXPECT_TRUE(native->HasDisplay());
}

// Whether every page of the block is in memory.
bool Resident(void* block, std::size_t bytes) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto first = reinterpret_cast<std::uintptr_t>(block) & ~(page - 1);
  const auto end = reinterpret_cast<std::uintptr_t>(block) + bytes;
  std::vector<unsigned char> pages((end - first + page - 1) / page);
  if (mincore(reinterpret_cast<void*>(first), end - first, pages.data()) != 0) return false;
  for (unsigned char state : pages) {
    if ((state & 1) == 0) return false;
  }
  return true;
}

TEST(StartupHeapTest, TheAllocationsToComeFindTheirPagesInMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator keeps no heap of malloc's own";
#endif
  // Each test runs in a fresh process under CTest: nothing else has been
  // freed into the heap to make the blocks resident by chance.
  platform::PopulateStartupHeap(512 * 1024);
  std::vector<void*> blocks;
  bool resident = true;
  for (int i = 0; i < 6; ++i) {
    void* block = std::malloc(64 * 1024);
    ASSERT_NE(block, nullptr);
    blocks.push_back(block);
    resident = resident && Resident(block, 64 * 1024);
  }
  for (void* block : blocks) std::free(block);
  EXPECT_TRUE(resident);
}

}  // namespace
