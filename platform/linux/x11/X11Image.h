#pragma once
// A window's pixels on their way to the server. An image that must keep its
// picture (it holds translucent parts the framework never presents, such as
// a shadow), or whose visual wants its pixels converted, or that goes
// through shared memory, holds the picture last presented in the visual's
// own format, and puts it again whenever the server asks (Expose). Any
// other (a plain 24-bit window below the shared-memory size, the usual
// case) holds no pixels: a frame goes out straight from the caller's, and
// an Expose is the caller's to answer, from the picture it keeps anyway.
//
// Uses a MIT-SHM shared segment when the display is local and accepts one
// and the image is large enough to gain by it, plain PutImage otherwise (in
// bands of rows when the picture is larger than the server takes in one
// request). A new image starts plain: the window's first frame goes out
// without the round trips a segment needs, and the image moves into a
// segment when the next frame is stored.

#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/WindowBackend.h"

namespace platform {

// How the server lays out a visual's pixels in a ZPixmap image.
struct X11PixelFormat {
  int Depth = 24;
  int BitsPerPixel = 32;
  int ScanlinePad = 32;  // bits
  bool MostSignificantFirst = false;
  std::uint32_t RedMask = 0xFF0000;
  std::uint32_t GreenMask = 0xFF00;
  std::uint32_t BlueMask = 0xFF;
};

// The format of `visual` at `depth`, as the connection's setup describes it.
X11PixelFormat PixelFormatOf(const xcb_setup_t* setup, const xcb_visualtype_t& visual, int depth);

class X11Image {
 public:
  // `sharedMemory` asks for a shared segment, for images of at least
  // `sharedFromBytes`; it is used only when the server attaches it.
  X11Image(xcb_connection_t* connection, const X11PixelFormat& format, bool sharedMemory,
           std::size_t sharedFromBytes = 0);
  ~X11Image();
  X11Image(const X11Image&) = delete;
  X11Image& operator=(const X11Image&) = delete;

  // Sets the size; kept pixels are cleared to transparent black.
  // `keepPicture` asks for the picture to be kept whatever the size and the
  // format. Returns false when no image could be made (then nothing is
  // drawn).
  bool Resize(int width, int height, bool keepPicture = false);
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Shared() const { return shared_; }
  // The image holds its picture, and Put sends it; otherwise frames go out
  // through PutPixels and Put sends nothing.
  bool KeepsPicture() const { return data_ != nullptr; }

  // Copies `pixels` (0x00RRGGBB) into the area `dirty` of the source,
  // placed at (x, y) + dirty's top-left; the picture's alpha becomes opaque.
  void Store(const PixelView& pixels, const Rect& dirty, int x, int y);
  // Copies premultiplied 0xAARRGGBB pixels as they are (for translucent
  // parts such as a shadow); `pixels` spans the whole image.
  void StoreTranslucent(const std::uint32_t* pixels, int stride);
  // The pixel at (x, y) as 0xAARRGGBB; for tests of the conversion.
  std::uint32_t PixelAt(int x, int y) const;

  // Sends the area `area` of the image to the same place in `drawable`.
  void Put(xcb_drawable_t drawable, xcb_gcontext_t gc, const Rect& area);
  // For an image that keeps no picture: sends the area `dirty` of `pixels`
  // (0x00RRGGBB) to the same place in `drawable`.
  void PutPixels(xcb_drawable_t drawable, xcb_gcontext_t gc, const PixelView& pixels,
                 const Rect& dirty);

 private:
  void Release();
  bool CreateShared(int width, int height);
  bool CreatePlain(int width, int height);
  void MoveIntoSharedMemory();
  // Puts rows of `data` (in the visual's format, `stride` bytes apart, the
  // image's pixel (0, 0) first) in bands the server takes.
  void PutRows(xcb_drawable_t drawable, xcb_gcontext_t gc, const std::uint8_t* data,
               std::size_t stride, int left, int top, int right, int bottom);
  // Waits until the server has read the segment for the last put, when no
  // answer since has told that it has.
  void AwaitServerRead();
  std::size_t RowBytes(int width) const;
  bool SharedFor(int width, int height) const;
  void SetPixel(int x, int y, std::uint32_t argb);
  std::uint32_t GetPixel(int x, int y) const;

  xcb_connection_t* connection_;
  X11PixelFormat format_;
  bool wantShared_;
  std::size_t sharedFrom_;
  bool sharedChecked_ = false;  // the server's MIT-SHM has been asked for
  std::uint8_t* data_ = nullptr;
  std::size_t stride_ = 0;
  bool shared_ = false;
  bool frameStored_ = false;  // pixels of a frame have been stored
  bool frameSent_ = false;    // and put on the screen
  // A request sent after the last put from the segment; its answer tells
  // that the server has read it. 0 when none is outstanding.
  unsigned readMarker_ = 0;
  std::uint32_t segment_ = 0;  // the server's name for the segment
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> rows_;  // a band of a partial put, packed
  // The visual's channel layout, for pixels that are not plain 32-bit words.
  bool direct32_ = false;
  int redShift_ = 0, greenShift_ = 0, blueShift_ = 0;
  int redBits_ = 8, greenBits_ = 8, blueBits_ = 8;
  std::uint32_t alphaMask_ = 0;
};

}  // namespace platform
