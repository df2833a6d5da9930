/*
 * Serves the windows' accessible content to assistive technology over D-Bus, through an sd-bus
 * library loaded at run time. Dispatch drives a sequence of stages: after a delay it learns the
 * accessibility bus's address, from the environment or the session bus, joins that bus with its
 * method tables in place and embeds the application in the registry. Incoming calls look their
 * node up in the tree by object path, so the handlers keep no nodes between calls. Signals go out
 * only once embedded, and a failed step closes both buses and leaves the bridge off, since Start
 * works only once.
 */
#include "platform/linux/atspi/AtSpiBridge.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/linux/sdbus/SdBusHandshake.h"

namespace platform {

namespace {

// The path AppendRef sends when there is no object to name, such as a child index out of range.
constexpr const char* kNullPath = "/org/a11y/atspi/null";
constexpr const char* kCachePath = "/org/a11y/atspi/cache";

// These names serve both the tables registered in Export and the lists from InterfacesOf, so what
// is announced and what is answered stay the same.
constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
constexpr const char* kApplication = "org.a11y.atspi.Application";
constexpr const char* kComponent = "org.a11y.atspi.Component";
constexpr const char* kAction = "org.a11y.atspi.Action";
constexpr const char* kCache = "org.a11y.atspi.Cache";

// AT-SPI's layers: a frame lies in the window layer, its controls in the
// widget layer.
constexpr std::uint32_t kLayerWidget = 3;
constexpr std::uint32_t kLayerWindow = 7;

// The one action every item has.
constexpr const char* kClick = "click";

// What the application says of itself; the AT-SPI version is the
// protocol's, 2.1 since the registry embeds applications.
constexpr char kEmpty[] = "";
// Named arrays, because GetConstant takes its text as a template argument and a string literal
// cannot be one.
constexpr char kToolkitName[] = "Quellon";
constexpr char kToolkitVersion[] = "1.0";
constexpr char kAtspiVersion[] = "2.1";

// Variables that name the buses, empty when unset.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// sd-bus tables are built at run time: the format they name lives in the
// library loaded on demand. Unused bytes of each entry must be zero.
sd_bus_vtable Blank() {
  sd_bus_vtable entry;
  std::memset(&entry, 0, sizeof entry);
  return entry;
}

// Does the work of sd-bus's own start macro, which would refer to the format symbol at link time;
// here its address comes from the loaded library. The element size tells the library how far apart
// the entries lie.
sd_bus_vtable TableStart(const unsigned* format) {
  sd_bus_vtable entry = Blank();
  entry.type = _SD_BUS_VTABLE_START;
  entry.x.start.element_size = sizeof(sd_bus_vtable);
  entry.x.start.vtable_format_reference = format;
  return entry;
}

// The entry stores the pointers it is given, so the strings must outlive the table; Export passes
// literals. The signatures are D-Bus type codes and must match what the handler reads and appends.
sd_bus_vtable Method(const char* member, const char* signature, const char* result,
                     sd_bus_message_handler_t handler) {
  sd_bus_vtable entry = Blank();
  entry.type = _SD_BUS_VTABLE_METHOD;
  // Anyone on the accessibility bus may ask: it is the user's own.
  entry.flags = SD_BUS_VTABLE_UNPRIVILEGED;
  entry.x.method.member = member;
  entry.x.method.signature = signature;
  entry.x.method.result = result;
  entry.x.method.handler = handler;
  return entry;
}

// A setter is what makes the property writable; in Export only Id has one.
sd_bus_vtable Property(const char* member, const char* signature, sd_bus_property_get_t get,
                       sd_bus_property_set_t set = nullptr) {
  sd_bus_vtable entry = Blank();
  entry.type = set != nullptr ? _SD_BUS_VTABLE_WRITABLE_PROPERTY : _SD_BUS_VTABLE_PROPERTY;
  // Reading is open to all anyway; sd-bus refuses the flag there.
  if (set != nullptr) entry.flags = SD_BUS_VTABLE_UNPRIVILEGED;
  entry.x.property.member = member;
  entry.x.property.signature = signature;
  entry.x.property.get = get;
  entry.x.property.set = set;
  return entry;
}

// The library walks a table until it meets this entry; without it, it would read past the end of
// the vector.
sd_bus_vtable TableEnd() {
  sd_bus_vtable entry = Blank();
  entry.type = _SD_BUS_VTABLE_END;
  return entry;
}

// This predicate and the ones after it are template arguments of Find, where they decide which
// nodes show an interface. InterfacesOf asks the same ones, so a change here alters both the
// answers and the announcement.
bool IsRoot(const AtSpiTree::Node& node) {
  return node.Kind == AtSpiTree::Level::Root;
}
bool HasPlace(const AtSpiTree::Node& node) {
  return node.Kind != AtSpiTree::Level::Root;
}
bool IsItem(const AtSpiTree::Node& node) {
  return node.Kind == AtSpiTree::Level::Item;
}
bool AnyNode(const AtSpiTree::Node& /*node*/) {
  return true;
}

// The root gets Accessible and Application, a frame Accessible and Component, an item Accessible,
// Component and Action.
std::vector<const char*> InterfacesOf(const AtSpiTree::Node& node) {
  std::vector<const char*> interfaces{kAccessible};
  if (IsRoot(node)) interfaces.push_back(kApplication);
  if (HasPlace(node)) interfaces.push_back(kComponent);
  if (IsItem(node)) interfaces.push_back(kAction);
  return interfaces;
}

AtSpiTree::Coordinates CoordinatesFrom(std::uint32_t type) {
  // Anything above 2 falls back to Screen. That includes a failed read, as ReadInt's -1 becomes
  // 4294967295 when unsigned.
  return type <= 2 ? static_cast<AtSpiTree::Coordinates>(type) : AtSpiTree::Coordinates::Screen;
}

}  // namespace

// The bus's callbacks. Each finds its object from the path of the call;
// userdata is the bridge.
struct AtSpiBridge::Handlers {
  // Valid because Export and the asynchronous calls pass `this` as userdata, and the destructor
  // closes the buses before the bridge is gone.
  static AtSpiBridge& Of(void* userdata) { return *static_cast<AtSpiBridge*>(userdata); }

