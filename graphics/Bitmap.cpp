/*
 * Converts between BMP files and a buffer of 0x00RRGGBB pixels. LoadFromFile and SetData both lead
 * to LoadFromBytes, which checks the headers through a bounds-checked Reader, decodes into local
 * buffers and moves them into the members last. Palette pictures keep an index for each pixel
 * beside the colours; SetSize and SetPixel drop these, since they would no longer match. Saving
 * works from the colours alone and writes 32-bit or 1-bit files. Changed() is called at the end of
 * each operation that alters the picture.
 */
#include "graphics/Bitmap.h"

#include <cstdio>
#include <iterator>
#include <memory>

namespace {

constexpr std::uint32_t kBiRgb = 0;
// Accepted together with 32 bits per pixel only; with any other depth it is refused like a
// compressed picture.
constexpr std::uint32_t kBiBitFields = 3;
// Larger pictures are refused rather than allocated.
constexpr std::int64_t kMaxSide = 16384;

// Marked noreturn so that the checks in LoadFromBytes can call it and rely on the tested condition
// afterwards.
[[noreturn]] void Fail(std::size_t offset, const std::string& what) {
  throw EInvalidGraphic("BMP data at byte " + std::to_string(offset) + ": " + what);
}

// Each byte is widened before it is shifted: 0x80 << 24 would not fit in a signed int. Reading by
// bytes also works at any alignment and on any byte order.
std::uint32_t LittleU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Little-endian reads with a bounds check against the whole file.
class Reader {
 public:
  // Keeps only the pointer; the bytes must stay alive as long as the reader.
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::uint32_t U32(std::size_t at, const char* field) const {
    Need(at, 4, field);
    return LittleU32(data_ + at);
  }
  // `length` bytes from `at`, all inside the file.
  const std::uint8_t* Span(std::size_t at, std::size_t length, const char* field) const {
    Need(at, length, field);
    return data_ + at;
  }
  // The same four bytes taken as signed: 0xFFFFFFFF becomes -1, which is how a top-down picture's
  // height is recognised.
  std::int32_t I32(std::size_t at, const char* field) const {
    return static_cast<std::int32_t>(U32(at, field));
  }
  std::uint16_t U16(std::size_t at, const char* field) const {
    Need(at, 2, field);
    return static_cast<std::uint16_t>(data_[at] | data_[at + 1] << 8);
  }
  std::int16_t I16(std::size_t at, const char* field) const {
    return static_cast<std::int16_t>(U16(at, field));
  }
  // Has no check of its own, unlike the other reads: the caller must have covered the byte with
  // Need, as the palette code does.
  std::uint8_t U8(std::size_t at) const { return data_[at]; }
  void Need(std::size_t at, std::size_t length, const char* field) const {
    // Compares with what is left rather than adding at + length, which could wrap round. The first
    // test keeps size_ - at from going below zero.
    if (at > size_ || length > size_ - at) {
      Fail(at, std::string("the file ends inside the ") + field + " (" + std::to_string(size_) +
                   " bytes)");
    }
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

// Where a colour channel sits in a 32-bit pixel with bit-field masks.
struct Channel {
  int Shift = 0;
  std::uint32_t Max = 0;
  static Channel Of(std::uint32_t mask) {
    Channel channel;
    // An empty mask has no lowest bit to find, and the loop below would not end. The channel keeps
    // Max 0 and reads as 0.
    if (mask == 0) return channel;
    while ((mask & 1) == 0) {
      mask >>= 1;
      ++channel.Shift;
    }
    // After the shift the mask is also the largest value of the channel: 0x7C00 gives Shift 10 and
    // Max 31.
    channel.Max = mask;
    return channel;
  }
  std::uint32_t Get(std::uint32_t pixel) const {
    if (Max == 0) return 0;
    // Scales 0..Max to 0..255, rounding down: with Max 31, 31 gives 255 and 16 gives 131. The
    // product is formed in 64 bits because a mask can fill all 32.
    return static_cast<std::uint32_t>(std::uint64_t{(pixel >> Shift) & Max} * 255 / Max);
  }
};

void PutU16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  PutU16(out, value & 0xFFFF);
  PutU16(out, value >> 16);
}

}  // namespace

// Changed() is virtual, but during this constructor the call reaches the version here, not a
// derived class's override.
TCustomBitmap::TCustomBitmap(int width, int height) {
  SetSize(width, height);
}

void TCustomBitmap::SetSize(int width, int height) {
  pixels_.Resize(width, height);
  indexes_.clear();
  bitsPerPixel_ = 32;
  Changed();
}

TColor TCustomBitmap::GetPixel(int x, int y) const {
  if (!pixels_.BoundsRect().Contains({x, y})) return clBlack;
  return PixelToRgb(pixels_.At(x, y));
}

void TCustomBitmap::SetPixel(int x, int y, TColor color) {
  // A point outside is ignored without a call to Changed().
  if (!pixels_.BoundsRect().Contains({x, y})) return;
  pixels_.Set(x, y, RgbToPixel(ColorToRGB(color)));
  // The new colour need not be in the palette, so the whole index plane goes, and IndexAt returns
  // 0 everywhere from then on.
  indexes_.clear();
  Changed();
}

int TCustomBitmap::IndexAt(int x, int y) const {
  if (indexes_.empty() || !pixels_.BoundsRect().Contains({x, y})) return 0;
  return indexes_[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width()) +
                  static_cast<std::size_t>(x)];
}

