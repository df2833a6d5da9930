/*
 * Turns pictures into one byte stream, lowest byte first in each number, and saves it.
 * EncodeVariants reduces each picture to palette indices, renumbers them so that only colours in
 * use are stored, and has Pack shorten the result; WriteVariants puts those bytes into a file.
 * PictureKey supplies the key a variant is stored under. A picture that marks transparency by a
 * colour has to pass through KeyedToTransparent first, or that colour is hashed as an ordinary
 * one.
 */
#include "Variants.h"

#include <fstream>
#include <map>
#include <stdexcept>

#include "Quantize.h"
#include "graphics/PictureKeyHash.h"

namespace picturegen {

namespace {

void Put(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Runs of 2 to 129 equal indices become (126 + length, index); everything
// else goes out as literals of up to 128.
std::vector<std::uint8_t> Pack(const std::vector<std::uint8_t>& indices) {
  // Control bytes 0 to 127 announce literals (count - 1) and 128 to 255 announce runs, so the two
  // never overlap. Example: 5 5 5 7 8 8 becomes 129 5, 0 7, 128 8.
  std::vector<std::uint8_t> out;
  std::size_t i = 0;
  while (i < indices.size()) {
    std::size_t run = 1;
    while (i + run < indices.size() && run < 129 && indices[i + run] == indices[i]) ++run;
    if (run >= 2) {
      out.push_back(static_cast<std::uint8_t>(126 + run));
      out.push_back(indices[i]);
      i += run;
      continue;
    }
    std::size_t start = i;
    // Literals stop before an index that equals its successor, so the next pass can pack that pair
    // as a run.
    while (i < indices.size() && i - start < 128 &&
           !(i + 1 < indices.size() && indices[i + 1] == indices[i])) {
      ++i;
    }
    if (i == start) ++i;  // a lone index before a run
    out.push_back(static_cast<std::uint8_t>(i - start - 1));
    out.insert(out.end(), indices.begin() + static_cast<std::ptrdiff_t>(start),
               indices.begin() + static_cast<std::ptrdiff_t>(i));
  }
  return out;
}

}  // namespace

std::uint64_t PictureKey(const Picture& picture) {
  TPictureKeyHash key(picture.width, picture.height);
  for (const Pixel& p : picture.pixels) {
    key.Pixel(p.a == 0 ? TPictureKeyHash::kTransparentPixel
                       : (std::uint32_t{p.r} << 16 | std::uint32_t{p.g} << 8 | p.b));
  }
  return key.Value();
}

Picture KeyedToTransparent(const Picture& picture, Pixel key) {
  Picture out = picture;
  for (Pixel& p : out.pixels) {
    // The alpha of `key` plays no part, and the colour is cleared along with the alpha.
    if (p.r == key.r && p.g == key.g && p.b == key.b) p = {0, 0, 0, 0};
  }
  return out;
}

std::vector<std::uint8_t> EncodeVariants(const std::vector<Variant>& variants) {
  std::vector<std::uint8_t> out{'Q', 'P', 'V', '1'};
  Put(out, variants.size(), 4);
  for (const Variant& variant : variants) {
    const Picture& picture = variant.picture;
    // Entry 0 is the transparent one; a colour no opaque pixel has holds it.
    const IndexedPicture indexed = Quantize(picture, {{255, 0, 255, 255}});
    // Maps quantized indices to stored ones, numbered in order of first use. Entry 0 is taken from
    // the start, even when no pixel is transparent.
    std::map<std::uint8_t, std::uint8_t> used{{0, 0}};
    std::vector<std::uint8_t> indices(indexed.indices.size());
    for (std::size_t i = 0; i < indices.size(); ++i) {
      std::uint8_t index = indexed.transparent[i] ? 0 : indexed.indices[i];
      // An index seen before keeps its number; a new one gets the current size. Opaque indices 9,
      // 4, 9 become 1, 2, 1.
      auto [it, added] = used.emplace(index, static_cast<std::uint8_t>(used.size()));
      indices[i] = it->second;
    }
    std::vector<Pixel> palette(used.size());
    for (auto [from, to] : used) palette[to] = indexed.palette[from];
    const std::vector<std::uint8_t> packed = Pack(indices);
    Put(out, variant.baseKey, 8);
    // Width and height must each fit in 16 bits.
    Put(out, static_cast<std::uint64_t>(picture.width), 2);
    Put(out, static_cast<std::uint64_t>(picture.height), 2);
    Put(out, 1, 1);
    // Two bytes, since a full palette has 256 entries.
    Put(out, palette.size(), 2);
    for (const Pixel& p : palette) out.insert(out.end(), {p.r, p.g, p.b});
    Put(out, packed.size(), 4);
    out.insert(out.end(), packed.begin(), packed.end());
  }
  return out;
}

void WriteVariants(const std::filesystem::path& path, const std::vector<Variant>& variants) {
  std::filesystem::create_directories(path.parent_path());
  // Encoded before the file is opened, so an exception here leaves an existing file as it was.
  const std::vector<std::uint8_t> bytes = EncodeVariants(variants);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace picturegen