  // The object a call is addressed to; the fallback's find has checked
  // that it exists.
  static AtSpiTree::Node Target(AtSpiBridge& bridge, sd_bus_message* call) {
    const char* path = bridge.library_->sd_bus_message_get_path(call);
    // The fallback is the default node, the same one GetApplication hands out as the application.
    return bridge.tree_.Find(path != nullptr ? path : "").value_or(AtSpiTree::Node{});
  }

  template <bool (*Applies)(const AtSpiTree::Node&)>
  static int Find(sd_bus* /*bus*/, const char* path, const char* /*interface*/, void* userdata,
                  void** found, sd_bus_error* /*error*/) {
    AtSpiBridge& bridge = Of(userdata);
    const auto node = bridge.tree_.Find(path);
    // Returning 0 tells sd-bus that the path lacks this interface, 1 that it has it. An Action
    // call on a frame's path therefore ends here, and DoAction can count on its target being an
    // item.
    if (!node || !Applies(*node)) return 0;
    *found = userdata;
    return 1;
  }

  // --- Writing replies ---

  static int AppendRef(AtSpiBridge& bridge, sd_bus_message* message,
                       const std::optional<AtSpiTree::Node>& node) {
    // An object reference is a pair of bus name and path. A missing node keeps our bus name and
    // takes the null path, so callers can pass an empty optional straight through.
    const std::string path = node ? AtSpiTree::PathOf(*node) : kNullPath;
    return bridge.library_->sd_bus_message_append(message, "(so)", bridge.uniqueName_.c_str(),
                                                  path.c_str());
  }

  static int AppendParent(AtSpiBridge& bridge, sd_bus_message* message,
                          const AtSpiTree::Node& node) {
    // The root's parent is the registry's desktop object, which is known only from the reply to
    // Embed; before that the tree's own answer is used.
    if (IsRoot(node) && !bridge.desktopPath_.empty()) {
      return bridge.library_->sd_bus_message_append(message, "(so)", bridge.desktopName_.c_str(),
                                                    bridge.desktopPath_.c_str());
    }
    return AppendRef(bridge, message, bridge.tree_.Parent(node));
  }

  static int AppendStates(AtSpiBridge& bridge, sd_bus_message* message,
                          const AtSpiTree::Node& node) {
    const auto states = bridge.tree_.States(node);
    // An array's element count comes first in sd-bus's variable arguments, hence the 2 before the
    // two state words.
    return bridge.library_->sd_bus_message_append(message, "au", 2, states[0], states[1]);
  }

  static int AppendStrings(AtSpiBridge& bridge, sd_bus_message* message,
                           const std::vector<const char*>& strings) {
    const SdBusLibrary& sd = *bridge.library_;
    int result = sd.sd_bus_message_open_container(message, 'a', "s");
    for (const char* text : strings) {
      // `result` holds the first error and the remaining appends are then skipped. The container
      // is closed only on success; after an error Reply drops the whole message.
      if (result >= 0) result = sd.sd_bus_message_append(message, "s", text);
    }
    return result < 0 ? result : sd.sd_bus_message_close_container(message);
  }

  // Replies to `call` with what `fill` appends.
  template <typename Fill>
  static int Reply(AtSpiBridge& bridge, sd_bus_message* call, Fill fill) {
    const SdBusLibrary& sd = *bridge.library_;
    sd_bus_message* reply = nullptr;
    // A negative result, here or from `fill`, goes back to sd-bus, which answers the caller with
    // an error. `fill` runs before this function returns, so lambdas may capture locals by
    // reference.
    int result = sd.sd_bus_message_new_method_return(call, &reply);
    if (result < 0) return result;
    result = fill(reply);
    // With a null bus, sd-bus sends over the connection the message belongs to.
    if (result >= 0) result = sd.sd_bus_send(nullptr, reply, nullptr);
    // Drops our own reference whether or not the message was sent; sd-bus holds its own on a
    // queued one.
    sd.sd_bus_message_unref(reply);
    return result;
  }

  // The value passes through C variable arguments, so its type must fit the code: an int for "b"
  // and "n", a double for "d", 32 bits for "i" and "u", a char pointer for "s". The compiler does
  // not check this.
  template <typename Value>
  static int ReplyValue(void* userdata, sd_bus_message* call, const char* type, Value value) {
    return Of(userdata).library_->sd_bus_reply_method_return(call, type, value);
  }

  static int ReplyString(void* userdata, sd_bus_message* call, const std::string& text) {
    return ReplyValue(userdata, call, "s", text.c_str());
  }

  static int ReplyRef(void* userdata, sd_bus_message* call,
                      const std::optional<AtSpiTree::Node>& node) {
    AtSpiBridge& bridge = Of(userdata);
    return Reply(bridge, call,
                 [&](sd_bus_message* reply) { return AppendRef(bridge, reply, node); });
  }

  // An int32 argument (an index, a coordinate type as u is read alike).
  static std::int32_t ReadInt(AtSpiBridge& bridge, sd_bus_message* call, const char* type) {
    std::int32_t value = 0;
    // The -1 needs no separate check by callers: it is no valid index, and as a coordinate type it
    // falls back to Screen.
    if (bridge.library_->sd_bus_message_read(call, type, &value) < 0) return -1;
    return value;
  }

  // --- org.a11y.atspi.Accessible ---

