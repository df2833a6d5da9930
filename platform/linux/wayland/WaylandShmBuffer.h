#pragma once
// One picture buffer a Wayland surface can show: XRGB8888 pixels (the
// framework's 0x00RRGGBB) in an anonymous shared-memory file handed to the
// compositor through wl_shm. The compositor reads it until it releases it:
// a busy buffer is not written.

#include <cstdint>
#include <memory>

#include "platform/Geometry.h"

struct wl_shm;
struct wl_buffer;

namespace platform {

class WaylandShmBuffer {
 public:
  // Null when the memory cannot be had (no memfd, no space).
  static std::unique_ptr<WaylandShmBuffer> Create(wl_shm* shm, int width, int height);
  ~WaylandShmBuffer();
  WaylandShmBuffer(const WaylandShmBuffer&) = delete;
  WaylandShmBuffer& operator=(const WaylandShmBuffer&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Busy() const { return busy_; }
  wl_buffer* Buffer() const { return buffer_; }
  // Copies the picture in and marks the buffer busy: the caller attaches
  // and commits it next. Where the buffer is larger than the picture, the
  // picture's last column and row fill the rest.
  wl_buffer* Fill(const PixelView& picture);

 private:
  WaylandShmBuffer() = default;
  static void OnRelease(void* data, wl_buffer* buffer);

  int width_ = 0;
  int height_ = 0;
  std::uint32_t* pixels_ = nullptr;
  std::size_t bytes_ = 0;
  wl_buffer* buffer_ = nullptr;
  bool busy_ = false;
};

}  // namespace platform
