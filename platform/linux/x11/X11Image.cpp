#include "platform/linux/x11/X11Image.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "platform/linux/x11/X11ErrorHandler.h"
#include "platform/linux/x11/X11Headers.h"

namespace platform {

namespace {

int LowestBit(unsigned long mask) {
  return mask == 0 ? 0 : std::countr_zero(mask);
}

int BitCount(unsigned long mask) {
  return std::popcount(mask);
}

// Scales an 8-bit channel into a field of `bits` bits at `shift`.
unsigned long Channel(std::uint32_t value8, int bits, int shift) {
  if (bits <= 0) return 0;
  unsigned long scaled = bits >= 8 ? value8 << (bits - 8) : value8 >> (8 - bits);
  return scaled << shift;
}

std::uint32_t Expand(unsigned long pixel, int bits, int shift) {
  if (bits <= 0) return 0;
  unsigned long field = (pixel >> shift) & ((1UL << bits) - 1);
  return static_cast<std::uint32_t>(bits >= 8 ? field >> (bits - 8)
                                              : field * 255 / ((1UL << bits) - 1));
}

}  // namespace

X11Image::X11Image(_XDisplay* display, void* visual, int depth, bool sharedMemory)
    : display_(display), visual_(visual), depth_(depth), wantShared_(sharedMemory) {
  auto* v = static_cast<Visual*>(visual_);
  redShift_ = LowestBit(v->red_mask);
  greenShift_ = LowestBit(v->green_mask);
  blueShift_ = LowestBit(v->blue_mask);
  redBits_ = BitCount(v->red_mask);
  greenBits_ = BitCount(v->green_mask);
  blueBits_ = BitCount(v->blue_mask);
  if (depth_ == 32) alphaMask_ = 0xFFFFFFFFUL & ~(v->red_mask | v->green_mask | v->blue_mask);
}

X11Image::~X11Image() {
  Release();
}

void X11Image::Release() {
  if (image_ == nullptr) return;
  if (shared_) {
    auto* info = static_cast<XShmSegmentInfo*>(shmInfo_);
    XShmDetach(display_, info);
    XSync(display_, False);
    XDestroyImage(image_);  // frees the XImage only: data is the segment's
    shmdt(info->shmaddr);
    delete info;
    shmInfo_ = nullptr;
  } else {
    XDestroyImage(image_);  // frees the data too
  }
  image_ = nullptr;
  shared_ = false;
  readSerial_ = 0;
  width_ = height_ = 0;
}

bool X11Image::Resize(int width, int height) {
  width = std::clamp(width, 1, 32767);
  height = std::clamp(height, 1, 32767);
  if (image_ != nullptr && width == width_ && height == height_) {
    AwaitServerRead();
    std::memset(image_->data, 0, static_cast<std::size_t>(image_->bytes_per_line) * height_);
    return true;
  }
  Release();
  bool made =
      (wantShared_ && sharedChecked_ && CreateShared(width, height)) || CreatePlain(width, height);
  if (!made) return false;
  width_ = width;
  height_ = height;
  direct32_ =
      image_->bits_per_pixel == 32 && image_->red_mask == 0xFF0000 &&
      image_->green_mask == 0xFF00 && image_->blue_mask == 0xFF &&
      image_->byte_order == (std::endian::native == std::endian::little ? LSBFirst : MSBFirst);
  return true;
}

bool X11Image::CreateShared(int width, int height) {
  auto* info = new XShmSegmentInfo{};
  XImage* image = XShmCreateImage(display_, static_cast<Visual*>(visual_),
                                  static_cast<unsigned>(depth_), ZPixmap, nullptr, info,
                                  static_cast<unsigned>(width), static_cast<unsigned>(height));
  if (image == nullptr) {
    delete info;
    return false;
  }
  std::size_t bytes = static_cast<std::size_t>(image->bytes_per_line) * height;
  info->shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (info->shmid < 0) {
    XDestroyImage(image);
    delete info;
    wantShared_ = false;
    return false;
  }
  info->shmaddr = image->data = static_cast<char*>(shmat(info->shmid, nullptr, 0));
  if (info->shmaddr == reinterpret_cast<char*>(-1)) {
    shmctl(info->shmid, IPC_RMID, nullptr);
    image->data = nullptr;
    XDestroyImage(image);
    delete info;
    wantShared_ = false;
    return false;
  }
  info->readOnly = False;
  // A remote server cannot attach the segment; that is an expected failure.
  X11ErrorTrap trap(display_);
  int attached = XShmAttach(display_, info);
  int error = trap.Finish();
  // The segment goes away by itself once both sides have detached.
  shmctl(info->shmid, IPC_RMID, nullptr);
  if (!attached || error != 0) {
    shmdt(info->shmaddr);
    image->data = nullptr;
    XDestroyImage(image);
    delete info;
    wantShared_ = false;
    return false;
  }
  // A new segment comes zero-filled; clearing it again would only bring
  // every page of it in at start-up.
  image_ = image;
  shmInfo_ = info;
  shared_ = true;
  return true;
}

bool X11Image::CreatePlain(int width, int height) {
  XImage* image =
      XCreateImage(display_, static_cast<Visual*>(visual_), static_cast<unsigned>(depth_), ZPixmap,
                   0, nullptr, static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
  if (image == nullptr) return false;
  image->data =
      static_cast<char*>(std::calloc(static_cast<std::size_t>(image->bytes_per_line) * height, 1));
  if (image->data == nullptr) {
    XDestroyImage(image);
    return false;
  }
  image_ = image;
  shared_ = false;
  return true;
}

void X11Image::SetPixel(int x, int y, std::uint32_t argb) {
  if (direct32_) {
    auto* row = reinterpret_cast<std::uint32_t*>(image_->data + y * image_->bytes_per_line);
    row[x] = alphaMask_ != 0 ? argb : argb | 0xFF000000;
    return;
  }
  unsigned long pixel = Channel(argb >> 16 & 0xFF, redBits_, redShift_) |
                        Channel(argb >> 8 & 0xFF, greenBits_, greenShift_) |
                        Channel(argb & 0xFF, blueBits_, blueShift_);
  if (alphaMask_ != 0) {
    pixel |= Channel(argb >> 24, BitCount(alphaMask_), LowestBit(alphaMask_));
  }
  XPutPixel(image_, x, y, pixel);
}

void X11Image::Store(const PixelView& pixels, const Rect& dirty, int x, int y) {
  if (image_ == nullptr || pixels.Pixels == nullptr) return;
  AwaitServerRead();
  frameStored_ = true;
  int left = std::max({dirty.Left, 0, -x});
  int top = std::max({dirty.Top, 0, -y});
  int right = std::min({dirty.Right, pixels.Width, width_ - x});
  int bottom = std::min({dirty.Bottom, pixels.Height, height_ - y});
  for (int sy = top; sy < bottom; ++sy) {
    const std::uint32_t* source = pixels.Pixels + static_cast<std::ptrdiff_t>(sy) * pixels.Stride;
    if (direct32_) {
      auto* row =
          reinterpret_cast<std::uint32_t*>(image_->data + (sy + y) * image_->bytes_per_line);
      for (int sx = left; sx < right; ++sx) row[sx + x] = source[sx] | 0xFF000000;
    } else {
      for (int sx = left; sx < right; ++sx) SetPixel(sx + x, sy + y, source[sx] | 0xFF000000);
    }
  }
}

void X11Image::StoreTranslucent(const std::uint32_t* pixels, int stride) {
  if (image_ == nullptr || pixels == nullptr) return;
  AwaitServerRead();
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x)
      SetPixel(x, y, pixels[static_cast<std::ptrdiff_t>(y) * stride + x]);
  }
}

