/*
 * Stores equally sized pictures with optional per-pixel transparency bytes and paints them onto a
 * canvas. Add cuts a strip into pictures and passes each to Append; SetBitmapData decodes picture
 * and mask pairs and feeds them through the same Add, while GetBitmapData writes such pairs back.
 * Draw picks the stored picture or a scaled variant and writes straight to the canvas's buffer.
 * Operations that change pictures or their look finish by calling Changed.
 */
#include "graphics/ImageList.h"

#include <algorithm>
#include <string>

namespace {

constexpr int kMaxAllocStep = 1024;

std::string SizeText(int width, int height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

}  // namespace

void TCustomImageList::SetWidth(int value) {
  if (value == width_) return;
  if (value <= 0) throw EInvalidOperation("an image list's width must be positive");
  width_ = value;
  // The list is emptied because the stored buffers and their row stride belong to the old width.
  // Clear also signals the change, so Changed runs once.
  Clear();
}

void TCustomImageList::SetHeight(int value) {
  if (value == height_) return;
  if (value <= 0) throw EInvalidOperation("an image list's height must be positive");
  height_ = value;
  Clear();
}

void TCustomImageList::SetMasked(bool value) {
  if (value == masked_) return;
  masked_ = value;
  Changed();
}

void TCustomImageList::SetBkColor(TColor value) {
  if (value == bkColor_) return;
  bkColor_ = value;
  Changed();
}

void TCustomImageList::Append(Image image) {
  // Room is added only when the list is full: with allocBy_ at 4, an empty list asks for 4 and the
  // fifth picture for 8.
  if (images_.size() == images_.capacity()) {
    // Any growth step is taken, but room is made for no more pictures at
    // once than a list ever holds: 2147483647 would ask for 120 GB.
    images_.reserve(images_.size() + static_cast<std::size_t>(std::min(allocBy_, kMaxAllocStep)));
  }
  images_.push_back(std::move(image));
}

// Both sizes are checked before anything is stored, so a misfit leaves the list unchanged. A
// 48-pixel-wide image in a list of width 16 is cut at left = 0, 16 and 32 and adds three pictures.
int TCustomImageList::Add(const TCustomBitmap& image, const TCustomBitmap* mask) {
  if (image.Height() != height_ || image.Width() <= 0 || image.Width() % width_ != 0) {
    throw EInvalidOperation("a picture of " + SizeText(image.Width(), image.Height()) +
                            " does not fit an image list of " + SizeText(width_, height_));
  }
  if (mask != nullptr && (mask->Width() != image.Width() || mask->Height() != image.Height())) {
    throw EInvalidOperation("a mask of " + SizeText(mask->Width(), mask->Height()) +
                            " does not fit a picture of " +
                            SizeText(image.Width(), image.Height()));
  }
  int first = Count();
  for (int left = 0; left < image.Width(); left += width_) {
    Image item;
    item.Pixels.Resize(width_, height_);
    if (mask != nullptr) item.Transparent.resize(static_cast<std::size_t>(width_ * height_));
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        item.Pixels.Set(x, y, image.Pixels().At(left + x, y));
        // A 1-bit mask is judged by index, so a bit of 1 is transparent even where its palette
        // entry is black.
        if (mask != nullptr) {
          // A palette mask says so by its bit; any other by a non-black pixel.
          bool clear = mask->BitsPerPixel() == 1 ? mask->IndexAt(left + x, y) == 1
                                                 : (mask->Pixels().At(left + x, y) != 0);
          item.Transparent[static_cast<std::size_t>(y * width_ + x)] = clear ? 1 : 0;
        }
      }
    }
    Append(std::move(item));
  }
  Changed();
  return first;
}

void TCustomImageList::Delete(int index) {
  if (index < 0 || index >= Count()) {
    throw EInvalidOperation("image list index " + std::to_string(index) + " out of bounds");
  }
  images_.erase(images_.begin() + index);
  Changed();
}

void TCustomImageList::Clear() {
  images_.clear();
  Changed();
}

bool TCustomImageList::GetBitmap(int index, TCustomBitmap& image) const {
  if (index < 0 || index >= Count()) return false;
  // SetSize makes every pixel black, so skipping the transparent ones leaves them black.
  image.SetSize(width_, height_);
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      if (!IsTransparent(index, x, y)) image.Pixels().Set(x, y, images_[index].Pixels.At(x, y));
    }
  }
  return true;
}

// Positions outside the list or picture count as transparent. The answer comes from the stored
// mask alone; masked_ has no say.
bool TCustomImageList::IsTransparent(int index, int x, int y) const {
  if (index < 0 || index >= Count() || x < 0 || y < 0 || x >= width_ || y >= height_) return true;
  const Image& image = images_[static_cast<std::size_t>(index)];
  return !image.Transparent.empty() && image.Transparent[static_cast<std::size_t>(y * width_ + x)];
}

void TCustomImageList::SetScale(int pixelsPerInch) {
  if (pixelsPerInch <= 0 || pixelsPerInch == scale_.PixelsPerInch()) return;
  scale_ = platform::Scale(pixelsPerInch);
  Changed();
}

