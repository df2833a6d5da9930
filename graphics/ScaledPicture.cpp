/*
 * Produces a picture at a requested pixel size, from ready-drawn variants where they suit and by
 * area-averaged resampling otherwise. Registration only queues a view of the packed data; the next
 * variant lookup decodes the queue into a table keyed by the hash of the base picture. Each result
 * is then cached under that hash and the requested size. The tables live in one process-wide
 * registry without a lock, so calls from several threads must be serialized by the caller.
 */
#include "graphics/ScaledPicture.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "graphics/PictureKeyHash.h"
#include "platform/Rounding.h"

namespace {

// Cursor over packed bytes. A failed read leaves the position where it was, and pos_ never passes
// the end, so the subtraction in the checks cannot wrap.
class ByteReader {
 public:
  explicit ByteReader(std::string_view data) : data_(data) {}
  bool Read(std::size_t size, std::uint64_t& value) {
    if (size > data_.size() - pos_) return false;
    value = 0;
    for (std::size_t i = 0; i < size; ++i) {
      // Little end first: bytes 34 12 read as 0x1234.
      value |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(data_[pos_ + i])) << (8 * i);
    }
    pos_ += size;
    return true;
  }
  bool Bytes(std::size_t size, std::string_view& out) {
    if (size > data_.size() - pos_) return false;
    out = data_.substr(pos_, size);
    pos_ += size;
    return true;
  }

 private:
  std::string_view data_;
  std::size_t pos_ = 0;
};

// Expands run-length data: a control byte below 128 copies the next control + 1 bytes, and one
// from 128 up repeats the next byte control - 126 times (2 to 129). So 02 0A 0B 0C 80 07 becomes
// 0A 0B 0C 07 07. Succeeds only when exactly `count` bytes come out and no input is left over.
bool Unpack(std::string_view packed, std::vector<std::uint8_t>& out, std::size_t count) {
  out.clear();
  out.reserve(count);
  std::size_t i = 0;
  while (out.size() < count) {
    if (i >= packed.size()) return false;
    auto control = static_cast<std::uint8_t>(packed[i++]);
    if (control < 128) {
      std::size_t literal = control + 1u;
      if (literal > packed.size() - i || literal > count - out.size()) return false;
      for (std::size_t k = 0; k < literal; ++k)
        out.push_back(static_cast<std::uint8_t>(packed[i++]));
    } else {
      std::size_t repeat = control - 126u;
      if (i >= packed.size() || repeat > count - out.size()) return false;
      out.insert(out.end(), repeat, static_cast<std::uint8_t>(packed[i++]));
    }
  }
  return i == packed.size();
}

// Decodes every picture in `data` up to the first fault.
void Decode(std::string_view data, std::multimap<std::uint64_t, TScaledPicture>& into) {
  ByteReader reader(data);
  std::string_view magic;
  std::uint64_t count = 0;
  if (!reader.Bytes(4, magic) || magic != "QPV1" || !reader.Read(4, count)) return;
  for (std::uint64_t n = 0; n < count; ++n) {
    std::uint64_t key = 0, width = 0, height = 0, transparent = 0, paletteSize = 0, length = 0;
    std::string_view palette, packed;
    // Fields are read in stored order, and paletteSize is checked before it sets the length of the
    // palette read. Pictures decoded before a fault stay in the table.
    if (!reader.Read(8, key) || !reader.Read(2, width) || !reader.Read(2, height) ||
        !reader.Read(1, transparent) || !reader.Read(2, paletteSize) || paletteSize == 0 ||
        paletteSize > 256 || !reader.Bytes(paletteSize * 3, palette) || !reader.Read(4, length) ||
        !reader.Bytes(length, packed) || width == 0 || height == 0) {
      return;
    }
    std::vector<std::uint8_t> indices;
    if (!Unpack(packed, indices, width * height)) return;
    TScaledPicture picture;
    picture.Pixels.Resize(static_cast<int>(width), static_cast<int>(height));
    if (transparent != 0) picture.Transparent.assign(indices.size(), 0);
    for (std::size_t i = 0; i < indices.size(); ++i) {
      std::size_t index = indices[i];
      // Must precede the palette access below, since an index byte can exceed a short palette.
      if (index >= paletteSize) return;
      auto channel = [&](int c) {
        return static_cast<std::uint32_t>(static_cast<std::uint8_t>(palette[index * 3 + c]));
      };
      std::uint32_t pixel = channel(0) << 16 | channel(1) << 8 | channel(2);
      int x = static_cast<int>(i % width);
      int y = static_cast<int>(i / width);
      // With the flag set, palette entry 0 means transparent and its colour is dropped.
      if (transparent != 0 && index == 0) {
        picture.Transparent[i] = 1;
        pixel = 0;
      }
      picture.Pixels.Set(x, y, pixel);
    }
    into.emplace(key, std::move(picture));
  }
}

struct Registry {
  std::vector<std::string_view> registered;  // each once, however often it is registered
  // Views, not copies: the bytes must stay alive until they are decoded.
  std::vector<std::string_view> pending;
  // Variants of one base picture at different sizes share its key.
  std::multimap<std::uint64_t, TScaledPicture> variants;
  // Map nodes do not move on insertion and nothing erases them, so references handed out by
  // PictureAtSize stay valid as the cache grows.
  std::map<std::tuple<std::uint64_t, int, int>, TScaledPicture> cache;
  std::uint64_t lookups = 0;

  void DecodePending() {
    for (std::string_view data : pending) Decode(data, variants);
    pending.clear();
  }
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace

std::uint64_t PictureKey(const TScaledPicture& picture) {
  TPictureKeyHash key(picture.Width(), picture.Height());
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      // The mask keeps the top byte clear, so no opaque pixel can hash as kTransparentPixel.
      key.Pixel(picture.IsTransparent(x, y) ? TPictureKeyHash::kTransparentPixel
                                            : picture.Pixels.At(x, y) & 0x00FFFFFF);
    }
  }
  return key.Value();
}