  static int GetName(sd_bus* /*bus*/, const char* path, const char* /*interface*/,
                     const char* /*property*/, sd_bus_message* reply, void* userdata,
                     sd_bus_error* /*error*/) {
    AtSpiBridge& bridge = Of(userdata);
    const auto node = bridge.tree_.Find(path).value_or(AtSpiTree::Node{});
    return bridge.library_->sd_bus_message_append(reply, "s", bridge.tree_.Name(node).c_str());
  }

  // A property that never changes: a string of static storage.
  template <const char* Text>
  static int GetConstant(sd_bus* /*bus*/, const char* /*path*/, const char* /*interface*/,
                         const char* /*property*/, sd_bus_message* reply, void* userdata,
                         sd_bus_error* /*error*/) {
    // The text is a template argument because a getter's signature has no room for it: userdata is
    // already the bridge.
    return Of(userdata).library_->sd_bus_message_append(reply, "s", Text);
  }

  static int GetParent(sd_bus* /*bus*/, const char* path, const char* /*interface*/,
                       const char* /*property*/, sd_bus_message* reply, void* userdata,
                       sd_bus_error* /*error*/) {
    AtSpiBridge& bridge = Of(userdata);
    return AppendParent(bridge, reply, bridge.tree_.Find(path).value_or(AtSpiTree::Node{}));
  }

  static int GetChildCount(sd_bus* /*bus*/, const char* path, const char* /*interface*/,
                           const char* /*property*/, sd_bus_message* reply, void* userdata,
                           sd_bus_error* /*error*/) {
    AtSpiBridge& bridge = Of(userdata);
    const auto node = bridge.tree_.Find(path).value_or(AtSpiTree::Node{});
    // The cast matters: "i" takes 32 bits from the variable arguments, and a size_t is wider on
    // 64-bit systems.
    const auto count = static_cast<std::int32_t>(bridge.tree_.Children(node).size());
    return bridge.library_->sd_bus_message_append(reply, "i", count);
  }

  static int GetChildAtIndex(sd_bus_message* call, void* userdata, sd_bus_error* /*error*/) {
    AtSpiBridge& bridge = Of(userdata);
    const std::int32_t index = ReadInt(bridge, call, "i");
    const auto children = bridge.tree_.Children(Target(bridge, call));
    std::optional<AtSpiTree::Node> child;
    // With three children, index 2 gives the last; 3, -1 or an unreadable argument gives the null
    // reference instead of an error.
    if (index >= 0 && static_cast<std::size_t>(index) < children.size()) {
      child = children[static_cast<std::size_t>(index)];
    }
    return ReplyRef(userdata, call, child);
  }

  static int GetChildren(sd_bus_message* call, void* userdata, sd_bus_error* /*error*/) {
    AtSpiBridge& bridge = Of(userdata);
    const auto children = bridge.tree_.Children(Target(bridge, call));
    return Reply(bridge, call, [&](sd_bus_message* reply) {
      const SdBusLibrary& sd = *bridge.library_;
      // The array is opened and closed even without children, so a leaf answers with an empty
      // list.
      int result = sd.sd_bus_message_open_container(reply, 'a', "(so)");
      for (const AtSpiTree::Node& child : children) {
        if (result >= 0) result = AppendRef(bridge, reply, child);
      }
      return result < 0 ? result : sd.sd_bus_message_close_container(reply);
    });
  }

  static int GetIndexInParent(sd_bus_message* call, void* userdata, sd_bus_error* /*error*/) {
    AtSpiBridge& bridge = Of(userdata);
    return ReplyValue(userdata, call, "i", bridge.tree_.IndexInParent(Target(bridge, call)));
  }

  static int GetRelationSet(sd_bus_message* call, void* userdata, sd_bus_error* /*error*/) {
    AtSpiBridge& bridge = Of(userdata);
    return Reply(bridge, call, [&](sd_bus_message* reply) {
      // A count of 0 makes an empty array, and no further arguments may follow it. GetAttributes
      // does the same.
      return bridge.library_->sd_bus_message_append(reply, "a(ua(so))", 0);
    });
  }

  static int GetRole(sd_bus_message* call, void* userdata, sd_bus_error* /*error*/) {
    AtSpiBridge& bridge = Of(userdata);
    return ReplyValue(userdata, call, "u", bridge.tree_.Role(Target(bridge, call)));
  }

  // Export registers this handler for GetLocalizedRoleName as well, so both calls give the same
  // text.
  static int GetRoleName(sd_bus_message* call, void* userdata, sd_bus_error* /*error*/) {
    AtSpiBridge& bridge = Of(userdata);
    return ReplyValue(userdata, call, "s",
                      AtSpiTree::RoleName(bridge.tree_.Role(Target(bridge, call))));
  }

  static int GetState(sd_bus_message* call, void* userdata, sd_bus_error* /*error*/) {
    AtSpiBridge& bridge = Of(userdata);
    const AtSpiTree::Node node = Target(bridge, call);
    return Reply(bridge, call,
                 [&](sd_bus_message* reply) { return AppendStates(bridge, reply, node); });
  }

  static int GetAttributes(sd_bus_message* call, void* userdata, sd_bus_error* /*error*/) {
    AtSpiBridge& bridge = Of(userdata);
    return Reply(bridge, call, [&](sd_bus_message* reply) {
      return bridge.library_->sd_bus_message_append(reply, "a{ss}", 0);
    });
  }

  static int GetApplication(sd_bus_message* call, void* userdata, sd_bus_error* /*error*/) {
    // There is one application for the whole tree, so the answer does not depend on the target.
    return ReplyRef(userdata, call, AtSpiTree::Node{});
  }

  static int GetInterfaces(sd_bus_message* call, void* userdata, sd_bus_error* /*error*/) {
    AtSpiBridge& bridge = Of(userdata);
    const auto interfaces = InterfacesOf(Target(bridge, call));
    return Reply(bridge, call,
                 [&](sd_bus_message* reply) { return AppendStrings(bridge, reply, interfaces); });
  }

  // --- org.a11y.atspi.Application ---

