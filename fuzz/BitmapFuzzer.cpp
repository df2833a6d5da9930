// BMP files as TCustomBitmap loads them (the stored form of Glyph.Data):
// a file is refused (EInvalidGraphic) or loads, and then the picture saves
// and loads again as the same pixels, in 32 bits and as a 1-bit mask.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "graphics/Bitmap.h"

namespace {

bool SamePixels(const TCustomBitmap& a, const TCustomBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y) {
    for (int x = 0; x < a.Width(); ++x) {
      if (a.Pixels().At(x, y) != b.Pixels().At(x, y)) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TCustomBitmap picture;
  std::size_t length = 0;
  try {
    length = picture.LoadFromBytes(data, size);
  } catch (const EInvalidGraphic&) {
    FuzzCheck(picture.Empty(), "a refused file left a picture behind");
    return 0;
  }
  FuzzCheck(length <= size, "the file is longer than the data");
  FuzzCheck(!picture.Empty(), "a loaded file gave an empty picture");
  TCustomBitmap again;
  again.LoadFromBytes(picture.SaveToBytes());
  FuzzCheck(SamePixels(picture, again), "a saved picture loads with other pixels");

  TCustomBitmap mask;
  mask.LoadFromBytes(picture.SaveToBytes(true));
  FuzzCheck(mask.BitsPerPixel() == 1 && mask.Width() == picture.Width() &&
                mask.Height() == picture.Height(),
            "a saved mask loads in another size or depth");
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      bool lit = (picture.Pixels().At(x, y) & 0xFFFFFF) != 0;
      FuzzCheck(mask.IndexAt(x, y) == (lit ? 1 : 0), "a saved mask has another bit");
    }
  }
  return 0;
}

#if defined(QUELLON_LIBFUZZER)
#include <cstring>

#include "fuzz/PictureBytes.h"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

// A quarter of the inputs is a picture made with edge header fields, a
// quarter the input with one header field set to an edge value.
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t maxSize, unsigned int seed) {
  std::vector<std::uint8_t> bytes;
  switch (seed % 4) {
    case 0:
      bytes = EdgeBitmapBytes(seed / 4);
      break;
    case 1:
      bytes.assign(data, data + size);
      if (!PatchBitmapField(bytes, 0, seed / 4)) bytes.clear();
      break;
    default:
      break;
  }
  if (bytes.empty() || bytes.size() > maxSize) return LLVMFuzzerMutate(data, size, maxSize);
  std::memcpy(data, bytes.data(), bytes.size());
  return bytes.size();
}
#endif
