#include "platform/linux/x11/X11Image.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "platform/linux/x11/X11ErrorHandler.h"
#include "platform/linux/x11/X11ExtensionLibraries.h"
#include "platform/linux/x11/X11Headers.h"

namespace platform {

namespace {

// PutImage's own fields, before the pixels.
constexpr std::size_t kPutImageHeader = 24;

int LowestBit(std::uint32_t mask) {
  return mask == 0 ? 0 : std::countr_zero(mask);
}

int BitCount(std::uint32_t mask) {
  return std::popcount(mask);
}

// Scales an 8-bit channel into a field of `bits` bits at `shift`.
std::uint32_t Channel(std::uint32_t value8, int bits, int shift) {
  if (bits <= 0) return 0;
  std::uint32_t scaled = bits >= 8 ? value8 << (bits - 8) : value8 >> (8 - bits);
  return scaled << shift;
}

std::uint32_t Expand(std::uint32_t pixel, int bits, int shift) {
  if (bits <= 0) return 0;
  std::uint32_t field = (pixel >> shift) & ((1U << bits) - 1);
  return bits >= 8 ? field >> (bits - 8) : field * 255 / ((1U << bits) - 1);
}

}  // namespace

X11PixelFormat PixelFormatOf(const xcb_setup_t* setup, const xcb_visualtype_t& visual, int depth) {
  X11PixelFormat format;
  format.Depth = depth;
  format.MostSignificantFirst = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
  format.RedMask = visual.red_mask;
  format.GreenMask = visual.green_mask;
  format.BlueMask = visual.blue_mask;
  for (xcb_format_iterator_t it = xcb_setup_pixmap_formats_iterator(setup); it.rem;
       xcb_format_next(&it)) {
    if (it.data->depth == depth) {
      format.BitsPerPixel = it.data->bits_per_pixel;
      format.ScanlinePad = it.data->scanline_pad;
      break;
    }
  }
  return format;
}

X11Image::X11Image(xcb_connection_t* connection, const X11PixelFormat& format, bool sharedMemory,
                   std::size_t sharedFromBytes)
    : connection_(connection),
      format_(format),
      wantShared_(sharedMemory),
      sharedFrom_(sharedFromBytes) {
  redShift_ = LowestBit(format_.RedMask);
  greenShift_ = LowestBit(format_.GreenMask);
  blueShift_ = LowestBit(format_.BlueMask);
  redBits_ = BitCount(format_.RedMask);
  greenBits_ = BitCount(format_.GreenMask);
  blueBits_ = BitCount(format_.BlueMask);
  if (format_.Depth == 32) {
    alphaMask_ = ~(format_.RedMask | format_.GreenMask | format_.BlueMask);
  }
  direct32_ = format_.BitsPerPixel == 32 && format_.RedMask == 0xFF0000 &&
              format_.GreenMask == 0xFF00 && format_.BlueMask == 0xFF &&
              format_.MostSignificantFirst == (std::endian::native == std::endian::big);
}

X11Image::~X11Image() {
  Release();
}

std::size_t X11Image::RowBytes(int width) const {
  const std::size_t pad = static_cast<std::size_t>(std::max(format_.ScanlinePad, 8));
  const std::size_t bits = static_cast<std::size_t>(width) * format_.BitsPerPixel;
  return (bits + pad - 1) / pad * pad / 8;
}

void X11Image::Release() {
  if (data_ == nullptr) return;
  if (shared_) {
    // An answer still owed for the last read is of no more use.
    if (readMarker_ != 0) xcb_discard_reply(connection_, readMarker_);
    X11SharedMemoryLibrary::Load()->Detach(connection_, segment_);
    xcb_flush(connection_);
    shmdt(data_);
  } else {
    std::free(data_);
  }
  data_ = nullptr;
  shared_ = false;
  readMarker_ = 0;
  width_ = height_ = 0;
}

bool X11Image::SharedFor(int width, int height) const {
  return wantShared_ && RowBytes(width) * static_cast<std::size_t>(height) >= sharedFrom_;
}

bool X11Image::Resize(int width, int height, bool keepPicture) {
  width = std::clamp(width, 1, 32767);
  height = std::clamp(height, 1, 32767);
  // The framework's own picture is in this format already, and a copy of
  // it here would only double the window's pixels.
  const bool passThrough =
      !keepPicture && direct32_ && alphaMask_ == 0 && !SharedFor(width, height);
  if (data_ != nullptr && !passThrough && width == width_ && height == height_) {
    AwaitServerRead();
    std::memset(data_, 0, stride_ * height_);
    return true;
  }
  Release();
  bool made = passThrough ||
              (SharedFor(width, height) && sharedChecked_ && CreateShared(width, height)) ||
              CreatePlain(width, height);
  if (!made) return false;
  width_ = width;
  height_ = height;
  return true;
}

bool X11Image::CreateShared(int width, int height) {
  const X11SharedMemoryLibrary* shm = X11SharedMemoryLibrary::Load();
  if (shm == nullptr) {
    wantShared_ = false;
    return false;
  }
  const std::size_t stride = RowBytes(width);
  int id = shmget(IPC_PRIVATE, stride * height, IPC_CREAT | 0600);
  if (id < 0) {
    wantShared_ = false;
    return false;
  }
  void* address = shmat(id, nullptr, 0);
  if (address == reinterpret_cast<void*>(-1)) {
    shmctl(id, IPC_RMID, nullptr);
    wantShared_ = false;
    return false;
  }
  // A remote server cannot attach the segment; that is an expected failure.
  std::uint32_t segment = xcb_generate_id(connection_);
  int error = X11RequestError(
      connection_, shm->AttachChecked(connection_, segment, static_cast<std::uint32_t>(id), 0));
  // The segment goes away by itself once both sides have detached.
  shmctl(id, IPC_RMID, nullptr);
  if (error != 0 || xcb_connection_has_error(connection_)) {
    shmdt(address);
    wantShared_ = false;
    return false;
  }
  // A new segment comes zero-filled; clearing it again would only bring
  // every page of it in at start-up.
  data_ = static_cast<std::uint8_t*>(address);
  stride_ = stride;
  segment_ = segment;
  shared_ = true;
  return true;
}

bool X11Image::CreatePlain(int width, int height) {
  const std::size_t stride = RowBytes(width);
  auto* data = static_cast<std::uint8_t*>(std::calloc(stride * height, 1));
  if (data == nullptr) return false;
  data_ = data;
  stride_ = stride;
  shared_ = false;
  return true;
}

void X11Image::SetPixel(int x, int y, std::uint32_t argb) {
  std::uint8_t* row = data_ + static_cast<std::size_t>(y) * stride_;
  if (direct32_) {
    reinterpret_cast<std::uint32_t*>(row)[x] = alphaMask_ != 0 ? argb : argb | 0xFF000000;
    return;
  }
  std::uint32_t pixel = Channel(argb >> 16 & 0xFF, redBits_, redShift_) |
                        Channel(argb >> 8 & 0xFF, greenBits_, greenShift_) |
                        Channel(argb & 0xFF, blueBits_, blueShift_);
  if (alphaMask_ != 0) {
    pixel |= Channel(argb >> 24, BitCount(alphaMask_), LowestBit(alphaMask_));
  }
  const int bytes = format_.BitsPerPixel / 8;
  if (bytes == 0) return;  // pixels smaller than a byte: not a visual this draws on
  std::uint8_t* at = row + static_cast<std::size_t>(x) * bytes;
  for (int i = 0; i < bytes; ++i) {
    int shift = 8 * (format_.MostSignificantFirst ? bytes - 1 - i : i);
    at[i] = static_cast<std::uint8_t>(pixel >> shift);
  }
}

std::uint32_t X11Image::GetPixel(int x, int y) const {
  const std::uint8_t* row = data_ + static_cast<std::size_t>(y) * stride_;
  const int bytes = format_.BitsPerPixel / 8;
  const std::uint8_t* at = row + static_cast<std::size_t>(x) * bytes;
  std::uint32_t pixel = 0;
  for (int i = 0; i < bytes; ++i) {
    int shift = 8 * (format_.MostSignificantFirst ? bytes - 1 - i : i);
    pixel |= static_cast<std::uint32_t>(at[i]) << shift;
  }
  return pixel;
}

void X11Image::Store(const PixelView& pixels, const Rect& dirty, int x, int y) {
  if (data_ == nullptr || pixels.Pixels == nullptr) return;
  AwaitServerRead();
  // The first frame went out plainly: a segment's set-up takes more round
  // trips than a small window's pixels take to send. The frames after it
  // travel through shared memory; the puts of an unchanged picture for the
  // server's Expose need no segment.
  if (frameSent_) MoveIntoSharedMemory();
  frameStored_ = true;
  int left = std::max({dirty.Left, 0, -x});
  int top = std::max({dirty.Top, 0, -y});
  int right = std::min({dirty.Right, pixels.Width, width_ - x});
  int bottom = std::min({dirty.Bottom, pixels.Height, height_ - y});
  for (int sy = top; sy < bottom; ++sy) {
    const std::uint32_t* source = pixels.Pixels + static_cast<std::ptrdiff_t>(sy) * pixels.Stride;
    if (direct32_) {
      auto* row =
          reinterpret_cast<std::uint32_t*>(data_ + static_cast<std::size_t>(sy + y) * stride_);
      for (int sx = left; sx < right; ++sx) row[sx + x] = source[sx] | 0xFF000000;
    } else {
      for (int sx = left; sx < right; ++sx) SetPixel(sx + x, sy + y, source[sx] | 0xFF000000);
    }
  }
}

void X11Image::StoreTranslucent(const std::uint32_t* pixels, int stride) {
  if (data_ == nullptr || pixels == nullptr) return;
  AwaitServerRead();
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x)
      SetPixel(x, y, pixels[static_cast<std::ptrdiff_t>(y) * stride + x]);
  }
}

