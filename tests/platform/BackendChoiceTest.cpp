/*
 * Calls ChooseBackend with pairs of a forced value and a Wayland display name, and checks the
 * order of backends to try, the forced flag and the message. Both inputs are plain arguments, null
 * standing for an unset variable, so the tests change no environment.
 */
#include "platform/linux/BackendChoice.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::BackendKind;
using platform::ChooseBackend;

TEST(BackendChoiceTest, TheVariablesPickTheBackendsToTry) {
  using enum BackendKind;
  struct Case {
    const char* Forced;
    const char* WaylandDisplay;
    std::vector<BackendKind> Order;
    bool IsForced;
    bool Message;
  };
  // An empty string counts as unset in either place. A forced value leaves one backend and no
  // fallback, but it must match exactly: "Wayland" only earns a message, and the display name
  // decides instead.
  const Case cases[] = {
      {nullptr, nullptr, {X11}, false, false},
      {nullptr, "", {X11}, false, false},
      {nullptr, "wayland-0", {Wayland, X11}, false, false},
      {"", "wayland-0", {Wayland, X11}, false, false},
      {"x11", "wayland-0", {X11}, true, false},
      {"wayland", nullptr, {Wayland}, true, false},
      {"Wayland", "wayland-0", {Wayland, X11}, false, true},
      {"xwayland", nullptr, {X11}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Forced ? c.Forced : "(unset)") + " / " +
                 (c.WaylandDisplay ? c.WaylandDisplay : "(unset)"));
    platform::BackendChoice choice = ChooseBackend(c.Forced, c.WaylandDisplay);
    EXPECT_EQ(choice.Order, c.Order);
    EXPECT_EQ(choice.Forced, c.IsForced);
    EXPECT_EQ(!choice.Message.empty(), c.Message) << choice.Message;
  }
}

TEST(BackendChoiceTest, AnUnknownValueIsNamedWithTheAcceptedOnes) {
  std::string message = ChooseBackend("wl", nullptr).Message;
  // The quotes are part of what is searched for, so the bad value must stand quoted.
  EXPECT_NE(message.find("\"wl\""), std::string::npos) << message;
  EXPECT_NE(message.find("x11"), std::string::npos) << message;
  EXPECT_NE(message.find("wayland"), std::string::npos) << message;
}

}  // namespace
