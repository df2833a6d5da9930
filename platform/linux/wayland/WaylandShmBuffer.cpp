/*
 * Shares a memory file between this process and the compositor and copies pictures into it. Create
 * maps the file and wraps it in a wl_buffer, Fill writes the pixels and sets the busy flag, and
 * the compositor's release event clears that flag through OnRelease. Fill does not test the flag
 * itself, so callers check Busy first.
 */
#include "platform/linux/wayland/WaylandShmBuffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/linux/wayland/WaylandGlue.h"

namespace platform {

std::unique_ptr<WaylandShmBuffer> WaylandShmBuffer::Create(wl_shm* shm, int width, int height) {
  if (shm == nullptr || width <= 0 || height <= 0 || width > 32767 || height > 32767) {
    return nullptr;
  }
  // Four bytes a pixel with no padding between rows, which is why Fill can step from row to row by
  // width_ alone.
  std::size_t stride = static_cast<std::size_t>(width) * 4;
  std::size_t bytes = stride * static_cast<std::size_t>(height);
  int fd = memfd_create("quellon-picture", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  // A new memfd is empty; it needs its full size before the mapping is touched, or the access
  // would raise SIGBUS.
  if (ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
    close(fd);
    return nullptr;
  }
  void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) {
    close(fd);
    return nullptr;
  }
  std::unique_ptr<WaylandShmBuffer> result(new WaylandShmBuffer());
  result->width_ = width;
  result->height_ = height;
  result->pixels_ = static_cast<std::uint32_t*>(memory);
  result->bytes_ = bytes;
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(bytes));
  result->buffer_ = wl_shm_pool_create_buffer(pool, 0, width, height, static_cast<int>(stride),
                                              WL_SHM_FORMAT_XRGB8888);
  // The buffer keeps the memory; the pool and the descriptor are no longer needed.
  wl_shm_pool_destroy(pool);
  close(fd);
  static const wl_buffer_listener kListener = {&WaylandShmBuffer::OnRelease};
  // The listener keeps the object's raw address. It stays valid when the unique_ptr moves, because
  // the object itself stays on the heap.
  wl_buffer_add_listener(result->buffer_, &kListener, result.get());
  return result;
}

WaylandShmBuffer::~WaylandShmBuffer() {
  // Destroying the proxy also ends its events, so OnRelease is not called with a deleted object.
  if (buffer_ != nullptr) wl_buffer_destroy(buffer_);
  if (pixels_ != nullptr) munmap(pixels_, bytes_);
}

void WaylandShmBuffer::OnRelease(void* data, wl_buffer* /*buffer*/) {
  static_cast<WaylandShmBuffer*>(data)->busy_ = false;
}

namespace {
constexpr std::uint32_t kOpaque = 0xFF000000u;
}  // namespace

wl_buffer* WaylandShmBuffer::Fill(const PixelView& picture) {
  int columns = std::min(width_, picture.Width);
  for (int y = 0; y < height_ && picture.Height > 0 && columns > 0; ++y) {
    // Rows below the picture repeat its last one: with 101 picture rows, buffer row 101 reads row
    // 100 again.
    const std::uint32_t* source = picture.Row(std::min(y, picture.Height - 1));
    std::uint32_t* row = pixels_ + static_cast<std::size_t>(y) * width_;
    // The unused byte is written as opaque: some compositors read it back
    // as alpha (weston's screenshots do), and 0 would make the window clear.
    std::transform(source, source + columns, row,
                   [](std::uint32_t pixel) { return pixel | kOpaque; });
    // The loop condition keeps columns above 0, so columns - 1 is a valid index.
    std::fill(row + columns, row + width_, source[columns - 1] | kOpaque);
  }
  busy_ = true;
  return buffer_;
}

}  // namespace platform
