// The object paths a screen reader's requests name, as the AT-SPI bridge
// reads them: any path finds an object that exists now or none, the object
// found is the one its own path names, and every question about it stays
// within the content. The first byte picks a coordinate type and a point.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "platform/linux/atspi/AtSpiTree.h"

namespace {

using platform::AccessibleItem;
using platform::AtSpiTree;

// A frame with seven items, as the main window has.
class SevenItems : public platform::IAccessibleContent {
 public:
  AccessibleItem Frame() override {
    AccessibleItem frame;
    frame.Name = "Quellon 2007";
    frame.Role = platform::AccessibleRole::Frame;
    frame.Bounds = {0, 0, 228, 69};
    return frame;
  }
  int ItemCount() override { return 7; }
  AccessibleItem Item(int index) override {
    FuzzCheck(index >= 0 && index < 7, "an item asked for outside the content");
    AccessibleItem item;
    item.Name = "item " + std::to_string(index);
    item.Role = index == 6 ? platform::AccessibleRole::Link : platform::AccessibleRole::PushButton;
    item.Bounds = {5 + 36 * index, 28, 41 + 36 * index, 64};
    item.Focusable = true;
    item.Focused = index == 2;
    return item;
  }
};

// `path` as the bridge itself writes it: its numbers without leading zeros.
std::string Canonical(const std::string& path) {
  const std::string prefix = std::string(AtSpiTree::kPathPrefix) + "/";
  if (path.rfind(prefix, 0) != 0 || path == AtSpiTree::kRootPath) return path;
  std::string out = prefix;
  bool leading = true;
  for (std::size_t i = prefix.size(); i < path.size(); ++i) {
    const char c = path[i];
    const bool last = i + 1 == path.size() || path[i + 1] == '_';
    if (leading && c == '0' && !last) continue;
    leading = c == '_';
    out += c;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static SevenItems first;
  static SevenItems second;
  AtSpiTree tree([](platform::WindowId window) {
    return platform::Rect{100 * static_cast<int>(window), 50, 100 * static_cast<int>(window) + 228,
                          119};
  });
  tree.SetApplicationName("Quellon 2007");
  tree.SetContent(1, &first);
  tree.SetContent(4294967295u, &second);

  const std::uint8_t pick = size > 0 ? data[0] : 0;
  const std::string path(reinterpret_cast<const char*>(data) + (size > 0 ? 1 : 0),
                         size > 0 ? size - 1 : 0);
  const auto node = tree.Find(path);
  if (!node) return 0;
  FuzzCheck(AtSpiTree::PathOf(*node) == Canonical(path), "a path finds another object");
  const auto again = tree.Find(AtSpiTree::PathOf(*node));
  FuzzCheck(again && *again == *node, "an object's own path names another object");
  if (node->Kind == AtSpiTree::Level::Item) {
    FuzzCheck(node->Index >= 0 && node->Index < 7, "an item beyond its frame's content");
  }

  tree.Name(*node);
  tree.Role(*node);
  tree.States(*node);
  tree.IndexInParent(*node);
  for (const AtSpiTree::Node& child : tree.Children(*node)) {
    const auto parent = tree.Parent(child);
    FuzzCheck(parent && *parent == *node, "a child whose parent is another object");
  }
  const auto coordinates = static_cast<AtSpiTree::Coordinates>(pick % 4);
  tree.Extents(*node, coordinates);
  if (node->Kind == AtSpiTree::Level::Frame) {
    const platform::Point point{(pick >> 2) * 8 - 100, (pick & 3) * 30};
    if (const auto item = tree.ItemAt(*node, point, coordinates)) {
      FuzzCheck(item->Window == node->Window && item->Index >= 0 && item->Index < 7,
                "a point on an item of another frame, or of none");
    }
  }
  return 0;
}
