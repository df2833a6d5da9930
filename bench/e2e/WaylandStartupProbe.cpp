/*
 * Finds a program's first frame by having the compositor copy a region of its output into shared
 * memory and comparing pixels there. Connection holds the bound globals and one reusable buffer,
 * while a Capture belongs to a single copy and is filled in by the frame listener's callbacks.
 * FirstFrame first copies until the region no longer shows the probes, then starts the child and
 * repeats copies that wait for damage until the probes match, the child ends or the time is up.
 * The callbacks run inside the calls that dispatch the display, on the caller's thread, so the
 * shared state has no lock.
 */
#include "bench/e2e/WaylandStartupProbe.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstring>

#include "bench/e2e/BenchChild.h"
#include "wlr-screencopy-unstable-v1-client-protocol.h"

namespace e2ebench {

namespace {

using Clock = std::chrono::steady_clock;

// One capture of the box: what the compositor asks for, and how it ended.
struct Capture {
  // Set by the buffer event. Until then the size and format below are unknown and no copy can be
  // asked for.
  bool BufferAsked = false;
  std::uint32_t Format = 0;
  int Width = 0;
  int Height = 0;
  int Stride = 0;
  bool YInverted = false;
  bool Ready = false;
  bool Failed = false;
  // Stamped in the ready callback, so the pixel comparison that follows does not count towards the
  // measured time.
  Clock::time_point ReadyAt;
};

void OnBuffer(void* data, zwlr_screencopy_frame_v1*, std::uint32_t format, std::uint32_t width,
              std::uint32_t height, std::uint32_t stride) {
  auto* capture = static_cast<Capture*>(data);
  // The first offer is wl_shm's; a later one (dmabuf, from version 3) is
  // not bound here.
  if (capture->BufferAsked) return;
  capture->BufferAsked = true;
  capture->Format = format;
  capture->Width = static_cast<int>(width);
  capture->Height = static_cast<int>(height);
  capture->Stride = static_cast<int>(stride);
}
void OnFlags(void* data, zwlr_screencopy_frame_v1*, std::uint32_t flags) {
  static_cast<Capture*>(data)->YInverted = (flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT) != 0;
}
void OnReady(void* data, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t) {
  auto* capture = static_cast<Capture*>(data);
  capture->Ready = true;
  capture->ReadyAt = Clock::now();
}
void OnFailed(void* data, zwlr_screencopy_frame_v1*) {
  static_cast<Capture*>(data)->Failed = true;
}
void OnDamage(void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t,
              std::uint32_t) {}
// The two null entries are for events of version 3. The manager is bound at version 2, so the
// compositor does not send them.
const zwlr_screencopy_frame_v1_listener kFrameListener = {OnBuffer, OnFlags, OnReady, OnFailed,
                                                          OnDamage, nullptr, nullptr};

}  // namespace

// A null member was not offered or is not made yet, and the destructor relies on that to skip it.
struct WaylandStartupProbe::Connection {
  wl_display* Display = nullptr;
  wl_registry* Registry = nullptr;
  wl_shm* Shm = nullptr;
  wl_output* Output = nullptr;
  zwlr_screencopy_manager_v1* Screencopy = nullptr;
  // The one shared buffer the captures go into, remade when they ask for
  // another size or format.
  wl_buffer* Buffer = nullptr;
  void* Pixels = nullptr;
  std::size_t Size = 0;
  std::uint32_t Format = 0;
  int Width = 0;
  int Height = 0;
  int Stride = 0;

  // The buffer and the manager go before the disconnect, because their destroy requests need a
  // live connection.
  ~Connection() {
    DropBuffer();
    if (Screencopy != nullptr) zwlr_screencopy_manager_v1_destroy(Screencopy);
    if (Display != nullptr) wl_display_disconnect(Display);
  }

  // Clearing both pointers lets this run twice in a row, as happens when a remake fails and the
  // destructor follows.
  void DropBuffer() {
    if (Buffer != nullptr) wl_buffer_destroy(Buffer);
    if (Pixels != nullptr) munmap(Pixels, Size);
    Buffer = nullptr;
    Pixels = nullptr;
  }