std::uint32_t X11Image::PixelAt(int x, int y) const {
  if (data_ == nullptr || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  std::uint32_t pixel = GetPixel(x, y);
  std::uint32_t argb = Expand(pixel, redBits_, redShift_) << 16 |
                       Expand(pixel, greenBits_, greenShift_) << 8 |
                       Expand(pixel, blueBits_, blueShift_);
  std::uint32_t alpha =
      alphaMask_ != 0 ? Expand(pixel, BitCount(alphaMask_), LowestBit(alphaMask_)) : 0xFF;
  return alpha << 24 | argb;
}

void X11Image::Put(xcb_drawable_t drawable, xcb_gcontext_t gc, const Rect& area) {
  if (data_ == nullptr) return;
  int left = std::max(area.Left, 0);
  int top = std::max(area.Top, 0);
  int right = std::min(area.Right, width_);
  int bottom = std::min(area.Bottom, height_);
  if (left >= right || top >= bottom) return;
  if (shared_) {
    auto x = static_cast<std::int16_t>(left);
    auto y = static_cast<std::int16_t>(top);
    X11SharedMemoryLibrary::Load()->PutImage(
        connection_, drawable, gc, static_cast<std::uint16_t>(width_),
        static_cast<std::uint16_t>(height_), x, y, static_cast<std::uint16_t>(right - left),
        static_cast<std::uint16_t>(bottom - top), x, y, static_cast<std::uint8_t>(format_.Depth),
        XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment_, 0);
    // The server reads the segment while it handles the request; the next
    // store must not overtake it (AwaitServerRead). The answer to a
    // question sent after it tells when it has.
    if (readMarker_ != 0) xcb_discard_reply(connection_, readMarker_);
    readMarker_ = xcb_get_input_focus(connection_).sequence;
  } else {
    PutRows(drawable, gc, data_, stride_, left, top, right, bottom);
  }
  xcb_flush(connection_);
  frameSent_ = frameSent_ || frameStored_;
}

void X11Image::PutPixels(xcb_drawable_t drawable, xcb_gcontext_t gc, const PixelView& pixels,
                         const Rect& dirty) {
  if (data_ != nullptr || width_ == 0 || pixels.Pixels == nullptr) return;
  int left = std::max(dirty.Left, 0);
  int top = std::max(dirty.Top, 0);
  int right = std::min({dirty.Right, pixels.Width, width_});
  int bottom = std::min({dirty.Bottom, pixels.Height, height_});
  if (left >= right || top >= bottom) return;
  // The unused top byte goes as it is: a 24-bit visual has no alpha.
  PutRows(drawable, gc, reinterpret_cast<const std::uint8_t*>(pixels.Pixels),
          static_cast<std::size_t>(pixels.Stride) * sizeof(std::uint32_t), left, top, right,
          bottom);
  xcb_flush(connection_);
}

void X11Image::PutRows(xcb_drawable_t drawable, xcb_gcontext_t gc, const std::uint8_t* data,
                       std::size_t stride, int left, int top, int right, int bottom) {
  const std::size_t rowBytes = RowBytes(right - left);
  // Rows that lie packed, as the request takes them, go out as they are.
  const bool wholeRows = left == 0 && stride == rowBytes;
  const std::size_t firstByte = static_cast<std::size_t>(left) * format_.BitsPerPixel / 8;
  const std::size_t copied = static_cast<std::size_t>(right - left) * format_.BitsPerPixel / 8;
  // A request longer than the server takes would break the connection.
  const std::size_t longest =
      static_cast<std::size_t>(xcb_get_maximum_request_length(connection_)) * 4;
  const int bandRows = static_cast<int>(std::max<std::size_t>(
      1, (longest > kPutImageHeader ? longest - kPutImageHeader : 0) / rowBytes));
  for (int y = top; y < bottom; y += bandRows) {
    const int rows = std::min(bandRows, bottom - y);
    const std::uint8_t* band = data + static_cast<std::size_t>(y) * stride;
    if (!wholeRows) {
      rows_.assign(rowBytes * rows, 0);
      for (int row = 0; row < rows; ++row) {
        std::memcpy(rows_.data() + row * rowBytes,
                    data + static_cast<std::size_t>(y + row) * stride + firstByte, copied);
      }
      band = rows_.data();
    }
    xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, gc,
                  static_cast<std::uint16_t>(right - left), static_cast<std::uint16_t>(rows),
                  static_cast<std::int16_t>(left), static_cast<std::int16_t>(y), 0,
                  static_cast<std::uint8_t>(format_.Depth),
                  static_cast<std::uint32_t>(rowBytes * rows), band);
  }
}

