#pragma once
// The objects a program shows assistive technology over AT-SPI, and what
// each says of itself: the application at the root, one frame per window
// that has accessible content, and the frame's items. Knows nothing of the
// bus: it answers from the windows' IAccessibleContent, asked anew at each
// question, on the GUI thread.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Accessibility.h"
#include "platform/Geometry.h"
#include "platform/WindowId.h"

namespace platform {

class AtSpiTree {
 public:
  enum class Level : std::uint8_t { Root, Frame, Item };
  struct Node {
    Level Kind = Level::Root;
    WindowId Window = 0;
    int Index = -1;  // the item's index in its frame; -1 for a root or frame
    bool operator==(const Node&) const = default;
  };

  // AT-SPI's coordinate types (GetExtents and friends).
  enum class Coordinates : std::uint32_t { Screen = 0, Window = 1, Parent = 2 };

  // `screenBoundsOf` gives a window's bounds on the screen.
  explicit AtSpiTree(std::function<Rect(WindowId)> screenBoundsOf);

  void SetApplicationName(std::string name) { applicationName_ = std::move(name); }  // UTF-8
  const std::string& ApplicationName() const { return applicationName_; }
  // Null withdraws the window's content. Returns the frame's index among the
  // frames (its index before withdrawal), or -1 when nothing changed.
  int SetContent(WindowId window, IAccessibleContent* content);

  static constexpr const char* kRootPath = "/org/a11y/atspi/accessible/root";
  static constexpr const char* kPathPrefix = "/org/a11y/atspi/accessible";
  // The object at `path`, when it exists now.
  std::optional<Node> Find(const std::string& path);
  static std::string PathOf(const Node& node);

  std::string Name(const Node& node);
  // AT-SPI role numbers: application 75, frame 23, push button 43, link 88.
  static std::uint32_t Role(const Node& node, AccessibleRole itemRole);
  std::uint32_t Role(const Node& node);
  static const char* RoleName(std::uint32_t role);
  // The state set as AT-SPI sends it: bit n of the 64 in two words.
  std::array<std::uint32_t, 2> States(const Node& node);
  std::vector<Node> Children(const Node& node);
  int IndexInParent(const Node& node);
  std::optional<Node> Parent(const Node& node);
  Rect Extents(const Node& node, Coordinates coordinates);
  // The item of `frame` at the point, when there is one.
  std::optional<Node> ItemAt(const Node& frame, Point point, Coordinates coordinates);
  // The item as its content describes it (Node must be an item).
  AccessibleItem Describe(const Node& node);
  // Every frame and item, parents before their children.
  std::vector<Node> All();

 private:
  struct Frame {
    WindowId Window;
    IAccessibleContent* Content;
  };
  IAccessibleContent* ContentOf(WindowId window) const;

  std::function<Rect(WindowId)> screenBoundsOf_;
  std::string applicationName_;
  std::vector<Frame> frames_;  // in the order the windows got content
};

}  // namespace platform
