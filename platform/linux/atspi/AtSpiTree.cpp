/*
 * Turns object paths into nodes and answers for each node its name, role, states, place and
 * relatives. A node is a plain value of level, window id and item index, so it can outlive the
 * content it names; each answer that needs content looks the window up in frames_ again and asks
 * it anew. Find and PathOf convert between paths and nodes, Children and Parent walk the three
 * levels, and Describe is the one place where an item's or frame's description is fetched and its
 * texts made UTF-8.
 */
#include "platform/linux/atspi/AtSpiTree.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <utility>

#include "platform/TextEngine.h"

namespace platform {

namespace {

// AT-SPI's numbers (its Role and StateType enumerations).
constexpr std::uint32_t kRoleApplication = 75;
constexpr std::uint32_t kRoleFrame = 23;
constexpr std::uint32_t kRolePushButton = 43;
constexpr std::uint32_t kRoleLink = 88;

// Bit positions, not masks: Set turns them into a word and a bit. They are below 32, so they land
// in the first word.
constexpr int kStateActive = 1;
constexpr int kStateEnabled = 8;
constexpr int kStateFocusable = 11;
constexpr int kStateFocused = 12;
constexpr int kStateSensitive = 24;
constexpr int kStateShowing = 25;
constexpr int kStateVisible = 30;

// A whole non-negative decimal number, nothing before or after it.
std::optional<std::uint64_t> ParseNumber(std::string_view text) {
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first non-digit without an error, so "12x" is caught by the end
  // pointer, and a number too big for 64 bits by the error code.
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// State 30 gives word 0, bit 30; a state 33 would give word 1, bit 1.
void Set(std::array<std::uint32_t, 2>& states, int state) {
  states[static_cast<std::size_t>(state / 32)] |= 1U << (state % 32);
}

// The states an item or frame's own flags give it.
void AddFlags(std::array<std::uint32_t, 2>& states, const AccessibleItem& item) {
  // One flag gives two AT-SPI states, here and for Visible, so a client that tests either one gets
  // the same answer.
  if (item.Enabled) {
    Set(states, kStateEnabled);
    Set(states, kStateSensitive);
  }
  if (item.Visible) {
    Set(states, kStateVisible);
    Set(states, kStateShowing);
  }
  if (item.Focusable) Set(states, kStateFocusable);
  if (item.Focused) Set(states, kStateFocused);
}

Rect Offset(const Rect& rect, int dx, int dy) {
  return Rect{rect.Left + dx, rect.Top + dy, rect.Right + dx, rect.Bottom + dy};
}

}  // namespace

AtSpiTree::AtSpiTree(std::function<Rect(WindowId)> screenBoundsOf)
    : screenBoundsOf_(std::move(screenBoundsOf)) {}

int AtSpiTree::SetContent(WindowId window, IAccessibleContent* content) {
  auto found = std::find_if(frames_.begin(), frames_.end(),
                            [window](const Frame& frame) { return frame.Window == window; });
  // For a window not listed yet this equals frames_.size(), the very index push_back gives it
  // below. It is taken first because erase and push_back invalidate the iterator.
  const int index = static_cast<int>(found - frames_.begin());
  if (found != frames_.end()) {
    if (content == nullptr) {
      // The frames behind this one move down by one, and so do their IndexInParent answers.
      frames_.erase(found);
    } else {
      found->Content = content;
    }
    return index;
  }
  if (content == nullptr) return -1;
  frames_.push_back(Frame{window, content});
  return index;
}

// Null means the window has no frame: SetContent erases an entry instead of storing a null
// content.
IAccessibleContent* AtSpiTree::ContentOf(WindowId window) const {
  for (const Frame& frame : frames_) {
    if (frame.Window == window) return frame.Content;
  }
  return nullptr;
}

std::optional<AtSpiTree::Node> AtSpiTree::Find(const std::string& path) {
  // Tested first because "root" is no number and would be refused by the parsing below.
  if (path == kRootPath) return Node{};
  std::string_view rest = path;
  const std::string_view prefix = kPathPrefix;
  // The size test has to come before the character after the prefix is read.
  if (!rest.starts_with(prefix) || rest.size() <= prefix.size() || rest[prefix.size()] != '/') {
    return std::nullopt;
  }
  rest.remove_prefix(prefix.size() + 1);
  const std::size_t separator = rest.find('_');
  // Without a '_' the separator is npos and substr takes all that is left: "7" is the frame of
  // window 7, "7_2" its item 2.
  const auto window = ParseNumber(rest.substr(0, separator));
  if (!window || *window == 0 || *window > UINT32_MAX) return std::nullopt;
  IAccessibleContent* content = ContentOf(static_cast<WindowId>(*window));
  if (content == nullptr) return std::nullopt;
  Node node{Level::Frame, static_cast<WindowId>(*window), -1};
  if (separator == std::string_view::npos) return node;
  const auto index = ParseNumber(rest.substr(separator + 1));
  // A negative count is raised to 0 before the cast; -1 as an unsigned 64-bit number would let
  // almost any index through.
  if (!index || *index >= static_cast<std::uint64_t>(std::max(content->ItemCount(), 0))) {
    return std::nullopt;
  }
  node.Kind = Level::Item;
  node.Index = static_cast<int>(*index);
  return node;
}

// The inverse of Find, built from the node alone: it does not check that the object still exists.
std::string AtSpiTree::PathOf(const Node& node) {
  switch (node.Kind) {
    case Level::Root:
      return kRootPath;
    case Level::Frame:
      return std::string(kPathPrefix) + "/" + std::to_string(node.Window);
    case Level::Item:
      break;
  }
  return std::string(kPathPrefix) + "/" + std::to_string(node.Window) + "_" +
         std::to_string(node.Index);
}

// A window without content gives a default item, not an error. The index is passed on unchecked;
// Find and Children give only indexes below ItemCount.
AccessibleItem AtSpiTree::Describe(const Node& node) {
  IAccessibleContent* content = ContentOf(node.Window);
  if (content == nullptr) return {};
  AccessibleItem item = node.Kind == Level::Item ? content->Item(node.Index) : content->Frame();
  // D-Bus carries UTF-8 only; the framework's texts may be single-byte ones.
  item.Name = TextToUtf8(item.Name);
  item.KeyBinding = TextToUtf8(item.KeyBinding);
  return item;
}

std::string AtSpiTree::Name(const Node& node) {
  if (node.Kind == Level::Root) return applicationName_;
  std::string name = Describe(node).Name;
  // An unnamed frame borrows the application's name, while an unnamed item stays unnamed.
  return name.empty() && node.Kind == Level::Frame ? applicationName_ : name;
}

// Takes the item's role from the caller, so one that already holds a description need not ask the
// content again.
std::uint32_t AtSpiTree::Role(const Node& node, AccessibleRole itemRole) {
  if (node.Kind == Level::Root) return kRoleApplication;
  if (node.Kind == Level::Frame) return kRoleFrame;
  switch (itemRole) {
    case AccessibleRole::Frame:
      return kRoleFrame;
    case AccessibleRole::Link:
      return kRoleLink;
    case AccessibleRole::PushButton:
      break;
  }
  return kRolePushButton;
}

std::uint32_t AtSpiTree::Role(const Node& node) {
  // The Frame role is only a filler here: for a root or frame the other overload returns before
  // reading it.
  return Role(node, node.Kind == Level::Item ? Describe(node).Role : AccessibleRole::Frame);
}

const char* AtSpiTree::RoleName(std::uint32_t role) {
  switch (role) {
    case kRoleApplication:
      return "application";
    case kRoleFrame:
      return "frame";
    case kRoleLink:
      return "link";
    default:
      return "push button";
  }
}

// The root has no states. A frame that is enabled and visible but neither focusable nor focused
// gets bits 1, 8, 24, 25 and 30: 0x43000102 and 0.
std::array<std::uint32_t, 2> AtSpiTree::States(const Node& node) {
  std::array<std::uint32_t, 2> states{};
  if (node.Kind == Level::Root) return states;
  const AccessibleItem item = Describe(node);
  AddFlags(states, item);
  // The window is a popup the user opened on purpose: while shown, it is
  // the active one.
  if (node.Kind == Level::Frame && item.Visible) Set(states, kStateActive);
  return states;
}

// A snapshot in frame or item order. Items have no children, and a negative item count gives an
// empty list.
std::vector<AtSpiTree::Node> AtSpiTree::Children(const Node& node) {
  std::vector<Node> children;
  if (node.Kind == Level::Root) {
    for (const Frame& frame : frames_) children.push_back(Node{Level::Frame, frame.Window, -1});
  } else if (node.Kind == Level::Frame) {
    IAccessibleContent* content = ContentOf(node.Window);
    const int count = content != nullptr ? content->ItemCount() : 0;
    for (int i = 0; i < count; ++i) children.push_back(Node{Level::Item, node.Window, i});
  }
  return children;
}

int AtSpiTree::IndexInParent(const Node& node) {
  if (node.Kind == Level::Item) return node.Index;
  if (node.Kind == Level::Root) return -1;
  // A frame's index is its current position in frames_, or -1 once its content is withdrawn.
  for (std::size_t i = 0; i < frames_.size(); ++i) {
    if (frames_[i].Window == node.Window) return static_cast<int>(i);
  }
  return -1;
}

std::optional<AtSpiTree::Node> AtSpiTree::Parent(const Node& node) {
  if (node.Kind == Level::Root) return std::nullopt;
  if (node.Kind == Level::Frame) return Node{};
  return Node{Level::Frame, node.Window, -1};
}

// With a window at 100,50 and an item at 10,5 inside it, the item is at 110,55 on the screen and
// at 10,5 in window or parent coordinates. The frame itself starts at 0,0 in window coordinates.
Rect AtSpiTree::Extents(const Node& node, Coordinates coordinates) {
  if (node.Kind == Level::Root) return {};
  const Rect window = screenBoundsOf_(node.Window);
  if (node.Kind == Level::Frame) {
    // The frame's parent is the application, which has no place: its
    // parent's coordinates are the screen's.
    return coordinates == Coordinates::Window ? Offset(window, -window.Left, -window.Top) : window;
  }
  const Rect bounds = Describe(node).Bounds;
  // An item's parent is its frame, whose coordinates are the window's.
  return coordinates == Coordinates::Screen ? Offset(bounds, window.Left, window.Top) : bounds;
}

std::optional<AtSpiTree::Node> AtSpiTree::ItemAt(const Node& frame, Point point,
                                                 Coordinates coordinates) {
  if (frame.Kind != Level::Frame) return std::nullopt;
  // Where visible items overlap, the one with the lowest index wins. Right and bottom edges are
  // outside, so of two items meeting at X 10 only the right one contains that point.
  for (const Node& item : Children(frame)) {
    const AccessibleItem described = Describe(item);
    if (!described.Visible) continue;
    const Rect extents = Extents(item, coordinates);
    if (point.X >= extents.Left && point.X < extents.Right && point.Y >= extents.Top &&
        point.Y < extents.Bottom) {
      return item;
    }
  }
  return std::nullopt;
}

std::vector<AtSpiTree::Node> AtSpiTree::All() {
  std::vector<Node> all;
  // A default Node is the root, which is itself left out of the list.
  for (const Node& frame : Children(Node{})) {
    all.push_back(frame);
    for (const Node& item : Children(frame)) all.push_back(item);
  }
  return all;
}

}  // namespace platform