void X11Image::AwaitServerRead() {
  // Any answer since the put tells that the server is past it; the one
  // asked for after it is waited for only when it has not come yet.
  if (shared_ && readMarker_ != 0) {
    xcb_generic_error_t* error = nullptr;
    std::free(xcb_wait_for_reply(connection_, readMarker_, &error));
    std::free(error);
  }
  readMarker_ = 0;
}

void X11Image::MoveIntoSharedMemory() {
  if (shared_ || data_ == nullptr || !SharedFor(width_, height_)) return;
  if (!sharedChecked_) {
    sharedChecked_ = true;
    const X11SharedMemoryLibrary* shm = X11SharedMemoryLibrary::Load();
    const xcb_query_extension_reply_t* extension =
        shm != nullptr ? xcb_get_extension_data(connection_, shm->Extension) : nullptr;
    if (extension == nullptr || !extension->present) {
      wantShared_ = false;
      return;
    }
  }
  std::uint8_t* plain = data_;
  const std::size_t plainStride = stride_;
  data_ = nullptr;
  if (!CreateShared(width_, height_)) {
    data_ = plain;
    stride_ = plainStride;
    return;
  }
  // The picture stays what it was, for the next Expose.
  const std::size_t rowBytes = std::min(plainStride, stride_);
  for (int y = 0; y < height_; ++y) {
    std::memcpy(data_ + static_cast<std::size_t>(y) * stride_,
                plain + static_cast<std::size_t>(y) * plainStride, rowBytes);
  }
  std::free(plain);
}

}  // namespace platform