  static int GetId(sd_bus* /*bus*/, const char* /*path*/, const char* /*interface*/,
                   const char* /*property*/, sd_bus_message* reply, void* userdata,
                   sd_bus_error* /*error*/) {
    AtSpiBridge& bridge = Of(userdata);
    return bridge.library_->sd_bus_message_append(reply, "i", bridge.applicationId_);
  }

  // The registry numbers the applications it embeds.
  static int SetId(sd_bus* /*bus*/, const char* /*path*/, const char* /*interface*/,
                   const char* /*property*/, sd_bus_message* value, void* userdata,
                   sd_bus_error* /*error*/) {
    AtSpiBridge& bridge = Of(userdata);
    // Reads straight into the field that GetId hands out; a negative result becomes the error
    // reply to the setter.
    return bridge.library_->sd_bus_message_read(value, "i", &bridge.applicationId_);
  }

  static int GetLocale(sd_bus_message* call, void* userdata, sd_bus_error* /*error*/) {
    return ReplyValue(userdata, call, "s", "");
  }

  // --- org.a11y.atspi.Component ---

  // A call's point and coordinate type, and the extents of its target in
  // that type; nothing when the arguments do not read.
  struct PointAsked {
    Point At;
    AtSpiTree::Coordinates Type;
  };
  static std::optional<PointAsked> ReadPoint(AtSpiBridge& bridge, sd_bus_message* call) {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t type = 0;
    // The variables must follow the signature's order: x, y, then the coordinate type.
    if (bridge.library_->sd_bus_message_read(call, "iiu", &x, &y, &type) < 0) return std::nullopt;
    return PointAsked{Point{x, y}, CoordinatesFrom(type)};
  }
  static Rect ExtentsAsked(AtSpiBridge& bridge, sd_bus_message* call) {
    // Unlike ReadPoint, an argument that cannot be read is no error here: it leads to screen
    // coordinates.
    const auto type = static_cast<std::uint32_t>(ReadInt(bridge, call, "u"));
    return bridge.tree_.Extents(Target(bridge, call), CoordinatesFrom(type));
  }

  static int Contains(sd_bus_message* call, void* userdata, sd_bus_error* /*error*/) {
    AtSpiBridge& bridge = Of(userdata);
    const auto asked = ReadPoint(bridge, call);
    // A negative errno returned from a handler reaches the caller as a D-Bus error.
    if (!asked) return -EINVAL;
    const Rect extents = bridge.tree_.Extents(Target(bridge, call), asked->Type);
    const Point p = asked->At;
    // Right and bottom edges lie outside: with Left 10 and Right 20, x 10 and 19 are inside and 20
    // is not. It is an int because "b" takes an int from the variable arguments.
    const int inside =
        p.X >= extents.Left && p.X < extents.Right && p.Y >= extents.Top && p.Y < extents.Bottom;
    return ReplyValue(userdata, call, "b", inside);
  }

  static int GetAccessibleAtPoint(sd_bus_message* call, void* userdata, sd_bus_error* /*error*/) {
    AtSpiBridge& bridge = Of(userdata);
    const auto asked = ReadPoint(bridge, call);
    if (!asked) return -EINVAL;
    // Where ItemAt finds nothing, the caller gets the null reference, not an error.
    return ReplyRef(userdata, call,
                    bridge.tree_.ItemAt(Target(bridge, call), asked->At, asked->Type));
  }

  static int GetExtents(sd_bus_message* call, void* userdata, sd_bus_error* /*error*/) {
    AtSpiBridge& bridge = Of(userdata);
    const Rect extents = ExtentsAsked(bridge, call);
    return Reply(bridge, call, [&](sd_bus_message* reply) {
      // The wire format is x, y, width, height, not edges: Left 10 and Right 110 are sent as 10
      // and 100.
      return bridge.library_->sd_bus_message_append(reply, "(iiii)", extents.Left, extents.Top,
                                                    extents.Width(), extents.Height());
    });
  }

  static int GetPosition(sd_bus_message* call, void* userdata, sd_bus_error* /*error*/) {
    AtSpiBridge& bridge = Of(userdata);
    const Rect extents = ExtentsAsked(bridge, call);
    return bridge.library_->sd_bus_reply_method_return(call, "ii", extents.Left, extents.Top);
  }

  static int GetSize(sd_bus_message* call, void* userdata, sd_bus_error* /*error*/) {
    AtSpiBridge& bridge = Of(userdata);
    // The call carries no coordinate type, so screen extents are taken and only their width and
    // height used.
    const Rect extents = bridge.tree_.Extents(Target(bridge, call), AtSpiTree::Coordinates::Screen);
    return bridge.library_->sd_bus_reply_method_return(call, "ii", extents.Width(),
                                                       extents.Height());
  }

  static int GetLayer(sd_bus_message* call, void* userdata, sd_bus_error* /*error*/) {
    AtSpiBridge& bridge = Of(userdata);
    return ReplyValue(userdata, call, "u",
                      IsItem(Target(bridge, call)) ? kLayerWidget : kLayerWindow);
  }

  static int GetMdiZOrder(sd_bus_message* call, void* userdata, sd_bus_error* /*error*/) {
    return ReplyValue(userdata, call, "n", 0);
  }

  // Focus moves by the keyboard, which the framework owns.
  static int GrabFocus(sd_bus_message* call, void* userdata, sd_bus_error* /*error*/) {
    return ReplyValue(userdata, call, "b", 0);
  }

  static int GetAlpha(sd_bus_message* call, void* userdata, sd_bus_error* /*error*/) {
    // Must be written as a double; a plain 1 would be passed as an int and misread for "d".
    return ReplyValue(userdata, call, "d", 1.0);
  }

  // --- org.a11y.atspi.Action ---

