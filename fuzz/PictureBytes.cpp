/*
 * Builds BMP files byte by byte from a seed, so the same seed gives the same bytes. Bitmap lays
 * out one file whose offsets, sizes and row lengths agree with each other, and the two public
 * makers choose its sides and depth. In about a third of the results PatchBitmapField then
 * overwrites one header field, which breaks that agreement on purpose. One generator is passed by
 * reference through the helpers, so adding or reordering a draw changes what later draws give for
 * a seed.
 */
#include "fuzz/PictureBytes.h"

#include <algorithm>
#include <limits>
#include <random>

#include "fuzz/EdgeValues.h"

namespace {

using Random = std::minstd_rand;

// Returns a copy of one item. The items must not be empty, since the index is a remainder by their
// count.
template <typename Container>
auto PickFrom(Random& random, const Container& items) {
  return items[random() % std::size(items)];
}

// Writes over bytes that are already there, low byte first, so `at + 1` must lie inside `out`.
// Higher bits are dropped: -1 passed as a side becomes FF FF.
void PutU16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  out[at] = static_cast<std::uint8_t>(value);
  out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void PutU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  PutU16(out, at, value & 0xFFFF);
  PutU16(out, at + 2, value >> 16);
}

constexpr int kSmallSides[] = {1, 2, 3, 7, 16, 17, 36};
// 16384 is the largest side TCustomBitmap::LoadFromBytes takes, and 16385 the first it refuses.
// Negative heights ask for rows stored top down.
constexpr std::int64_t kEdgeSides[] = {0,
                                       -1,
                                       16384,
                                       16385,
                                       -16384,
                                       std::numeric_limits<std::int32_t>::min(),
                                       std::numeric_limits<std::int32_t>::max()};

std::vector<std::uint8_t> Bitmap(Random& random, int width, int height, int bits, bool edgeHeader) {
  // 40 is listed three times so that the plain header comes up in three of eight picks.
  constexpr std::uint32_t kHeaderSizes[] = {40, 40, 40, 12, 52, 56, 108, 124};
  std::uint32_t headerSize = edgeHeader ? PickFrom(random, kHeaderSizes) : 40;
  std::uint32_t colors = bits <= 8 ? 1u << bits : 0;
  std::uint32_t entry = headerSize == 12 ? 3 : 4;
  std::uint32_t compression = 0;
  if (edgeHeader && bits == 32 && random() % 3 == 0) compression = 3;
  // Only a 40-byte header needs 12 bytes more for the masks; in the longer ones bytes 54 to 65
  // already belong to the header.
  std::uint32_t masks = compression == 3 && headerSize == 40 ? 12 : 0;
  // For 8 bits and a 40-byte header this is 14 + 40 + 0 + 256 * 4 = 1078.
  std::uint32_t offset = 14 + headerSize + masks + colors * entry;
  // Zero and negative sides count as one here, so the sizes below stay small and unsigned while
  // the header still gets the real value.
  std::uint64_t w = width > 0 ? static_cast<std::uint64_t>(width) : 1;
  std::uint64_t h = height > 0 ? static_cast<std::uint64_t>(height) : 1;
  // Rows are padded to four bytes: 17 pixels of 24 bits are 408 bits, (408 + 31) / 32 * 4 = 52
  // bytes.
  std::uint64_t stride = (w * static_cast<std::uint64_t>(bits) + 31) / 32 * 4;
  // Pixels for pictures that could load; a token row for the others.
  std::uint64_t pixelBytes = w <= 64 && h <= 64 ? stride * h : stride;
  // The cap matters for the largest width, whose single row would take gigabytes. The vector
  // starts zeroed, so header fields not written below stay 0.
  std::vector<std::uint8_t> out(offset + std::min<std::uint64_t>(pixelBytes, 1 << 16));
  for (std::size_t i = offset; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(random());
  out[0] = 'B';
  out[1] = 'M';
  PutU32(out, 2, static_cast<std::uint32_t>(out.size()));
  PutU32(out, 10, offset);
  PutU32(out, 14, headerSize);
  if (headerSize == 12) {
    // Sides keep only their low 16 bits in this header: the smallest 32-bit integer is stored as
    // 0, the largest as FF FF.
    PutU16(out, 18, static_cast<std::uint32_t>(width));
    PutU16(out, 20, static_cast<std::uint32_t>(height));
    PutU16(out, 22, 1);
    PutU16(out, 24, static_cast<std::uint32_t>(bits));
  } else {
    PutU32(out, 18, static_cast<std::uint32_t>(width));
    PutU32(out, 22, static_cast<std::uint32_t>(height));
    PutU16(out, 26, 1);
    PutU16(out, 28, static_cast<std::uint32_t>(bits));
    PutU32(out, 30, compression);
    PutU32(out, 46, colors);
    if (compression == 3) {
      // Only the red mask varies, so it may overlap the fixed green and blue ones.
      std::uint32_t mask = static_cast<std::uint32_t>(PickFrom(random, kEdgeIntegers));
      PutU32(out, 54, mask);
      PutU32(out, 58, 0x0000FF00);
      PutU32(out, 62, 0x000000FF);
    }
  }
  std::size_t palette = 14 + headerSize + masks;
  for (std::uint32_t i = 0; i < colors; ++i) {
    for (std::uint32_t b = 0; b < entry; ++b) {
      out[palette + i * entry + b] = static_cast<std::uint8_t>(random());
    }
  }
  if (bits == 1 && colors == 2) {
    // A mask's palette: black, then white.
    for (std::uint32_t b = 0; b < 3; ++b) {
      out[palette + b] = 0;
      out[palette + entry + b] = 0xFF;
    }
  }
  return out;
}

}  // namespace