std::uint32_t X11Image::PixelAt(int x, int y) const {
  if (image_ == nullptr || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  unsigned long pixel = XGetPixel(image_, x, y);
  std::uint32_t argb = Expand(pixel, redBits_, redShift_) << 16 |
                       Expand(pixel, greenBits_, greenShift_) << 8 |
                       Expand(pixel, blueBits_, blueShift_);
  std::uint32_t alpha =
      alphaMask_ != 0 ? Expand(pixel, BitCount(alphaMask_), LowestBit(alphaMask_)) : 0xFF;
  return alpha << 24 | argb;
}

void X11Image::Put(unsigned long drawable, _XGC* gc, const Rect& area) {
  if (image_ == nullptr) return;
  int left = std::max(area.Left, 0);
  int top = std::max(area.Top, 0);
  int right = std::min(area.Right, width_);
  int bottom = std::min(area.Bottom, height_);
  if (left >= right || top >= bottom) return;
  auto w = static_cast<unsigned>(right - left);
  auto h = static_cast<unsigned>(bottom - top);
  // The first frame goes out plainly: a segment's set-up takes more round
  // trips than a small window's pixels take to send. The ones after it
  // travel through shared memory.
  if (frameSent_) MoveIntoSharedMemory();
  if (shared_) {
    // The server reads the segment while it handles the request; the next
    // store must not overtake it (AwaitServerRead).
    readSerial_ = NextRequest(display_);
    XShmPutImage(display_, drawable, gc, image_, left, top, left, top, w, h, False);
  } else {
    XPutImage(display_, drawable, gc, image_, left, top, left, top, w, h);
  }
  XFlush(display_);
  frameSent_ = frameSent_ || frameStored_;
}

void X11Image::AwaitServerRead() {
  // Any answer or event since the put tells that the server is past it.
  if (shared_ && readSerial_ != 0 && LastKnownRequestProcessed(display_) < readSerial_) {
    XSync(display_, False);
  }
  readSerial_ = 0;
}

void X11Image::MoveIntoSharedMemory() {
  if (!wantShared_ || shared_ || image_ == nullptr) return;
  if (!sharedChecked_) {
    sharedChecked_ = true;
    if (!XShmQueryExtension(display_)) {
      wantShared_ = false;
      return;
    }
  }
  XImage* plain = image_;
  image_ = nullptr;
  if (!CreateShared(width_, height_)) {
    image_ = plain;
    return;
  }
  // The picture stays what it was, for the next Expose.
  const std::size_t rowBytes =
      static_cast<std::size_t>(std::min(plain->bytes_per_line, image_->bytes_per_line));
  for (int y = 0; y < height_; ++y) {
    std::memcpy(image_->data + static_cast<std::ptrdiff_t>(y) * image_->bytes_per_line,
                plain->data + static_cast<std::ptrdiff_t>(y) * plain->bytes_per_line, rowBytes);
  }
  XDestroyImage(plain);  // frees its data too
}

}  // namespace platform