  static int GetNActions(sd_bus* /*bus*/, const char* /*path*/, const char* /*interface*/,
                         const char* /*property*/, sd_bus_message* reply, void* userdata,
                         sd_bus_error* /*error*/) {
    // Has to agree with the action methods, which know index 0 alone, and with the single entry of
    // GetActions.
    return Of(userdata).library_->sd_bus_message_append(reply, "i", 1);
  }

  // The action's name for index 0, empty for any other.
  static int ActionName(sd_bus_message* call, void* userdata, sd_bus_error* /*error*/) {
    const std::int32_t index = ReadInt(Of(userdata), call, "i");
    return ReplyValue(userdata, call, "s", index == 0 ? kClick : "");
  }

  static int ActionDescription(sd_bus_message* call, void* userdata, sd_bus_error* /*error*/) {
    return ReplyValue(userdata, call, "s", "");
  }

  static int ActionKeyBinding(sd_bus_message* call, void* userdata, sd_bus_error* /*error*/) {
    AtSpiBridge& bridge = Of(userdata);
    const std::int32_t index = ReadInt(bridge, call, "i");
    const AtSpiTree::Node node = Target(bridge, call);
    return ReplyString(userdata, call, index == 0 ? bridge.tree_.Describe(node).KeyBinding : "");
  }

  static int GetActions(sd_bus_message* call, void* userdata, sd_bus_error* /*error*/) {
    AtSpiBridge& bridge = Of(userdata);
    // A named copy, because the char pointer taken from it must stay valid until the lambda has
    // appended it.
    const std::string keys = bridge.tree_.Describe(Target(bridge, call)).KeyBinding;
    return Reply(bridge, call, [&](sd_bus_message* reply) {
      return bridge.library_->sd_bus_message_append(reply, "a(sss)", 1, kClick, "", keys.c_str());
    });
  }

  static int DoAction(sd_bus_message* call, void* userdata, sd_bus_error* /*error*/) {
    AtSpiBridge& bridge = Of(userdata);
    const std::int32_t index = ReadInt(bridge, call, "i");
    const AtSpiTree::Node node = Target(bridge, call);
    // A wrong index, an unreadable one or a disabled item answers false and leaves the program
    // untouched.
    const bool acts = index == 0 && bridge.tree_.Describe(node).Enabled;
    // With the hooks from BackendHooks this only hands over an event, so true in the reply means
    // the action was accepted, not that it has been carried out.
    if (acts) bridge.hooks_.Act(node.Window, node.Index);
    return ReplyValue(userdata, call, "b", acts ? 1 : 0);
  }

  // --- org.a11y.atspi.Cache ---

  static int GetItems(sd_bus_message* call, void* userdata, sd_bus_error* /*error*/) {
    AtSpiBridge& bridge = Of(userdata);
    const SdBusLibrary& sd = *bridge.library_;
    // Sends the whole tree in one reply. Each entry's fields must be appended in the signature's
    // order: own reference, application, parent, index in parent, child count, interfaces, name,
    // role, an empty string, states. Moving one step without changing the signature makes the
    // append fail.
    return Reply(bridge, call, [&](sd_bus_message* reply) {
      int result = sd.sd_bus_message_open_container(reply, 'a', "((so)(so)(so)iiassusau)");
      for (const AtSpiTree::Node& node : bridge.tree_.All()) {
        if (result < 0) break;
        AtSpiTree& tree = bridge.tree_;
        const auto children = static_cast<std::int32_t>(tree.Children(node).size());
        const std::uint32_t role = tree.Role(node);
        // A struct container is opened with its contents' signature, without the parentheses that
        // the enclosing array's element type needs.
        result = sd.sd_bus_message_open_container(reply, 'r', "(so)(so)(so)iiassusau");
        if (result >= 0) result = AppendRef(bridge, reply, node);
        if (result >= 0) result = AppendRef(bridge, reply, AtSpiTree::Node{});
        if (result >= 0) result = AppendParent(bridge, reply, node);
        if (result >= 0) {
          result = sd.sd_bus_message_append(reply, "ii", tree.IndexInParent(node), children);
        }
        if (result >= 0) result = AppendStrings(bridge, reply, InterfacesOf(node));
        if (result >= 0) {
          result = sd.sd_bus_message_append(reply, "sus", tree.Name(node).c_str(), role, "");
        }
        if (result >= 0) result = AppendStates(bridge, reply, node);
        if (result >= 0) result = sd.sd_bus_message_close_container(reply);
      }
      return result < 0 ? result : sd.sd_bus_message_close_container(reply);
    });
  }

  // --- Replies to our own calls ---

  static bool Failed(AtSpiBridge& bridge, sd_bus_message* reply) {
    // With a null name any error reply counts. The comparison with 0 keeps a negative result, a
    // failure of the test itself, from counting as one.
    return bridge.library_->sd_bus_message_is_method_error(reply, nullptr) > 0;
  }

  // Only records the outcome. It runs inside sd_bus_process on the session bus, so Dispatch closes
  // that bus and moves on once processing has returned.
  static int AddressArrived(sd_bus_message* reply, void* userdata, sd_bus_error* /*error*/) {
    AtSpiBridge& bridge = Of(userdata);
    const char* address = nullptr;
    if (Failed(bridge, reply) || bridge.library_->sd_bus_message_read(reply, "s", &address) < 0 ||
        address == nullptr || *address == '\0') {
      bridge.failed_ = true;
    } else {
      // Copied, since `address` points into the reply, which sd-bus frees after the callback.
      bridge.busAddress_ = address;
    }
    return 0;
  }

