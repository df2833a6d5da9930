/*
 * Listens on a Unix socket without accepting: the kernel completes and queues each connection, so
 * a client connects but gets no reply.
 */
#include "tests/support/SilentBus.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

SilentBus::SilentBus(const std::filesystem::path& socketPath)
    : fd_(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
  // Room for every connection a test makes: none is ever accepted.
  listening_ = fd_ >= 0 &&
               bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
               listen(fd_, 64) == 0;
  address_ = "unix:path=" + socketPath.string();
}

SilentBus::~SilentBus() {
  if (fd_ >= 0) close(fd_);
}

bool SilentBus::Called() const {
  pollfd waiting{fd_, POLLIN, 0};
  // The zero timeout only looks, without waiting. A queued connection makes the listening socket
  // readable; a negative fd_ is skipped by poll and gives false.
  return poll(&waiting, 1, 0) == 1;
}
