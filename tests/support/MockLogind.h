#pragma once
// C++ front of tests/support/mock_logind.py: private system and session
// buses in a temporary directory of their own, a mock systemd-logind, and
// mock desktop services (screen saver, session managers).
//
// The bus addresses are fixed from construction on, before anything runs,
// so a test can point the code under test at a bus that is not there yet.
// Every process started is ended by its process id in Stop(), which the
// destructor also runs; the directory is removed with the object.

#include <string>
#include <vector>

class MockLogind {
 public:
  struct Options {
    bool SessionBus = false;  // also start a private session bus
    // and on it at-spi2's accessibility bus launcher (org.a11y.Bus)
    bool AccessibilityBus = false;
    bool WithLogind = true;  // false: the system bus without logind on it
    std::string SessionId = "c1";
    bool SessionByPid = true;  // false: GetSessionByPID answers NoSessionForPID
  };

  MockLogind();
  ~MockLogind();
  MockLogind(const MockLogind&) = delete;
  MockLogind& operator=(const MockLogind&) = delete;

  // Each returns false (and reports the script's complaint on stderr) when
  // the script failed.
  bool Start(const Options& options);
  bool Start() { return Start(Options{}); }
  // "logind", or on the session bus: screensaver, gnome, kde, ksmserver, xfce, lxqt.
  bool AddService(const std::string& name);
  // The method then answers with this D-Bus error.
  bool Refuse(const std::string& method, const std::string& service = "logind",
              const std::string& error = "org.freedesktop.DBus.Error.AccessDenied");
  // The method then answers after this many seconds; the mock answers
  // nothing else meanwhile.
  bool Delay(const std::string& method, double seconds, const std::string& service = "logind");
  // Stops and continues the service's process: meanwhile calls to it are
  // never answered, as with a hung service. Stop() continues it first.
  bool Pause(const std::string& service = "logind");
  bool Resume(const std::string& service = "logind");
  bool Clear(const std::string& service = "logind");
  void Stop();

  // One line per call received, as "Reboot true" or "LockSession c1".
  std::vector<std::string> Calls(const std::string& service = "logind");

  const std::string& Directory() const { return directory_; }
  std::string SystemBusAddress() const;
  std::string SessionBusAddress() const;

 private:
  // Runs the script with these arguments and --dir; its standard output
  // goes to `output` when given. True when it exited with status 0.
  bool Run(std::vector<std::string> arguments, std::string* output = nullptr);

  std::string directory_;
};