  static int Embedded(sd_bus_message* reply, void* userdata, sd_bus_error* /*error*/) {
    AtSpiBridge& bridge = Of(userdata);
    const char* name = nullptr;
    const char* path = nullptr;
    if (Failed(bridge, reply) ||
        bridge.library_->sd_bus_message_read(reply, "(so)", &name, &path) < 0) {
      bridge.failed_ = true;
      return 0;
    }
    bridge.desktopName_ = name;
    bridge.desktopPath_ = path;
    // This stage opens the gate for EmitEvent and EmitChildrenChanged and ends the connection
    // deadline.
    bridge.stage_ = Stage::Embedded;
    return 0;
  }
};

AtSpiBridge::Hooks AtSpiBridge::BackendHooks(IWindowBackend& backend,
                                             std::function<void(const Event&)> queue) {
  // The backend is captured by reference and must outlive the bridge that gets these hooks.
  return {[&backend](WindowId window) { return backend.GetWindowBounds(window); },
          [queue = std::move(queue)](WindowId window, int item) {
            Event event;
            event.Type = Event::Kind::AccessibleAction;
            event.Window = window;
            // The event carries the item's index in X; the code that handles AccessibleAction has
            // to read it from there.
            event.X = item;
            queue(event);
          }};
}

AtSpiBridge::AtSpiBridge(Hooks hooks, Options options)
    : hooks_(std::move(hooks)), options_(std::move(options)), tree_(hooks_.ScreenBoundsOf) {}

AtSpiBridge::~AtSpiBridge() {
  // The buses hold pointers to this object and into vtables_, so they must go before the members
  // are destroyed.
  CloseBuses();
}

void AtSpiBridge::SetApplicationName(const std::string& name) {
  tree_.SetApplicationName(name);
}

void AtSpiBridge::SetContent(WindowId window, IAccessibleContent* content) {
  const AtSpiTree::Node frame{AtSpiTree::Level::Frame, window, -1};
  const bool known = tree_.Find(AtSpiTree::PathOf(frame)).has_value();
  // The removal is announced while the frame is still in the tree, since its index can be asked
  // only then; an addition is announced afterwards, when it has one. Replacing one content by
  // another on a known window sends neither.
  if (known && content == nullptr) {
    EmitChildrenChanged("remove", tree_.IndexInParent(frame), frame);
  }
  const int index = tree_.SetContent(window, content);
  // Without this, the next FocusChanged would send a loss of focus from an object that is gone.
  if (hasFocus_ && focused_.Window == window && content == nullptr) hasFocus_ = false;
  if (!known && index >= 0) EmitChildrenChanged("add", index, frame);
}

void AtSpiBridge::FocusChanged(WindowId window, int item) {
  const AtSpiTree::Node now{AtSpiTree::Level::Item, window, item};
  // Moving from item 2 to item 5 sends "focused" 0 from 2, then "focused" 1 and a Focus event from
  // 5. The same item again skips the loss and repeats the gain.
  if (hasFocus_ && focused_ != now) {
    EmitEvent(focused_, "org.a11y.atspi.Event.Object", "StateChanged", "focused", 0, 0);
  }
  // A negative item, or one not in the tree, means focus is nowhere: at most the loss is sent. The
  // record is kept up even before embedding, when EmitEvent drops the signals.
  hasFocus_ = item >= 0 && tree_.Find(AtSpiTree::PathOf(now)).has_value();
  if (!hasFocus_) return;
  focused_ = now;
  EmitEvent(now, "org.a11y.atspi.Event.Object", "StateChanged", "focused", 1, 0);
  EmitEvent(now, "org.a11y.atspi.Event.Focus", "Focus", "", 0, 0);
}

void AtSpiBridge::Start(std::chrono::milliseconds delay) {
  // Only the first call counts; a bridge that has given up is not started again.
  if (stage_ != Stage::NotStarted) return;
  stage_ = Stage::Scheduled;
  startAt_ = MonotonicMicroseconds() +
             static_cast<std::uint64_t>(std::chrono::microseconds(delay).count());
}

void AtSpiBridge::Begin() {
  // Set first so that the early returns below leave the bridge off; the stage is raised only once
  // a connection is under way.
  stage_ = Stage::Off;
  // at-spi's own override names the accessibility bus itself.
  const std::string direct = Environment("AT_SPI_BUS_ADDRESS");
  const std::string session = Environment("DBUS_SESSION_BUS_ADDRESS");
  // Checked before the library is loaded, so a session without a bus does not pay for loading it.
  if (direct.empty() && session.empty()) return;
  library_ = SdBusLibrary::Load(options_.BusLibrary);
  if (library_ == nullptr) return;
  // One deadline covers the steps up to the registry's reply together; it is not renewed at each
  // step.
  deadline_ = MonotonicMicroseconds() + static_cast<std::uint64_t>(options_.ConnectTimeout.count());
  if (!direct.empty()) {
    Join(direct);
    return;
  }
  sessionBus_ = OpenBus(session);
  if (!sessionBus_) return;
  stage_ = Stage::AskingAddress;
  AskForAddress();
}

SdBusPtr AtSpiBridge::OpenBus(const std::string& address) const {
  const SdBusLibrary& sd = *library_;
  sd_bus* made = nullptr;
  if (sd.sd_bus_new(&made) < 0) return {};
  // Owned from here on, so the failing return below releases the half-made bus. The closer carries
  // the library, whose functions have to do the releasing.
  SdBusPtr bus(made, SdBusCloser{library_});
  // A bus client: Hello first, and messages routed by name. Starting only
  // connects; the handshake goes on in Dispatch.
  if (sd.sd_bus_set_address(made, address.c_str()) < 0 || sd.sd_bus_set_bus_client(made, 1) < 0 ||
      sd.sd_bus_start(made) < 0) {
    return {};
  }
  return bus;
}

void AtSpiBridge::AskForAddress() {
  // The null slot ties the pending call to the bus: closing the bus drops it, and the callback
  // cannot come later. The answer arrives in AddressArrived during a later Dispatch.
  const int sent = library_->sd_bus_call_method_async(sessionBus_.get(), nullptr, "org.a11y.Bus",
                                                      "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                                                      &Handlers::AddressArrived, this, "");
  if (sent < 0) GiveUp();
}

void AtSpiBridge::Join(const std::string& address) {
  a11yBus_ = OpenBus(address);
  // The tables are in place before the handshake has finished in Dispatch, so nobody on the bus
  // can call and find the objects missing.
  if (!a11yBus_ || !Export()) {
    GiveUp();
    return;
  }
  stage_ = Stage::Joining;
}

bool AtSpiBridge::Export() {
  const SdBusLibrary& sd = *library_;
  const unsigned* format = sd.sd_bus_object_vtable_format;
  // Kept in a member because sd-bus goes on using the entries where they lie; the vectors must not
  // change while the bus is open. The order here is that of the indices below: Accessible,
  // Application, Component, Action, Cache.
  vtables_ = {
      {
          TableStart(format),
          Property("Name", "s", &Handlers::GetName),
          Property("Description", "s", &Handlers::GetConstant<kEmpty>),
          Property("Parent", "(so)", &Handlers::GetParent),
          Property("ChildCount", "i", &Handlers::GetChildCount),
          Property("Locale", "s", &Handlers::GetConstant<kEmpty>),
          Property("AccessibleId", "s", &Handlers::GetConstant<kEmpty>),
          Method("GetChildAtIndex", "i", "(so)", &Handlers::GetChildAtIndex),
          Method("GetChildren", "", "a(so)", &Handlers::GetChildren),
          Method("GetIndexInParent", "", "i", &Handlers::GetIndexInParent),
          Method("GetRelationSet", "", "a(ua(so))", &Handlers::GetRelationSet),
          Method("GetRole", "", "u", &Handlers::GetRole),
          Method("GetRoleName", "", "s", &Handlers::GetRoleName),
          Method("GetLocalizedRoleName", "", "s", &Handlers::GetRoleName),
          Method("GetState", "", "au", &Handlers::GetState),
          Method("GetAttributes", "", "a{ss}", &Handlers::GetAttributes),
          Method("GetApplication", "", "(so)", &Handlers::GetApplication),
          Method("GetInterfaces", "", "as", &Handlers::GetInterfaces),
          TableEnd(),
      },
      {
          TableStart(format),
          Property("ToolkitName", "s", &Handlers::GetConstant<kToolkitName>),
          Property("Version", "s", &Handlers::GetConstant<kToolkitVersion>),
          Property("AtspiVersion", "s", &Handlers::GetConstant<kAtspiVersion>),
          Property("Id", "i", &Handlers::GetId, &Handlers::SetId),
          Method("GetLocale", "u", "s", &Handlers::GetLocale),
          TableEnd(),
      },
      {
          TableStart(format),
          Method("Contains", "iiu", "b", &Handlers::Contains),
          Method("GetAccessibleAtPoint", "iiu", "(so)", &Handlers::GetAccessibleAtPoint),
          Method("GetExtents", "u", "(iiii)", &Handlers::GetExtents),
          Method("GetPosition", "u", "ii", &Handlers::GetPosition),
          Method("GetSize", "", "ii", &Handlers::GetSize),
          Method("GetLayer", "", "u", &Handlers::GetLayer),
          Method("GetMDIZOrder", "", "n", &Handlers::GetMdiZOrder),
          Method("GrabFocus", "", "b", &Handlers::GrabFocus),
          Method("GetAlpha", "", "d", &Handlers::GetAlpha),
          TableEnd(),
      },
      {
          TableStart(format),
          Property("NActions", "i", &Handlers::GetNActions),
          Method("GetDescription", "i", "s", &Handlers::ActionDescription),
          Method("GetName", "i", "s", &Handlers::ActionName),
          Method("GetLocalizedName", "i", "s", &Handlers::ActionName),
          Method("GetKeyBinding", "i", "s", &Handlers::ActionKeyBinding),
          Method("GetActions", "", "a(sss)", &Handlers::GetActions),
          Method("DoAction", "i", "b", &Handlers::DoAction),
          TableEnd(),
      },
      {
          TableStart(format),
          Method("GetItems", "", "a((so)(so)(so)iiassusau)", &Handlers::GetItems),
          TableEnd(),
      },
  };
  // The fallback tables answer for the paths under the tree's prefix, with Find deciding node by
  // node, so windows and items need no registration as they come and go. The cache is one fixed
  // object and needs no Find. The first failure ends the chain, and Join gives up.
  sd_bus* bus = a11yBus_.get();
  // Slots left floating: they live as long as the bus.
  return sd.sd_bus_add_fallback_vtable(bus, nullptr, AtSpiTree::kPathPrefix, kAccessible,
                                       vtables_[0].data(), &Handlers::Find<AnyNode>, this) >= 0 &&
         sd.sd_bus_add_fallback_vtable(bus, nullptr, AtSpiTree::kPathPrefix, kApplication,
                                       vtables_[1].data(), &Handlers::Find<IsRoot>, this) >= 0 &&
         sd.sd_bus_add_fallback_vtable(bus, nullptr, AtSpiTree::kPathPrefix, kComponent,
                                       vtables_[2].data(), &Handlers::Find<HasPlace>, this) >= 0 &&
         sd.sd_bus_add_fallback_vtable(bus, nullptr, AtSpiTree::kPathPrefix, kAction,
                                       vtables_[3].data(), &Handlers::Find<IsItem>, this) >= 0 &&
         sd.sd_bus_add_object_vtable(bus, nullptr, kCachePath, kCache, vtables_[4].data(), this) >=
             0;
}

void AtSpiBridge::Embed() {
  const SdBusLibrary& sd = *library_;
  const char* unique = nullptr;
  if (sd.sd_bus_get_unique_name(a11yBus_.get(), &unique) < 0 || unique == nullptr) {
    GiveUp();
    return;
  }
  // Known only after the bus has answered Hello; the references sent by AppendRef and
  // EmitChildrenChanged start with it.
  uniqueName_ = unique;
  // The stage stays Joining until the reply comes, so this flag is what keeps Dispatch from
  // sending Embed again.
  embedSent_ = true;
  const int sent =
      sd.sd_bus_call_method_async(a11yBus_.get(), nullptr, "org.a11y.atspi.Registry",
                                  AtSpiTree::kRootPath, "org.a11y.atspi.Socket", "Embed",
                                  &Handlers::Embedded, this, "(so)", unique, AtSpiTree::kRootPath);
  if (sent < 0) GiveUp();
}

// The reply callbacks set failed_ instead of calling this, so that a bus is not closed from within
// its own sd_bus_process.
void AtSpiBridge::GiveUp() {
  CloseBuses();
  stage_ = Stage::Off;
}

void AtSpiBridge::CloseBuses() {
  // Never flushed: a peer that reads nothing would hold us. Whatever is
  // still queued is of no use once we go.
  for (SdBusPtr* bus : {&sessionBus_, &a11yBus_}) {
    // release() empties the owner, so its deleter does not run on the same bus again, and a second
    // CloseBuses, as in the destructor after GiveUp, does nothing.
    if (*bus) LibraryOf(*bus).sd_bus_close_unref(bus->release());
  }
}

AtSpiBridge::Wait AtSpiBridge::NextWait() {
  Wait wait;
  if (stage_ == Stage::Scheduled) {
    // While only scheduled there is no descriptor to watch, just the time at which Begin is due.
    wait.TimeoutMs = PollTimeout(startAt_);
    return wait;
  }
  if (stage_ == Stage::NotStarted || stage_ == Stage::Off) return wait;
  SdBusPtr& bus = CurrentBus();
  if (!bus) return wait;
  const SdBusLibrary& sd = LibraryOf(bus);
  const int events = sd.sd_bus_get_events(bus.get());
  std::uint64_t wakeUp = UINT64_MAX;
  // No timeout known: the descriptor alone wakes us.
  if (sd.sd_bus_get_timeout(bus.get(), &wakeUp) < 0) wakeUp = UINT64_MAX;
  // Before embedding, the wait ends at the deadline at the latest: if sd-bus asks for 9000000 and
  // the deadline is 5000000, it is 5000000. Afterwards sd-bus's own time stands alone, and
  // UINT64_MAX means none.
  if (stage_ != Stage::Embedded) wakeUp = std::min(wakeUp, deadline_);
  wait.Fd = sd.sd_bus_get_fd(bus.get());
  wait.Events = static_cast<short>(events < 0 ? 0 : events);
  wait.TimeoutMs = PollTimeout(wakeUp);
  return wait;
}

void AtSpiBridge::Dispatch() {
  // Bounded, so that a chatty bus cannot starve the window.
  constexpr int kMostPerDispatch = 64;
  if (stage_ == Stage::Scheduled && MonotonicMicroseconds() >= startAt_) Begin();
  // The second round serves the bus just joined, or sends off what Embed queued, without waiting
  // for another wake-up. With no such step the first round returns.
  for (int round = 0; round < 2; ++round) {
    if (stage_ == Stage::NotStarted || stage_ == Stage::Scheduled || stage_ == Stage::Off) return;
    SdBusPtr& bus = CurrentBus();
    const SdBusLibrary& sd = LibraryOf(bus);
    int processed = 0;
    for (int i = 0; i < kMostPerDispatch; ++i) {
      processed = sd.sd_bus_process(bus.get(), nullptr);
      // A positive result means that work was done and more may wait, 0 that the bus is idle, a
      // negative one that it failed. What is left after the limit waits for the next Dispatch.
      if (processed <= 0) break;
    }
    // failed_ is set by the reply callbacks during the loop above, so it has to be looked at after
    // processing.
    if (processed < 0 || failed_ || sd.sd_bus_is_open(bus.get()) <= 0 ||
        (stage_ != Stage::Embedded && MonotonicMicroseconds() >= deadline_)) {
      GiveUp();
      return;
    }
    if (stage_ == Stage::AskingAddress && !busAddress_.empty()) {
      sd.sd_bus_close_unref(sessionBus_.release());
      Join(busAddress_);
      continue;  // the new bus may have something to do at once
    }
    // Ready means that Hello has been answered, so Embed can get the unique name without blocking
    // for it.
    if (stage_ == Stage::Joining && !embedSent_ && sd.sd_bus_is_ready(bus.get()) > 0) {
      Embed();
      continue;
    }
    return;
  }
}

void AtSpiBridge::EmitEvent(const AtSpiTree::Node& node, const char* interface, const char* member,
                            const char* detail, int detail1, int detail2) {
  // Signals from before embedding are dropped, not kept for later; a client that connects then
  // reads the current state from the tree.
  if (stage_ != Stage::Embedded) return;
  const std::string path = AtSpiTree::PathOf(node);
  // Signature siiva{sv}: the detail, two numbers, any data (none here: 0)
  // and no properties.
  library_->sd_bus_emit_signal(a11yBus_.get(), path.c_str(), interface, member, "siiva{sv}", detail,
                               detail1, detail2, "i", 0, 0);
}

void AtSpiBridge::EmitChildrenChanged(const char* change, int index, const AtSpiTree::Node& child) {
  if (stage_ != Stage::Embedded) return;
  const std::string childPath = AtSpiTree::PathOf(child);
  // Sent from the root, since the frames are its children. After the change, the index and an
  // unused 0 comes the variant: its type "(so)" first, then the child's bus name and path; the
  // final 0 counts the properties.
  library_->sd_bus_emit_signal(a11yBus_.get(), AtSpiTree::kRootPath, "org.a11y.atspi.Event.Object",
                               "ChildrenChanged", "siiva{sv}", change, index, 0, "(so)",
                               uniqueName_.c_str(), childPath.c_str(), 0);
}

}  // namespace platform
