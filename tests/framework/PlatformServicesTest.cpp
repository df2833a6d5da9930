#include "framework/PlatformServices.h"

#include <gtest/gtest.h>

#include "graphics/Color.h"
#include "graphics/DrawText.h"
#include "platform/FixedMetricText.h"
#include "platform/headless/HeadlessBackend.h"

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
  platform::FixedMetricText outerText;
  platform::FixedMetricText innerText;
  EXPECT_EQ(Installed().ButtonFace, clBlack);
  EXPECT_EQ(Installed().Text, nullptr);
  {
    ScopedPlatform outer({&outerBackend, nullptr, &outerText});
    EXPECT_EQ(Installed().ButtonFace, 0x10000Fu);
    EXPECT_EQ(Installed().Text, &outerText);
    {
      ScopedPlatform inner({&innerBackend, nullptr, &innerText});
      EXPECT_EQ(Installed().ButtonFace, 0x20000Fu);
      EXPECT_EQ(Installed().Text, &innerText);
      {
        ScopedPlatform bare({nullptr, nullptr, nullptr});
        EXPECT_EQ(Installed().ButtonFace, clBlack);
        EXPECT_EQ(Installed().Text, nullptr);
      }
      EXPECT_EQ(Installed().ButtonFace, 0x20000Fu);
      EXPECT_EQ(Installed().Text, &innerText);
      EXPECT_EQ(Platform().Backend, &innerBackend);
    }
    EXPECT_EQ(Installed().ButtonFace, 0x10000Fu);
    EXPECT_EQ(Installed().Text, &outerText);
  }
  EXPECT_EQ(Installed().ButtonFace, clBlack);
  EXPECT_EQ(Installed().Text, nullptr);
  EXPECT_EQ(Platform().Backend, nullptr);
}

}  // namespace