  // Makes Buffer match what the compositor asked for, which it insists on for a copy, so format,
  // width, height and stride are all compared. A 228 x 69 capture with a stride of 912 needs 912 *
  // 69 = 62928 bytes.
  bool BufferFor(const Capture& capture) {
    if (Buffer != nullptr && capture.Format == Format && capture.Width == Width &&
        capture.Height == Height && capture.Stride == Stride) {
      return true;
    }
    DropBuffer();
    Size = static_cast<std::size_t>(capture.Stride) * static_cast<std::size_t>(capture.Height);
    const int fd = memfd_create("quellon-bench-capture", MFD_CLOEXEC);
    if (fd < 0) return false;
    if (ftruncate(fd, static_cast<off_t>(Size)) != 0) {
      close(fd);
      return false;
    }
    Pixels = mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (Pixels == MAP_FAILED) {
      // MAP_FAILED is not null, so without this DropBuffer would try to unmap it.
      Pixels = nullptr;
      close(fd);
      return false;
    }
    wl_shm_pool* pool = wl_shm_create_pool(Shm, fd, static_cast<std::int32_t>(Size));
    Buffer = wl_shm_pool_create_buffer(pool, 0, capture.Width, capture.Height, capture.Stride,
                                       capture.Format);
    // The buffer keeps the pool's memory alive, and the mapping outlives the descriptor, so the
    // pool and fd can both go now.
    wl_shm_pool_destroy(pool);
    close(fd);
    Format = capture.Format;
    Width = capture.Width;
    Height = capture.Height;
    Stride = capture.Stride;
    return true;
  }

  // Whether the last capture shows each probe pixel; 32-bit pixels only
  // (the red, green and blue of XRGB8888 and ARGB8888).
  bool Shows(const Capture& capture, const std::vector<ProbePixel>& probes) const {
    if (Format != WL_SHM_FORMAT_XRGB8888 && Format != WL_SHM_FORMAT_ARGB8888) return false;
    for (const ProbePixel& probe : probes) {
      if (probe.X >= Width || probe.Y >= Height) return false;
      // An inverted copy holds its bottom row first: with Height 69, probe row 0 is read from row
      // 68. Rows lie Stride bytes apart, which may be more than Width * 4.
      const int row = capture.YInverted ? Height - 1 - probe.Y : probe.Y;
      const auto* line = reinterpret_cast<const std::uint32_t*>(
          static_cast<const char*>(Pixels) +
          static_cast<std::size_t>(row) * static_cast<std::size_t>(Stride));
      // The top byte is masked off, being unused in XRGB8888 and alpha in ARGB8888.
      if ((line[probe.X] & 0xFFFFFF) != probe.Rgb) return false;
    }
    return true;
  }
};

namespace {

// Runs once for each global announced, during the constructor's roundtrip. The null check on
// Output keeps the first output when there are several.
void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t version) {
  auto* connection = static_cast<WaylandStartupProbe::Connection*>(data);
  if (std::strcmp(interface, wl_shm_interface.name) == 0) {
    connection->Shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (std::strcmp(interface, wl_output_interface.name) == 0 &&
             connection->Output == nullptr) {
    connection->Output =
        static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 1));
  } else if (std::strcmp(interface, zwlr_screencopy_manager_v1_interface.name) == 0 &&
             version >= 2) {
    // Version 2: copy_with_damage, and a copy may follow the buffer event
    // at once (version 3 would add a dmabuf offer to wait past).
    connection->Screencopy = static_cast<zwlr_screencopy_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_screencopy_manager_v1_interface, 2));
  }
}
void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

}  // namespace

WaylandStartupProbe::WaylandStartupProbe(const std::string& runtimeDirectory,
                                         const std::string& display)
    : connection_(std::make_unique<Connection>()),
      runtimeDirectory_(runtimeDirectory),
      display_(display) {
  // rfind from position 0 can match only at the start, so "/tmp/wl" is taken as it is, while
  // "wayland-1" in "/run/user/1000" becomes "/run/user/1000/wayland-1".
  const std::string socket =
      display.rfind('/', 0) == 0 ? display : runtimeDirectory + "/" + display;
  connection_->Display = wl_display_connect(socket.c_str());
  if (connection_->Display == nullptr) {
    problem_ = "cannot connect to the Wayland compositor at " + socket;
    return;
  }
  connection_->Registry = wl_display_get_registry(connection_->Display);
  wl_registry_add_listener(connection_->Registry, &kRegistryListener, connection_.get());
  // The compositor announces its globals before it answers the roundtrip, so after this a null
  // member means not offered.
  wl_display_roundtrip(connection_->Display);
  if (connection_->Shm == nullptr || connection_->Output == nullptr) {
    problem_ = "the Wayland compositor offers no wl_shm or no output";
  } else if (connection_->Screencopy == nullptr) {
    problem_ = "the Wayland compositor offers no zwlr_screencopy_manager_v1 (version 2 or later)";
  }
}

// Defaulted here, where Connection is a complete type, because unique_ptr must see all of it to
// delete it.
WaylandStartupProbe::~WaylandStartupProbe() = default;

