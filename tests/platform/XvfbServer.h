#pragma once
// A private X server for a test: Xvfb on a display it picks itself
// (-displayfd), ended by its process id when the object goes.

#include <sys/types.h>

#include <string>

namespace testsupport {

class XvfbServer {
 public:
  explicit XvfbServer(int width = 1024, int height = 768);
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  bool Started() const { return pid_ > 0 && !name_.empty(); }
  // The server's process, for tests that stop and continue it.
  pid_t Pid() const { return pid_; }
  // The display name, e.g. ":3".
  const std::string& Name() const { return name_; }
  // Why the server could not be started.
  const std::string& Error() const { return error_; }

 private:
  void Stop();

  pid_t pid_ = -1;
  std::string name_;
  std::string error_;
};

}  // namespace testsupport