std::vector<std::uint8_t> EdgeBitmapBytes(unsigned seed) {
  Random random(seed);
  constexpr int kBits[] = {1, 4, 8, 24, 32};
  int width = PickFrom(random, kSmallSides);
  int height = PickFrom(random, kSmallSides);
  bool edge = random() % 3 == 0;
  if (edge) {
    // The table is 64-bit, but each value in it fits an int, so the cast loses nothing.
    auto side = static_cast<int>(PickFrom(random, kEdgeSides));
    if (random() % 2 == 0) {
      width = side;
    } else {
      height = side;
    }
  }
  std::vector<std::uint8_t> bytes = Bitmap(random, width, height, PickFrom(random, kBits), true);
  // The result can be ignored: a 1 x 1 picture of 24 bits with a 12-byte header has 30 bytes, too
  // few for the palette count at 46, and then stays as it was.
  if (random() % 3 == 0) PatchBitmapField(bytes, 0, static_cast<unsigned>(random()));
  return bytes;
}

// All pictures and masks share one size, while the depth is drawn anew for each picture. The files
// are joined with nothing between them, so a reader finds the next one by the file size in the
// header before it.
std::vector<std::uint8_t> EdgeImageListBytes(unsigned seed) {
  Random random(seed);
  constexpr int kBits[] = {4, 8, 24, 32};
  int width = PickFrom(random, kSmallSides);
  int height = PickFrom(random, kSmallSides);
  std::vector<std::uint8_t> bytes;
  for (int count = 1 + static_cast<int>(random() % 3); count > 0; --count) {
    std::vector<std::uint8_t> picture =
        Bitmap(random, width, height, PickFrom(random, kBits), false);
    std::vector<std::uint8_t> mask = Bitmap(random, width, height, 1, false);
    bytes.insert(bytes.end(), picture.begin(), picture.end());
    bytes.insert(bytes.end(), mask.begin(), mask.end());
  }
  // Start 0 means that only the first picture's header can be patched, never a mask's.
  if (random() % 3 == 0) PatchBitmapField(bytes, 0, static_cast<unsigned>(random()));
  return bytes;
}

bool PatchBitmapField(std::vector<std::uint8_t>& data, std::size_t start, unsigned seed) {
  Random random(seed);
  struct Field {
    std::size_t At;
    std::size_t Bytes;
  };
  // Offset 18 is listed with two widths because a 12-byte header keeps a 16-bit width where the
  // longer ones keep 32 bits.
  constexpr Field kFields[] = {{2, 4},  {10, 4}, {14, 4}, {18, 4}, {22, 4},
                               {26, 2}, {28, 2}, {30, 4}, {46, 4}, {18, 2}};
  Field field = PickFrom(random, kFields);
  // Checked before any write, so false means the data is unchanged. The palette count at start 0
  // needs 46 + 4 = 50 bytes.
  if (data.size() < start + field.At + field.Bytes) return false;
  auto value = static_cast<std::uint32_t>(PickFrom(random, kEdgeIntegers));
  if (field.Bytes == 2) {
    PutU16(data, start + field.At, value);
  } else {
    PutU32(data, start + field.At, value);
  }
  return true;
}
