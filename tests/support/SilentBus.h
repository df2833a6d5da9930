#pragma once
// A bus that takes connections and never answers them: a handshake with it
// never ends. The connections wait, unaccepted, until the object goes.

#include <filesystem>
#include <string>

class SilentBus {
 public:
  explicit SilentBus(const std::filesystem::path& socketPath);
  ~SilentBus();
  SilentBus(const SilentBus&) = delete;
  SilentBus& operator=(const SilentBus&) = delete;

  bool Listening() const { return listening_; }
  // "unix:path=...", for DBUS_SYSTEM_BUS_ADDRESS and DBUS_SESSION_BUS_ADDRESS.
  const std::string& Address() const { return address_; }
  // True once a connection waits to be accepted.
  bool Called() const;

 private:
  int fd_;
  bool listening_ = false;
  std::string address_;
};
