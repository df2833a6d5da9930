#include "framework/PlatformServices.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "graphics/Color.h"
#include "graphics/DrawText.h"
#include "platform/FixedMetricText.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/recording/RecordingSystem.h"

namespace {

// A backend whose system colours tell it apart from another.
class TintedBackend : public platform::HeadlessBackend {
 public:
  explicit TintedBackend(std::uint32_t tint) : tint_(tint) {}
  std::uint32_t GetSysColor(int index) override {
    return tint_ + static_cast<std::uint32_t>(index);
  }

 private:
  std::uint32_t tint_;
};

// What graphics draws with, as the framework installed it.
struct Drawing {
  TColor ButtonFace;
  platform::ITextEngine* Text;
};

Drawing Installed() {
  return {ColorToRGB(clBtnFace), TextEngine()};
}

TEST(PlatformServicesTest, ScopesHandGraphicsTheirColoursAndTextAndTakeThemBack) {
  TintedBackend outerBackend(0x100000);
  TintedBackend innerBackend(0x200000);
  platform::RecordingSystem system;
  platform::FixedMetricText outerText;
  platform::FixedMetricText innerText;
  EXPECT_EQ(Installed().ButtonFace, clBlack);
  EXPECT_EQ(Installed().Text, nullptr);
  {
    ScopedPlatform outer({&outerBackend, &system, &outerText});
    EXPECT_EQ(Installed().ButtonFace, 0x10000Fu);
    EXPECT_EQ(Installed().Text, &outerText);
    {
      ScopedPlatform inner({&innerBackend, &system, &innerText});
      EXPECT_EQ(Installed().ButtonFace, 0x20000Fu);
      EXPECT_EQ(Installed().Text, &innerText);
      EXPECT_EQ(Platform().Backend, &innerBackend);
    }
    EXPECT_EQ(Installed().ButtonFace, 0x10000Fu);
    EXPECT_EQ(Installed().Text, &outerText);
    EXPECT_EQ(Platform().Backend, &outerBackend);
  }
  // Back to nothing installed, as before the first scope.
  EXPECT_EQ(Installed().ButtonFace, clBlack);
  EXPECT_EQ(Installed().Text, nullptr);
  EXPECT_EQ(Platform().Backend, nullptr);
  EXPECT_EQ(Platform().System, nullptr);
}

// The framework uses the services without asking whether they are there, so
// a missing one is refused where it is handed over, and what was installed
// stays.
TEST(PlatformServicesTest, AMissingServiceIsRefusedAndLeavesTheInstalledOnes) {
  TintedBackend backend(0x100000);
  platform::RecordingSystem system;
  platform::FixedMetricText text;
  ScopedPlatform installed({&backend, &system, &text});
  // What the refused services do name is not taken either.
  TintedBackend other(0x200000);
  platform::RecordingSystem otherSystem;
  platform::FixedMetricText otherText;
  struct Case {
    const char* Missing;
    PlatformServices Services;
  } cases[] = {
      {"backend", {nullptr, &otherSystem, &otherText}},
      {"system", {&other, nullptr, &otherText}},
      {"text", {&other, &otherSystem, nullptr}},
      {"all", {}},
  };
  for (const Case& c : cases) {
    EXPECT_THROW(InstallPlatform(c.Services), std::invalid_argument) << c.Missing;
    EXPECT_THROW(ScopedPlatform scope(c.Services), std::invalid_argument) << c.Missing;
    EXPECT_EQ(Platform().Backend, &backend) << c.Missing;
    EXPECT_EQ(Platform().System, &system) << c.Missing;
    EXPECT_EQ(Platform().Text, &text) << c.Missing;
    EXPECT_EQ(Installed().ButtonFace, 0x10000Fu) << c.Missing;
    EXPECT_EQ(Installed().Text, &text) << c.Missing;
  }
}

}  // namespace
