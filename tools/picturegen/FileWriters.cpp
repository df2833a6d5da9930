/*
 * Turns finished pictures into the bytes of bitmap, icon and PNG files and puts them on disk.
 * Bitmaps and icons are built up in memory: their pixel rows are packed first, because the headers
 * in front of them state the sizes, and the result is written in one go. Both kinds share the same
 * info header, palette and row packing, whereas PNG encoding is left to libpng. Errors are
 * reported by exceptions, not by return values.
 */
#include "FileWriters.h"

#include <png.h>

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>

namespace picturegen {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Low byte first, as both formats require: 0x1234 is stored as 34 12. Bits above the sixteenth are
// dropped.
void Put16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void Put32(Bytes& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// Rounds a row up to whole 32-bit units, since bitmap rows must be multiples of four bytes. A row
// of 5 pixels at 8 bits gives (40 + 31) / 32 * 4 = 8 bytes.
std::uint32_t RowBytes(int width, int bitsPerPixel) {
  return static_cast<std::uint32_t>((width * bitsPerPixel + 31) / 32 * 4);
}

// BITMAPINFOHEADER; `storedHeight` is doubled for icon images.
void PutInfoHeader(Bytes& out, int width, int storedHeight, int bitsPerPixel,
                   std::uint32_t imageSize, std::uint32_t colours) {
  // The header states its own length; the fields written here must add up to these 40 bytes.
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(width));
  // A positive height tells readers that the bottom row comes first, which is why the packing
  // functions count y downwards.
  Put32(out, static_cast<std::uint32_t>(storedHeight));
  Put16(out, 1);
  Put16(out, static_cast<std::uint32_t>(bitsPerPixel));
  Put32(out, 0);  // BI_RGB
  Put32(out, imageSize);
  Put32(out, 2835);  // 72 dots per inch
  Put32(out, 2835);
  Put32(out, colours);
  Put32(out, 0);
}

void PutPalette(Bytes& out, const std::vector<Pixel>& palette) {
  for (const Pixel& p : palette) {
    // Palette entries are stored blue first, with a reserved zero in the fourth place, so the
    // alpha of the entry is lost.
    out.push_back(p.b);
    out.push_back(p.g);
    out.push_back(p.r);
    out.push_back(0);
  }
}

Bytes Pixels32(const Picture& picture) {
  Bytes out;
  for (int y = picture.height - 1; y >= 0; --y) {
    for (int x = 0; x < picture.width; ++x) {
      const Pixel& p = picture.At(x, y);
      // Four bytes per pixel already make every row a multiple of four, so no padding is needed.
      out.insert(out.end(), {p.b, p.g, p.r, 0});
    }
  }
  return out;
}

Bytes Pixels8(const IndexedPicture& picture) {
  Bytes out;
  const std::uint32_t stride = RowBytes(picture.width, 8);
  for (int y = picture.height - 1; y >= 0; --y) {
    const std::size_t start = out.size();
    for (int x = 0; x < picture.width; ++x) {
      out.push_back(picture.indices[static_cast<std::size_t>(y * picture.width + x)]);
    }
    // Pads the row with zeros up to the stride; a width of 5 gets three extra bytes.
    out.resize(start + stride, 0);
  }
  return out;
}

// One bit per pixel, most significant bit first, bottom-up rows.
template <typename IsSet>
Bytes Bits(int width, int height, IsSet isSet) {
  Bytes out;
  const std::uint32_t stride = RowBytes(width, 1);
  for (int y = height - 1; y >= 0; --y) {
    Bytes row(stride, 0);
    for (int x = 0; x < width; ++x) {
      // Pixel 10 lands in byte 1 as 0x80 >> 2 = 0x20. Bits that are not set, padding included,
      // stay 0 from the row's initial fill.
      if (isSet(x, y))
        row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  // A failed open also leaves the stream in a failed state, so it is caught here as well.
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

void WriteDib(const std::filesystem::path& path, int width, int height, int bitsPerPixel,
              const std::vector<Pixel>& palette, const Bytes& pixels) {
  Bytes out;
  // File header, info header and four bytes per palette entry: 54 without a palette, 62 for a mask
  // and 1078 with 256 colours.
  const auto offset = static_cast<std::uint32_t>(14 + 40 + palette.size() * 4);
  out.push_back('B');
  out.push_back('M');
  Put32(out, offset + static_cast<std::uint32_t>(pixels.size()));
  Put32(out, 0);
  Put32(out, offset);
  PutInfoHeader(out, width, height, bitsPerPixel, static_cast<std::uint32_t>(pixels.size()),
                static_cast<std::uint32_t>(palette.size()));
  PutPalette(out, palette);
  out.insert(out.end(), pixels.begin(), pixels.end());
  WriteFile(path, out);
}

}  // namespace

void WriteBmp32(const std::filesystem::path& path, const Picture& picture) {
  WriteDib(path, picture.width, picture.height, 32, {}, Pixels32(picture));
}

void WriteBmp8(const std::filesystem::path& path, const IndexedPicture& picture) {
  WriteDib(path, picture.width, picture.height, 8, picture.palette, Pixels8(picture));
}

void WriteMaskBmp(const std::filesystem::path& path, const Picture& picture) {
  const Bytes bits =
      Bits(picture.width, picture.height, [&](int x, int y) { return picture.At(x, y).a == 0; });
  WriteDib(path, picture.width, picture.height, 1, {{0, 0, 0, 255}, {255, 255, 255, 255}}, bits);
}

void WriteIco(const std::filesystem::path& path, const std::vector<IndexedPicture>& images) {
  std::vector<Bytes> bodies;
  for (const IndexedPicture& image : images) {
    const Bytes xorBits = Pixels8(image);
    const Bytes andBits = Bits(image.width, image.height, [&](int x, int y) {
      return image.transparent[static_cast<std::size_t>(y * image.width + x)];
    });
    Bytes body;
    // The format counts the colour rows and the mask rows stacked below them as one height, so a
    // 32-pixel image states 64.
    PutInfoHeader(body, image.width, image.height * 2, 8,
                  static_cast<std::uint32_t>(xorBits.size() + andBits.size()), 256);
    // The header above promises 256 colours, so the palette must have exactly that many entries or
    // the pixels would be read from the wrong place.
    PutPalette(body, image.palette);
    body.insert(body.end(), xorBits.begin(), xorBits.end());
    body.insert(body.end(), andBits.begin(), andBits.end());
    bodies.push_back(std::move(body));
  }
  Bytes out;
  Put16(out, 0);
  Put16(out, 1);  // icon
  Put16(out, static_cast<std::uint32_t>(images.size()));
  // The first image follows the 6-byte header and one 16-byte directory entry per image: with
  // three images it starts at 54.
  auto offset = static_cast<std::uint32_t>(6 + 16 * images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    // The directory has a single byte for each dimension. A size of 256 wraps to 0, which the
    // format defines as 256.
    out.push_back(static_cast<std::uint8_t>(images[i].width));
    out.push_back(static_cast<std::uint8_t>(images[i].height));
    out.push_back(0);  // 256 colours or more
    out.push_back(0);
    Put16(out, 1);  // planes
    Put16(out, 8);  // bits per pixel
    Put32(out, static_cast<std::uint32_t>(bodies[i].size()));
    Put32(out, offset);
    offset += static_cast<std::uint32_t>(bodies[i].size());
  }
  // Must keep the order of the directory, whose offsets were summed in that order.
  for (const Bytes& body : bodies) out.insert(out.end(), body.begin(), body.end());
  WriteFile(path, out);
}

void WritePng(const std::filesystem::path& path, const Picture& picture) {
  std::filesystem::create_directories(path.parent_path());
  std::vector<png_byte> rgba;
  for (const Pixel& p : picture.pixels) rgba.insert(rgba.end(), {p.r, p.g, p.b, p.a});
  // libpng expects the structure to be zeroed and its version set before the call.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGBA;
  // A row stride of 0 means tightly packed rows, top row first, which is how the pictures are
  // held.
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr)) {
    throw std::runtime_error("cannot write " + path.string() + ": " + image.message);
  }
}

}  // namespace picturegen
