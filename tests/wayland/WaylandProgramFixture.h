#pragma once
// The fixture of the Wayland end-to-end tests: a private folder, the mock
// logind on private buses (started by each test as it needs), the program
// started as a client of a test's compositor, and the pictures it is held
// against: the previewer's at a scale, and a screenshot's box.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "graphics/PixelBuffer.h"
#include "tests/e2e/ChildProcess.h"
#include "tests/e2e/MainWindowPicture.h"
#include "tests/e2e/ProgramFixture.h"
#include "tests/support/MockLogind.h"
#include "tests/wayland/WaylandServer.h"

#ifndef QUELLON_BINARY
#error "QUELLON_BINARY must name the program under test"
#endif
#ifndef QUELLON_PREVIEW
#error "QUELLON_PREVIEW must name the layout previewer"
#endif
#ifndef QUELLON_SOURCE_DIR
#error "QUELLON_SOURCE_DIR must name the source tree"
#endif

namespace wayland_e2e {

// A box of a picture, in its pixels.
struct Box {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
  friend bool operator==(const Box&, const Box&) = default;
};
void PrintTo(const Box& box, std::ostream* out);

// Where a centred layer surface of the main window's size lies on the
// 1024 x 768 output at integer `scale`, in buffer pixels: the compositor
// centres it in logical pixels, each half rounded down.
Box CentredLayerSurface(int scale);

TPixelBuffer Crop(const TPixelBuffer& picture, const Box& box);
// Where `part` lies whole in `picture`, pixel for pixel (the first place,
// row by row); nothing when it is nowhere.
std::optional<Box> Find(const TPixelBuffer& picture, const TPixelBuffer& part);
// A binary PPM, which bare_wayland shows.
void WritePpm(const std::filesystem::path& path, const TPixelBuffer& picture);

class WaylandProgramFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  const std::filesystem::path& Directory() const { return directory_; }
  std::string Resources() const { return std::string(QUELLON_SOURCE_DIR) + "/resources"; }
  std::filesystem::path ErrorLog() const { return directory_ / "stderr.txt"; }
  // What the program wrote on standard error, for failure messages.
  std::string ProgramErrors() const;

  // The previewer's picture of the main window at `factor` ("1", "1.5").
  TPixelBuffer Preview(const std::string& factor);

  // Starts the program as a client of `server` (no DISPLAY), with the
  // mock's buses, a private home and cache, and `changes` on top.
  void StartProgram(const WaylandServer& server, const Environment& changes = {});
  // The program must end with 0 within the patience.
  void ExpectProgramEndsCleanly();
  // The calls the mock logind has received, once there are at least
  // `count` (or the patience ran out).
  e2e::Lines WaitForCalls(std::size_t count);

  // Takes screenshots with `shoot` (which writes a PNG at the path it is
  // given) until `box` of one equals `expected` pixel for pixel; the
  // differences of the last, empty on success.
  template <typename Shoot>
  std::string WaitForScreen(Shoot shoot, const Box& box, const TPixelBuffer& expected);
  // One screenshot by `shoot`, read back; empty on failure (with a
  // failure added).
  template <typename Shoot>
  TPixelBuffer Screen(Shoot shoot);

  MockLogind mock_;
  std::unique_ptr<e2e::ChildProcess> program_;

 private:
  std::string ReadScreen(bool shot, const std::string& error, TPixelBuffer& picture);
  std::filesystem::path directory_;
  int shots_ = 0;
};

template <typename Shoot>
TPixelBuffer WaylandProgramFixture::Screen(Shoot shoot) {
  const std::string path = (directory_ / ("shot-" + std::to_string(++shots_) + ".png")).string();
  std::string error;
  const bool shot = shoot(path, &error);
  TPixelBuffer picture;
  const std::string fault = ReadScreen(shot, shot ? path : error, picture);
  EXPECT_EQ(fault, "");
  return picture;
}

template <typename Shoot>
std::string WaylandProgramFixture::WaitForScreen(Shoot shoot, const Box& box,
                                                 const TPixelBuffer& expected) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  for (;;) {
    const TPixelBuffer screen = Screen(shoot);
    if (screen.Width() == 0) return "no screenshot";
    std::string differences = e2e::Differences(Crop(screen, box), e2e::Exactly(expected));
    if (differences.empty() || std::chrono::steady_clock::now() >= deadline) return differences;
  }
}

}  // namespace wayland_e2e
