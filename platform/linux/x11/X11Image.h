#pragma once
// A window's pixels on the client side: the picture last presented, kept in
// the visual's own format so that it can be put again whenever the server
// asks (Expose) without the framework painting anything.
//
// Uses a MIT-SHM shared segment when the display is local and accepts one,
// plain XPutImage otherwise. A new image starts plain: the window's first
// frame goes out without the round trips a segment needs, and the image
// moves into a segment when it is next put.

#include <cstdint>

#include "platform/WindowBackend.h"

struct _XDisplay;
struct _XImage;
struct _XGC;

namespace platform {

class X11Image {
 public:
  // `visual` is the window's Visual. `sharedMemory` asks for a shared
  // segment; it is used only when the server attaches it.
  X11Image(_XDisplay* display, void* visual, int depth, bool sharedMemory);
  ~X11Image();
  X11Image(const X11Image&) = delete;
  X11Image& operator=(const X11Image&) = delete;

  // Sets the size; the pixels are cleared to transparent black. Returns
  // false when no image could be made (then nothing is drawn).
  bool Resize(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Shared() const { return shared_; }

  // Copies `pixels` (0x00RRGGBB) into the area `dirty` of the source,
  // placed at (x, y) + dirty's top-left; the picture's alpha becomes opaque.
  void Store(const PixelView& pixels, const Rect& dirty, int x, int y);
  // Copies premultiplied 0xAARRGGBB pixels as they are (for translucent
  // parts such as a shadow); `pixels` spans the whole image.
  void StoreTranslucent(const std::uint32_t* pixels, int stride);
  // The pixel at (x, y) as 0xAARRGGBB; for tests of the conversion.
  std::uint32_t PixelAt(int x, int y) const;

  // Sends the area `area` of the image to the same place in `drawable`.
  void Put(unsigned long drawable, _XGC* gc, const Rect& area);

 private:
  void Release();
  bool CreateShared(int width, int height);
  bool CreatePlain(int width, int height);
  void MoveIntoSharedMemory();
  // Waits until the server has read the segment for the last put, when no
  // answer since has told that it has.
  void AwaitServerRead();
  void SetPixel(int x, int y, std::uint32_t argb);

  _XDisplay* display_;
  void* visual_;  // Visual*
  int depth_;
  bool wantShared_;
  bool sharedChecked_ = false;  // the server's MIT-SHM has been asked for
  _XImage* image_ = nullptr;
  bool shared_ = false;
  bool frameStored_ = false;      // pixels of a frame have been stored
  bool frameSent_ = false;        // and put on the screen
  unsigned long readSerial_ = 0;  // the request reading the segment, until known read
  void* shmInfo_ = nullptr;       // XShmSegmentInfo, allocated when shared
  int width_ = 0;
  int height_ = 0;
  // The visual's channel layout, for pixels that are not plain 32-bit words.
  bool direct32_ = false;
  int redShift_ = 0, greenShift_ = 0, blueShift_ = 0;
  int redBits_ = 8, greenBits_ = 8, blueBits_ = 8;
  unsigned long alphaMask_ = 0;
};

}  // namespace platform