void TCustomImageList::Draw(TCanvas& canvas, int x, int y, int index, bool enabled) const {
  // Target() paints queued fills first; the writes below bypass the queue, and older fills would
  // otherwise land over the picture.
  TPixelBuffer* target = canvas.Target();
  if (target == nullptr || index < 0 || index >= Count()) return;
  const Image& image = images_[static_cast<std::size_t>(index)];
  // At another scale the picture comes from its variants; at 96 it is drawn
  // as stored.
  const TPixelBuffer* pixels = &image.Pixels;
  const std::vector<std::uint8_t>* transparent = &image.Transparent;
  int width = width_;
  int height = height_;
  if (!scale_.IsNormal()) {
    const TScaledPicture& scaled = image.Variant.At(ScaledWidth(), ScaledHeight(), [&] {
      return TScaledPicture{image.Pixels, image.Transparent};
    });
    pixels = &scaled.Pixels;
    transparent = &scaled.Transparent;
    // The opaque test uses width as its row stride, so it has to match the variant's buffers, not
    // the stored size.
    width = scaled.Width();
    height = scaled.Height();
  }
  TPoint origin = canvas.Origin();
  // The clip goes back to device coordinates, matching what plot computes.
  TRect clip = canvas.ClipRect().Offset(origin.X, origin.Y);
  auto plot = [&](int px, int py, std::uint32_t pixel) {
    int dx = origin.X + px;
    int dy = origin.Y + py;
    if (clip.Contains({dx, dy})) target->Set(dx, dy, pixel);
  };
  auto opaque = [&](int ix, int iy) {
    return !masked_ || transparent->empty() ||
           !(*transparent)[static_cast<std::size_t>(iy * width + ix)];
  };
  if (!enabled) {
    // The order matters: the shadow copy at shift 0 overwrites the highlight where they overlap.
    // Only the shape is used; the picture's own colours and bkColor_ are not.
    for (auto [color, shift] : {std::pair{clBtnHighlight, 1}, std::pair{clBtnShadow, 0}}) {
      std::uint32_t pixel = RgbToPixel(ColorToRGB(color));
      for (int iy = 0; iy < height; ++iy) {
        for (int ix = 0; ix < width; ++ix) {
          if (opaque(ix, iy)) plot(x + ix + shift, y + iy + shift, pixel);
        }
      }
    }
    return;
  }
  bool background = bkColor_ != clNone;
  std::uint32_t bk = background ? RgbToPixel(ColorToRGB(bkColor_)) : 0;
  for (int iy = 0; iy < height; ++iy) {
    for (int ix = 0; ix < width; ++ix) {
      if (opaque(ix, iy)) {
        plot(x + ix, y + iy, pixels->At(ix, iy));
      } else if (background) {
        plot(x + ix, y + iy, bk);
      }
    }
  }
}

std::vector<std::uint8_t> TCustomImageList::GetBitmapData() const {
  std::vector<std::uint8_t> data;
  for (const Image& image : images_) {
    TCustomBitmap picture(width_, height_);
    TCustomBitmap mask(width_, height_);
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        picture.Pixels().Set(x, y, image.Pixels.At(x, y));
        bool clear = !image.Transparent.empty() &&
                     image.Transparent[static_cast<std::size_t>(y * width_ + x)];
        // White becomes bit 1 in the monochrome file. A picture without a mask gets one of all
        // zeros, so it reads back opaque but with transparency bytes.
        mask.Pixels().Set(x, y, clear ? 0xFFFFFF : 0);
      }
    }
    std::vector<std::uint8_t> bytes = picture.SaveToBytes();
    data.insert(data.end(), bytes.begin(), bytes.end());
    bytes = mask.SaveToBytes(true);
    data.insert(data.end(), bytes.begin(), bytes.end());
  }
  return data;
}

void TCustomImageList::SetBitmapData(const std::vector<std::uint8_t>& data) {
  // Built aside, so that a fault leaves the list as it was.
  TCustomImageList loaded;
  // Add checks sizes against the list it runs on, so the temporary takes this list's size.
  loaded.width_ = width_;
  loaded.height_ = height_;
  loaded.allocBy_ = allocBy_;
  std::size_t offset = 0;
  for (int number = 1; offset < data.size(); ++number) {
    std::string where = "image list picture " + std::to_string(number);
    TCustomBitmap picture;
    TCustomBitmap mask;
    std::size_t pictureStart = offset;
    std::size_t at = offset;  // where the part at fault begins
    try {
      // The returned length comes from the file's header and marks where the next file starts.
      offset += picture.LoadFromBytes(data.data() + offset, data.size() - offset);
      at = offset;
      if (offset >= data.size()) {
        throw EInvalidGraphic("the mask that should follow the picture is missing");
      }
      offset += mask.LoadFromBytes(data.data() + offset, data.size() - offset);
      if (mask.BitsPerPixel() != 1) {
        throw EInvalidGraphic("a mask has 1 bit per pixel, not " +
                              std::to_string(mask.BitsPerPixel()));
      }
      // A misfit found by Add concerns the pair, so it is reported at the picture's start, not the
      // mask's.
      at = pictureStart;
      loaded.Add(picture, &mask);
    } catch (const std::exception& error) {
      throw EInvalidGraphic(where + " (data from byte " + std::to_string(at) +
                            "): " + error.what());
    }
  }
  // Reached only when every pair loaded; empty data skips the loop and so empties the list. The
  // temporary is a plain TCustomImageList whose Changed does nothing, so owners hear of one
  // change.
  images_ = std::move(loaded.images_);
  Changed();
}
