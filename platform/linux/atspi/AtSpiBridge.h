#pragma once
// Shows the program's windows to screen readers over AT-SPI2, through
// sd-bus (libsystemd loaded on demand): the application root, a frame per
// window with accessible content and the frame's items, with the
// Accessible, Application, Component, Action and Cache interfaces, embedded
// in the registry. Focus moves are announced (Focus, and StateChanged
// "focused"); a DoAction comes back through the hooks as a request to act.
//
// Only when there is an accessibility bus: AT_SPI_BUS_ADDRESS when set,
// else the address the session bus's org.a11y.Bus hands out. Without a
// session bus address nothing is loaded or connected. Nothing happens
// before Start, which the backend calls once the first frame is on the
// screen, and a while after it (the delay), and nothing waits: the connections are made through the
// bus's file descriptor in the backend's own wait (NextWait, Dispatch). A bus that has not let us
// embed within the connect timeout is given up.
//
// Everything runs on the GUI thread; the content is asked only from
// Dispatch.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Accessibility.h"
#include "platform/Geometry.h"
#include "platform/WindowBackend.h"
#include "platform/WindowId.h"
#include "platform/linux/atspi/AtSpiTree.h"
#include "platform/linux/sdbus/SdBusPtr.h"

namespace platform {

class AtSpiBridge {
 public:
  struct Hooks {
    // A window's bounds on the screen.
    std::function<Rect(WindowId)> ScreenBoundsOf;
    // Assistive technology asked item `item` of `window` to act.
    std::function<void(WindowId window, int item)> Act;
  };
  struct Options {
    std::string BusLibrary = "libsystemd.so.0";
    // From Start until the registry has answered the embedding.
    std::chrono::microseconds ConnectTimeout = std::chrono::seconds(5);
  };

  AtSpiBridge(Hooks hooks, Options options);
  // The hooks of a window backend: the bounds `backend` keeps, and a
  // request to act handed to `queue` as Event::Kind::AccessibleAction (X:
  // the item).
  static Hooks BackendHooks(IWindowBackend& backend, std::function<void(const Event&)> queue);
  ~AtSpiBridge();
  AtSpiBridge(const AtSpiBridge&) = delete;
  AtSpiBridge& operator=(const AtSpiBridge&) = delete;

  void SetApplicationName(const std::string& name);
  void SetContent(WindowId window, IAccessibleContent* content);
  void FocusChanged(WindowId window, int item);

  // Begins finding and joining the accessibility bus once `delay` has
  // passed (in a later Dispatch); only the first call does anything.
  void Start(std::chrono::milliseconds delay = std::chrono::milliseconds(0));

  // What the backend's wait watches for the bridge: a descriptor (-1 for
  // none) with its poll events, and the longest wait in milliseconds (-1: no
  // limit).
  struct Wait {
    int Fd = -1;
    short Events = 0;
    int TimeoutMs = -1;
  };
  Wait NextWait();
  // Answers what has arrived and moves the connection on; never waits.
  void Dispatch();

  enum class Stage : std::uint8_t {
    NotStarted,
    Scheduled,      // Start was called; nothing is done before its time
    AskingAddress,  // the session bus is asked for the accessibility bus
    Joining,        // connected to the accessibility bus, not yet embedded
    Embedded,       // the registry knows the application
    Off,            // no accessibility bus, or it failed: nothing more is done
  };
  Stage CurrentStage() const { return stage_; }

 private:
  // The bus calls into these (userdata is the bridge).
  struct Handlers;

  void Begin();
  SdBusPtr OpenBus(const std::string& address) const;
  void AskForAddress();
  void Join(const std::string& address);
  bool Export();
  void Embed();
  void GiveUp();
  void CloseBuses();
  // The bus being worked on now: the session bus while asking, else the
  // accessibility bus.
  SdBusPtr& CurrentBus() { return stage_ == Stage::AskingAddress ? sessionBus_ : a11yBus_; }

  void EmitEvent(const AtSpiTree::Node& node, const char* interface, const char* member,
                 const char* detail, int detail1, int detail2);
  void EmitChildrenChanged(const char* change, int index, const AtSpiTree::Node& child);

  Hooks hooks_;
  Options options_;
  AtSpiTree tree_;
  // The tables the accessibility bus serves from; they outlive it.
  std::vector<std::vector<sd_bus_vtable>> vtables_;
  const SdBusLibrary* library_ = nullptr;
  Stage stage_ = Stage::NotStarted;
  SdBusPtr sessionBus_;
  SdBusPtr a11yBus_;
  std::string uniqueName_;  // ours on the accessibility bus
  // Set by replies, acted on after the bus has been processed: a bus is
  // never closed from inside its own callback.
  std::string busAddress_;
  bool failed_ = false;
  bool embedSent_ = false;
  std::uint64_t startAt_ = 0;   // CLOCK_MONOTONIC microseconds
  std::uint64_t deadline_ = 0;  // the same clock
  // The registry's desktop: the application root's parent.
  std::string desktopName_;
  std::string desktopPath_;
  std::int32_t applicationId_ = 0;
  AtSpiTree::Node focused_{};
  bool hasFocus_ = false;
};

}  // namespace platform