std::vector<std::string> WaylandStartupProbe::ClientEnvironment() const {
  return {"XDG_RUNTIME_DIR=" + runtimeDirectory_, "WAYLAND_DISPLAY=" + display_};
}

Measurement WaylandStartupProbe::FirstFrame(const std::vector<std::string>& argv,
                                            const std::vector<ProbePixel>& probes,
                                            const WindowBox& box, std::chrono::milliseconds timeout,
                                            const std::vector<std::string>& environment) {
  Measurement result;
  if (!problem_.empty()) {
    result.Error = problem_;
    return result;
  }
  Connection& c = *connection_;
  wl_display* display = c.Display;

  // Copies the box once (waiting for new damage when `withDamage`), or
  // until the program ends or the deadline passes.
  bool ended = false;
  BenchChild child;
  // Each call makes a new frame object, since one serves a single copy. The result is false when
  // the copy failed, the child ended first or the deadline passed.
  auto capture = [&](bool withDamage, Clock::time_point deadline, Capture& shot) {
    zwlr_screencopy_frame_v1* frame = zwlr_screencopy_manager_v1_capture_output_region(
        c.Screencopy, 0, c.Output, box.X, box.Y, box.Width, box.Height);
    zwlr_screencopy_frame_v1_add_listener(frame, &kFrameListener, &shot);
    bool copying = false;
    while (!shot.Ready && !shot.Failed && !ended) {
      // The copy needs the size from the buffer event and may be requested only once per frame,
      // which is what copying keeps track of.
      if (shot.BufferAsked && !copying) {
        if (!c.BufferFor(shot)) {
          shot.Failed = true;
          break;
        }
        (withDamage ? zwlr_screencopy_frame_v1_copy_with_damage : zwlr_screencopy_frame_v1_copy)(
            frame, c.Buffer);
        copying = true;
      }
      while (wl_display_prepare_read(display) != 0) wl_display_dispatch_pending(display);
      // Requests must go out before the sleep, or the compositor would never see the copy it is to
      // answer. After a successful prepare_read, each path must either read or cancel; leaving it
      // open would block later reads.
      wl_display_flush(display);
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      pollfd waits[2] = {{wl_display_get_fd(display), POLLIN, 0}, {child.EndFd, POLLIN, 0}};
      const int ready = left.count() > 0 ? poll(waits, 2, static_cast<int>(left.count())) : 0;
      if (ready > 0 && (waits[0].revents & POLLIN) != 0) {
        wl_display_read_events(display);
      } else {
        wl_display_cancel_read(display);
      }
      if (wl_display_dispatch_pending(display) < 0) shot.Failed = true;
      if (ready > 0 && child.EndFd >= 0 && (waits[1].revents & POLLIN) != 0) ended = true;
      // Zero stands both for a poll that timed out and for a deadline already past when the loop
      // came round.
      if (ready == 0) break;
    }
    zwlr_screencopy_frame_v1_destroy(frame);
    return shot.Ready;
  };

  // The window of an earlier run must be gone from the box first.
  const Clock::time_point settleBy = Clock::now() + timeout;
  // A leftover window with the same pixels would match at once and give a time far too short.
  // These copies do not wait for damage, because an output that stands still would give none.
  for (;;) {
    Capture shot;
    if (!capture(false, settleBy, shot)) {
      result.Error = "the Wayland compositor made no copy of the window's box";
      return result;
    }
    if (!c.Shows(shot, probes)) break;
  }

  const Clock::time_point start = Clock::now();
  std::vector<std::string> entries = ClientEnvironment();
  entries.insert(entries.end(), environment.begin(), environment.end());
  if (!StartChild(argv, entries, child, result.Error)) return result;
  const Clock::time_point deadline = start + timeout;
  bool painted = false;
  // A capture that fails while the child still runs is tried again with a new frame. The Capture
  // is fresh each time, so no flag carries over from the last one.
  while (!painted && !ended && Clock::now() < deadline) {
    Capture shot;
    if (capture(true, deadline, shot)) {
      painted = c.Shows(shot, probes);
      if (painted) result.Seconds = std::chrono::duration<double>(shot.ReadyAt - start).count();
    }
  }

  if (!painted && !ended) {
    result.Error =
        argv.front() + " showed no first frame within " + std::to_string(timeout.count()) + " ms";
  }
  // An early end gets no error text above; both flags are passed on here along with the child and
  // the result.
  FinishFirstFrame(child, ended, painted, argv.front(), result);
  return result;
}

}  // namespace e2ebench
