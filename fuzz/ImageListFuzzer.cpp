// Image-list data (the stored form of an image list's Bitmap) read into a
// list whose size and growth step come from the input's first bytes: the
// data is refused (EInvalidGraphic) or read, and then every picture draws,
// enabled and disabled, at the positions a control can give it, and the
// list's stored form reads back as the same pictures.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/EdgeValues.h"
#include "fuzz/FuzzCheck.h"
#include "graphics/Canvas.h"
#include "graphics/ImageList.h"

namespace {

constexpr std::size_t kSettingBytes = 3;

// A size or growth step: mostly small, sometimes at an edge of int.
int SettingFrom(std::uint8_t byte) {
  if (byte < 128) return byte % 40;
  auto edge = kEdgeIntegers[byte % kEdgeIntegers.size()];
  return static_cast<int>(edge);  // the int the property would hold
}

bool SamePictures(const TCustomImageList& a, const TCustomImageList& b) {
  if (a.Count() != b.Count()) return false;
  for (int i = 0; i < a.Count(); ++i) {
    TCustomBitmap pa;
    TCustomBitmap pb;
    a.GetBitmap(i, pa);
    b.GetBitmap(i, pb);
    for (int y = 0; y < a.GetHeight(); ++y) {
      for (int x = 0; x < a.GetWidth(); ++x) {
        if (a.IsTransparent(i, x, y) != b.IsTransparent(i, x, y)) return false;
        if (pa.Pixels().At(x, y) != pb.Pixels().At(x, y)) return false;
      }
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kSettingBytes) return 0;
  TCustomImageList list;
  try {
    list.SetWidth(SettingFrom(data[0]));
    list.SetHeight(SettingFrom(data[1]));
  } catch (const EInvalidOperation&) {
    return 0;
  }
  list.SetAllocBy(SettingFrom(data[2]));
  std::vector<std::uint8_t> stored(data + kSettingBytes, data + size);
  try {
    list.SetBitmapData(stored);
  } catch (const EInvalidGraphic&) {
    FuzzCheck(list.Count() == 0, "refused data left pictures behind");
    return 0;
  }

  TPixelBuffer target(48, 48);
  TCanvas canvas(&target);
  const int kPositions[] = {-1048576, -20, 0, 3, 47, 1048576};
  for (int i = 0; i < list.Count(); ++i) {
    for (int x : kPositions) {
      list.Draw(canvas, x, kPositions[(i + 2) % 6], i, true);
      list.Draw(canvas, kPositions[(i + 3) % 6], x, i, false);
    }
  }

  TCustomImageList again;
  again.SetWidth(list.GetWidth());
  again.SetHeight(list.GetHeight());
  again.SetBitmapData(list.GetBitmapData());
  FuzzCheck(SamePictures(list, again), "a list's stored form reads back as other pictures");
  return 0;
}

#if defined(QUELLON_LIBFUZZER)
#include <algorithm>
#include <cstring>

#include "fuzz/PictureBytes.h"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

// A quarter of the inputs is a list made with edge header fields, a
// quarter the input with one header field of one of its files at an edge;
// a third of those have a size or growth step at an edge too.
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t maxSize, unsigned int seed) {
  std::vector<std::uint8_t> bytes(data, data + std::min(size, kSettingBytes));
  bytes.resize(kSettingBytes, static_cast<std::uint8_t>(seed));
  switch (seed % 4) {
    case 0: {
      std::vector<std::uint8_t> list = EdgeImageListBytes(seed / 4);
      bytes.insert(bytes.end(), list.begin(), list.end());
      break;
    }
    case 1: {
      bytes.assign(data, data + size);
      std::vector<std::size_t> files;
      for (std::size_t at = kSettingBytes; at + 1 < bytes.size(); ++at) {
        if (bytes[at] == 'B' && bytes[at + 1] == 'M') files.push_back(at);
      }
      if (files.empty() || !PatchBitmapField(bytes, files[(seed / 4) % files.size()], seed / 16)) {
        bytes.clear();
      }
      break;
    }
    default:
      bytes.clear();
      break;
  }
  if (bytes.empty() || bytes.size() > maxSize) return LLVMFuzzerMutate(data, size, maxSize);
  // The size or growth step at an edge of int, now and then.
  if (seed % 3 == 0)
    bytes[(seed / 3) % kSettingBytes] = static_cast<std::uint8_t>(128 + seed % 128);
  std::memcpy(data, bytes.data(), bytes.size());
  return bytes.size();
}
#endif