void RegisterPictureVariants(std::string_view data) {
  Registry& registry = TheRegistry();
  for (std::string_view known : registry.registered) {
    // Compares address and length, not contents: an equal copy elsewhere in memory is registered
    // again.
    if (known.data() == data.data() && known.size() == data.size()) return;
  }
  registry.registered.push_back(data);
  registry.pending.push_back(data);
}

std::vector<TScaledPicture> RegisteredVariantsOf(const TScaledPicture& base) {
  Registry& registry = TheRegistry();
  registry.DecodePending();
  std::vector<TScaledPicture> found;
  auto [first, last] = registry.variants.equal_range(PictureKey(base));
  for (auto it = first; it != last; ++it) found.push_back(it->second);
  return found;
}

std::uint64_t PictureLookupCount() {
  return TheRegistry().lookups;
}

// Hashes every pixel of the base on each call, even on a cache hit, so callers drawing repeatedly
// gain by keeping the returned reference.
const TScaledPicture& PictureAtSize(const TScaledPicture& base, int width, int height) {
  Registry& registry = TheRegistry();
  registry.DecodePending();
  ++registry.lookups;
  std::uint64_t key = PictureKey(base);
  auto cacheKey = std::make_tuple(key, width, height);
  if (auto cached = registry.cache.find(cacheKey); cached != registry.cache.end()) {
    return cached->second;
  }
  const TScaledPicture* exact = nullptr;
  const TScaledPicture* larger = nullptr;
  const TScaledPicture* largest = nullptr;
  auto [first, last] = registry.variants.equal_range(key);
  for (auto it = first; it != last; ++it) {
    const TScaledPicture& variant = it->second;
    if (variant.Width() == width && variant.Height() == height) exact = &variant;
    // Keeps the narrowest variant that covers the request in both directions.
    if (variant.Width() >= width && variant.Height() >= height &&
        (larger == nullptr || variant.Width() < larger->Width())) {
      larger = &variant;
    }
    if (largest == nullptr || variant.Width() > largest->Width()) largest = &variant;
  }
  const TScaledPicture* source = exact ? exact : larger ? larger : largest ? largest : &base;
  // A base that already covers the request beats any inexact variant. With a 16x16 base and
  // variants of 24 and 32, a request for 24 uses that variant as is, 20 shrinks the 24, 40
  // enlarges the 32, and 12 shrinks the base.
  if (base.Width() >= width && base.Height() >= height && exact == nullptr) source = &base;
  TScaledPicture result = source == exact ? *exact : ResamplePicture(*source, width, height);
  return registry.cache.emplace(cacheKey, std::move(result)).first->second;
}

// Each result pixel averages the source area it covers, weighted by overlap. Going from 3 pixels
// wide to 2, the first result pixel spans 0 to 1.5: source pixel 0 at weight 1 and pixel 1 at 0.5.
// Negative sizes count as zero.
TScaledPicture ResamplePicture(const TScaledPicture& source, int width, int height) {
  TScaledPicture result;
  width = std::max(width, 0);
  height = std::max(height, 0);
  result.Pixels.Resize(width, height);
  if (!source.Transparent.empty()) {
    result.Transparent.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                              0);
  }
  if (source.Width() == 0 || source.Height() == 0) return result;
  const double sx = static_cast<double>(source.Width()) / std::max(width, 1);
  const double sy = static_cast<double>(source.Height()) / std::max(height, 1);
  for (int y = 0; y < height; ++y) {
    const double y0 = y * sy, y1 = (y + 1) * sy;
    for (int x = 0; x < width; ++x) {
      const double x0 = x * sx, x1 = (x + 1) * sx;
      double total = 0, opaque = 0, r = 0, g = 0, b = 0;
      // The cap at the source height keeps a floating-point excess in y1 from reaching past the
      // last row; the column loop does the same.
      for (int iy = static_cast<int>(y0);
           iy < std::min(source.Height(), static_cast<int>(platform::Ceil(y1))); ++iy) {
        const double wy = std::min<double>(iy + 1, y1) - std::max<double>(iy, y0);
        for (int ix = static_cast<int>(x0);
             ix < std::min(source.Width(), static_cast<int>(platform::Ceil(x1))); ++ix) {
          const double w = wy * (std::min<double>(ix + 1, x1) - std::max<double>(ix, x0));
          if (w <= 0) continue;
          total += w;
          // Transparent area counts towards the total but adds no colour, so hidden pixels do not
          // tint the edges.
          if (source.IsTransparent(ix, iy)) continue;
          std::uint32_t p = source.Pixels.At(ix, iy);
          opaque += w;
          r += w * ((p >> 16) & 0xFF);
          g += w * ((p >> 8) & 0xFF);
          b += w * (p & 0xFF);
        }
      }
      std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                       static_cast<std::size_t>(x);
      // A pixel less than half opaque becomes transparent; exactly half stays opaque.
      if (opaque <= 0 || opaque * 2 < total) {
        if (!result.Transparent.empty()) result.Transparent[at] = 1;
        continue;
      }
      // Dividing by the opaque weight rather than the total keeps edge colours at full strength: a
      // channel of 200 at weight 1 beside transparent weight 0.5 stays 200 instead of falling to
      // 133.
      auto channel = [opaque](double sum) {
        return static_cast<std::uint32_t>(
            std::clamp(platform::RoundToLong(sum / opaque), 0L, 255L));
      };
      result.Pixels.Set(x, y, channel(r) << 16 | channel(g) << 8 | channel(b));
    }
  }
  return result;
}