std::size_t TCustomBitmap::LoadFromBytes(const std::uint8_t* data, std::size_t size) {
  Reader in(data, size);
  // Comes before the first look at data[0], so empty input fails here and is not read.
  in.Need(0, 14, "file header");
  if (data[0] != 'B' || data[1] != 'M') Fail(0, "not a BMP file (no 'BM' signature)");
  std::size_t fileSize = in.U32(2, "file header");
  std::size_t pixelOffset = in.U32(10, "file header");
  // A size of zero in the header is taken to mean all the bytes given.
  if (fileSize == 0) fileSize = size;
  if (fileSize > size) {
    Fail(2, "the header gives a file of " + std::to_string(fileSize) + " bytes, but only " +
                std::to_string(size) + " are there");
  }

  std::uint32_t headerSize = in.U32(14, "picture header");
  std::int64_t width = 0;
  std::int64_t height = 0;
  int planes = 0;
  int bits = 0;
  // Where the plane count lies depends on the header; it is kept so that an error names the right
  // byte. The depth follows two bytes later.
  std::size_t planesAt = 26;
  std::uint32_t compression = kBiRgb;
  std::uint32_t colorsUsed = 0;
  std::size_t paletteEntry = 4;
  // The short header has 16-bit sides, three-byte palette entries and no compression or colour
  // count, so those keep their defaults.
  if (headerSize == 12) {
    in.Need(14, 12, "picture header");
    width = in.I16(18, "picture header");
    height = in.I16(20, "picture header");
    planes = in.U16(22, "picture header");
    bits = in.U16(24, "picture header");
    planesAt = 22;
    paletteEntry = 3;
  } else if (headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 108 ||
             headerSize == 124) {
    in.Need(14, headerSize, "picture header");
    width = in.I32(18, "picture header");
    height = in.I32(22, "picture header");
    planes = in.U16(26, "picture header");
    bits = in.U16(28, "picture header");
    compression = in.U32(30, "picture header");
    colorsUsed = in.U32(46, "picture header");
  } else {
    Fail(14, "unknown picture header of " + std::to_string(headerSize) + " bytes");
  }
  if (planes != 1) Fail(planesAt, "a picture has one plane, not " + std::to_string(planes));
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) {
    Fail(planesAt + 2, std::to_string(bits) + " bits per pixel are not supported");
  }
  bool topDown = height < 0;
  // The height is held in 64 bits, so even -2147483648 can be negated.
  if (topDown) height = -height;
  // These limits also bound the sums below: 16384 x 16384 pixels at 32 bits are 2^30 bytes, so
  // stride * h cannot overflow.
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
    Fail(18, "a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                 " pixels is not supported");
  }

  // Bit-field masks follow a 40-byte header, or lie inside a longer one.
  Channel red = Channel::Of(0x00FF0000);
  Channel green = Channel::Of(0x0000FF00);
  Channel blue = Channel::Of(0x000000FF);
  std::size_t paletteOffset = 14 + headerSize;
  if (compression == kBiBitFields && bits == 32) {
    // Byte 54 is right in both cases: directly behind a 40-byte header, and 40 bytes into a longer
    // one.
    std::size_t masks = 14 + 40;
    red = Channel::Of(in.U32(masks, "colour masks"));
    green = Channel::Of(in.U32(masks + 4, "colour masks"));
    blue = Channel::Of(in.U32(masks + 8, "colour masks"));
    if (headerSize == 40) paletteOffset += 12;
  } else if (compression != kBiRgb) {
    Fail(30, "compressed pictures (method " + std::to_string(compression) + ") are not supported");
  }

  std::vector<std::uint32_t> palette;
  if (bits <= 8) {
    std::size_t maxColors = std::size_t{1} << bits;
    // A count of zero stands for a full palette: 2, 16 or 256 colours.
    std::size_t count = colorsUsed != 0 ? colorsUsed : maxColors;
    if (count > maxColors) {
      Fail(46, std::to_string(count) + " palette colours for " + std::to_string(bits) +
                   " bits per pixel");
    }
    // Covers the whole palette at once, which the unchecked U8 reads in the loop rely on.
    in.Need(paletteOffset, count * paletteEntry, "palette");
    for (std::size_t i = 0; i < count; ++i) {
      std::size_t at = paletteOffset + i * paletteEntry;
      // Entries are stored blue, green, red; a fourth byte, where there is one, is passed over.
      palette.push_back(static_cast<std::uint32_t>(in.U8(at + 2)) << 16 |
                        static_cast<std::uint32_t>(in.U8(at + 1)) << 8 | in.U8(at));
    }
  }

  auto w = static_cast<std::size_t>(width);
  auto h = static_cast<std::size_t>(height);
  // Rows are padded to whole groups of four bytes: 5 pixels at 24 bits are 120 bits, (120 + 31) /
  // 32 = 4 groups, 16 bytes.
  std::size_t stride = (w * static_cast<std::size_t>(bits) + 31) / 32 * 4;
  // The offset is compared first so that the subtraction cannot wrap. The limit is the size in the
  // header, not that of the data, as other bytes may follow the picture.
  if (pixelOffset > fileSize || stride * h > fileSize - pixelOffset) {
    Fail(10, "the pixels need " + std::to_string(stride * h) + " bytes from byte " +
                 std::to_string(pixelOffset) + ", but the file has " + std::to_string(fileSize) +
                 " bytes");
  }

  TPixelBuffer pixels(static_cast<int>(width), static_cast<int>(height));
  std::vector<std::uint8_t> indexes;
  if (bits <= 8) indexes.resize(w * h);
  // The format is decided once a row, the bounds once a picture: a start
  // reads every picture of the main window, each pixel through here.
  bool usualChannels = red.Max == 255 && green.Max == 255 && blue.Max == 255;
  for (std::size_t row = 0; row < h; ++row) {
    // Files with a positive height store the bottom row first: of 3 rows, file row 0 becomes y =
    // 2.
    std::size_t y = topDown ? row : h - 1 - row;
    std::size_t line = pixelOffset + row * stride;
    const std::uint8_t* source = in.Span(line, stride, "pixels");
    std::uint32_t* out = pixels.Row(static_cast<int>(y));
    if (bits == 24) {
      for (std::size_t x = 0; x < w; ++x, source += 3) {
        out[x] = static_cast<std::uint32_t>(source[2]) << 16 |
                 static_cast<std::uint32_t>(source[1]) << 8 | source[0];
      }
    } else if (bits == 32 && usualChannels) {
      for (std::size_t x = 0; x < w; ++x, source += 4) {
        std::uint32_t value = LittleU32(source);
        // Masking with 255 is enough because each channel's Max is 255 here; no scaling is needed,
        // whatever the shifts.
        out[x] = ((value >> red.Shift) & 255) << 16 | ((value >> green.Shift) & 255) << 8 |
                 ((value >> blue.Shift) & 255);
      }
    } else if (bits == 32) {
      for (std::size_t x = 0; x < w; ++x, source += 4) {
        std::uint32_t value = LittleU32(source);
        out[x] = red.Get(value) << 16 | green.Get(value) << 8 | blue.Get(value);
      }
    } else {
      std::uint8_t* rowIndexes = indexes.data() + y * w;
      for (std::size_t x = 0; x < w; ++x) {
        std::size_t bit = x * static_cast<std::size_t>(bits);
        // The leftmost pixel sits in the highest bits. At 4 bits, x = 1 gives bit 4, byte 0 and
        // shift 0, the low half; at 1 bit, x = 10 gives byte 1 and shift 5.
        unsigned index = (source[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        // The palette may be shorter than the depth allows, so an index can point past its end.
        if (index >= palette.size()) {
          Fail(line + bit / 8, "pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                                   ") uses colour " + std::to_string(index) + " of a palette of " +
                                   std::to_string(palette.size()));
        }
        rowIndexes[x] = static_cast<std::uint8_t>(index);
        out[x] = palette[index];
      }
    }
  }

  pixels_ = std::move(pixels);
  indexes_ = std::move(indexes);
  bitsPerPixel_ = bits;
  // Last, so that an override sees the new pixels, indexes and depth together.
  Changed();
  return fileSize;
}

