// What the AT-SPI objects say of themselves, without a bus: which object
// paths name an object (any peer on the bus may send any path), and the
// extents in each coordinate type.

#include "platform/linux/atspi/AtSpiTree.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using platform::AccessibleItem;
using platform::AtSpiTree;
using platform::Rect;
using Level = AtSpiTree::Level;

// Two items side by side in a frame that has no name, so that the fallback to the application's
// name can be tested.
class TwoItems : public platform::IAccessibleContent {
 public:
  AccessibleItem Frame() override { return {}; }
  int ItemCount() override { return 2; }
  AccessibleItem Item(int index) override {
    AccessibleItem item;
    item.Name = index == 0 ? "Lock Console" : "Caf\xE9";  // Latin-1, as layouts store it
    // Relative to the window: item 0 covers 10 to 42 across and item 1 covers 50 to 82, which
    // leaves a gap of 8 pixels.
    item.Bounds = {10 + 40 * index, 20, 42 + 40 * index, 52};
    return item;
  }
};

// A window of 228 x 69 whose left and top differ, so that swapped axes would show in the results.
const Rect kWindowOnScreen{300, 200, 528, 269};

class AtSpiTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.SetApplicationName("Quellon 2007");
    tree_.SetContent(7, &content_);
  }
  // Declared before the tree, which is given a pointer to it, so that it is destroyed after the
  // tree.
  TwoItems content_;
  // The tree asks this function where a window is on the screen, so no real window is needed.
  AtSpiTree tree_{[](platform::WindowId) { return kWindowOnScreen; }};
};

struct PathCase {
  const char* Path;
  std::optional<AtSpiTree::Node> Found;
};

TEST_F(AtSpiTreeTest, OnlyPathsOfExistingObjectsNameOne) {
  // The last part must be a window number, with an optional underscore and item index, in plain
  // digits to the end. A number too large for its type must fail: 4294967303 cut to 32 bits would
  // be 7 and would name the existing window.
  const PathCase cases[] = {
      {"/org/a11y/atspi/accessible/root", AtSpiTree::Node{}},
      {"/org/a11y/atspi/accessible/7", AtSpiTree::Node{Level::Frame, 7, -1}},
      {"/org/a11y/atspi/accessible/7_0", AtSpiTree::Node{Level::Item, 7, 0}},
      {"/org/a11y/atspi/accessible/7_1", AtSpiTree::Node{Level::Item, 7, 1}},
      {"/org/a11y/atspi/accessible/7_2", std::nullopt},  // one past the items
      {"/org/a11y/atspi/accessible/8", std::nullopt},    // a window without content
      {"/org/a11y/atspi/accessible/0", std::nullopt},    // no window
      {"/org/a11y/atspi/accessible/7_", std::nullopt},
      {"/org/a11y/atspi/accessible/7_-1", std::nullopt},
      {"/org/a11y/atspi/accessible/7_+1", std::nullopt},
      {"/org/a11y/atspi/accessible/7_1x", std::nullopt},
      {"/org/a11y/atspi/accessible/7_99999999999999999999", std::nullopt},
      {"/org/a11y/atspi/accessible/4294967303", std::nullopt},  // 7 + 2^32
      {"/org/a11y/atspi/accessible/", std::nullopt},
      {"/org/a11y/atspi/accessible", std::nullopt},
      {"/org/a11y/atspi/accessiblex/7", std::nullopt},
      {"/org/a11y/atspi/accessible/7/0", std::nullopt},
      {"", std::nullopt},
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(tree_.Find(c.Path), c.Found) << c.Path;
    // A path that was found must also come back unchanged from PathOf, so each object has one
    // spelling.
    if (c.Found) {
      EXPECT_EQ(AtSpiTree::PathOf(*c.Found), c.Path);
    }
  }
}

TEST_F(AtSpiTreeTest, AWithdrawnWindowsObjectsAreGone) {
  // Null content withdraws the window: its frame, its items and its place among the root's
  // children go together.
  tree_.SetContent(7, nullptr);
  EXPECT_EQ(tree_.Find("/org/a11y/atspi/accessible/7"), std::nullopt);
  EXPECT_EQ(tree_.Find("/org/a11y/atspi/accessible/7_0"), std::nullopt);
  EXPECT_TRUE(tree_.Children(AtSpiTree::Node{}).empty());
}

TEST_F(AtSpiTreeTest, ExtentsFollowTheCoordinateType) {
  const AtSpiTree::Node frame{Level::Frame, 7, -1};
  const AtSpiTree::Node item{Level::Item, 7, 1};
  using C = AtSpiTree::Coordinates;
  EXPECT_EQ(tree_.Extents(frame, C::Screen), kWindowOnScreen);
  EXPECT_EQ(tree_.Extents(frame, C::Window), (Rect{0, 0, 228, 69}));
  // Item 1 starts at 50, 20 in the window, and the window at 300, 200, which gives 350, 220. Its
  // parent is the frame, so parent and window coordinates agree.
  EXPECT_EQ(tree_.Extents(item, C::Screen), (Rect{350, 220, 382, 252}));
  EXPECT_EQ(tree_.Extents(item, C::Window), (Rect{50, 20, 82, 52}));
  EXPECT_EQ(tree_.Extents(item, C::Parent), (Rect{50, 20, 82, 52}));
  EXPECT_EQ(tree_.ItemAt(frame, {360, 230}, C::Screen), item);
  // The point is inside the frame but left of and above item 0, so no item is found, and the frame
  // is not returned in its place.
  EXPECT_EQ(tree_.ItemAt(frame, {5, 5}, C::Window), std::nullopt);
}

TEST_F(AtSpiTreeTest, NamesGoOutAsUtf8) {
  // The Latin-1 byte E9 becomes the two bytes C3 A9.
  EXPECT_EQ(tree_.Name(AtSpiTree::Node{Level::Item, 7, 1}), "Caf\xC3\xA9");
  // A frame without a name of its own goes by the application's.
  EXPECT_EQ(tree_.Name(AtSpiTree::Node{Level::Frame, 7, -1}), "Quellon 2007");
}

}  // namespace