void TCustomBitmap::LoadFromFile(const std::string& path) {
  // Plain stdio: the stream library would bring its locale machinery into
  // every program that links pictures, for one function only tools use.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                       &std::fclose);
  if (file == nullptr) throw EInvalidGraphic("cannot open the picture file " + path);
  std::vector<std::uint8_t> data;
  std::uint8_t chunk[4096];
  // fread returns 0 at the end of the file and on an error alike; ferror below tells them apart,
  // so a partly read file is not decoded.
  while (std::size_t got = std::fread(chunk, 1, sizeof chunk, file.get())) {
    data.insert(data.end(), chunk, chunk + got);
  }
  if (std::ferror(file.get())) throw EInvalidGraphic("cannot read the picture file " + path);
  try {
    LoadFromBytes(data);
  } catch (const EInvalidGraphic& error) {
    // Raised again only to put the path in front; other exceptions pass through unchanged.
    throw EInvalidGraphic(path + ": " + error.what());
  }
}

void TCustomBitmap::SetData(const std::vector<std::uint8_t>& data) {
  // No bytes stand for no picture; LoadFromBytes would refuse them for want of a file header.
  if (data.empty()) {
    SetSize(0, 0);
    return;
  }
  LoadFromBytes(data);
}

std::vector<std::uint8_t> TCustomBitmap::SaveToBytes(bool monochrome) const {
  auto w = static_cast<std::uint32_t>(Width());
  auto h = static_cast<std::uint32_t>(Height());
  std::uint32_t bits = monochrome ? 1 : 32;
  // Padded as in loading: a monochrome row of 9 pixels takes 4 bytes, one of 33 takes 8.
  std::uint32_t stride = (w * bits + 31) / 32 * 4;
  std::uint32_t paletteSize = monochrome ? 8 : 0;
  std::uint32_t offset = 14 + 40 + paletteSize;
  std::uint32_t size = offset + stride * h;
  std::vector<std::uint8_t> out;
  out.reserve(size);
  out.push_back('B');
  out.push_back('M');
  PutU32(out, size);
  PutU32(out, 0);
  PutU32(out, offset);
  PutU32(out, 40);
  PutU32(out, w);
  // A positive height declares the rows bottom-up, which is why the loop below starts with the
  // last one.
  PutU32(out, h);
  PutU16(out, 1);
  PutU16(out, bits);
  PutU32(out, kBiRgb);
  PutU32(out, stride * h);
  PutU32(out, 2835);  // 72 dots per inch
  PutU32(out, 2835);
  PutU32(out, monochrome ? 2 : 0);
  PutU32(out, 0);
  if (monochrome) {
    // Entry 0 is black and entry 1 white, to agree with the bits set below.
    PutU32(out, 0x000000);
    PutU32(out, 0xFFFFFF);
  }
  for (std::uint32_t row = 0; row < h; ++row) {
    const std::uint32_t* in = pixels_.Row(static_cast<int>(h - 1 - row));
    std::size_t start = out.size();
    // The new row starts as zeros, so the padding, the black bits and the fourth byte of each
    // 32-bit pixel need no writing. `p` is taken after this because resize may move the data.
    out.resize(start + stride, 0);
    for (std::uint32_t x = 0; x < w; ++x) {
      if (monochrome) {
        // The top byte of a pixel is ignored. The bit is counted from the left: x = 10 sets 0x20
        // in the row's second byte.
        if ((in[x] & 0xFFFFFF) != 0)
          out[start + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      } else {
        std::uint8_t* p = out.data() + start + x * 4;
        p[0] = static_cast<std::uint8_t>(in[x]);
        p[1] = static_cast<std::uint8_t>(in[x] >> 8);
        p[2] = static_cast<std::uint8_t>(in[x] >> 16);
      }
    }
  }
  return out;
}
