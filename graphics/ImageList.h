#pragma once
// TCustomImageList: pictures of one size, each with an optional transparency
// mask, drawn onto canvases by index. The framework's TImageList is the
// component that stored layouts create, with these properties published.
//
// Stored form (the "Bitmap" property of a layout): a sequence of BMP files,
// two per picture, the picture (any depth TCustomBitmap reads) followed by
// its mask (1 bit per pixel, the picture's size, bit 1 = transparent). Each
// file's length is the one its header gives. So
//   cat close0.bmp close0_mask.bmp close1.bmp close1_mask.bmp
// is the stored form of a two-picture list. Reading it replaces the list's
// pictures; every fault is an EInvalidGraphic naming the picture and byte.

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "graphics/Bitmap.h"
#include "graphics/Canvas.h"
#include "graphics/ScaledPicture.h"
#include "platform/Scale.h"

class EInvalidOperation : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TCustomImageList {
 public:
  TCustomImageList() = default;
  virtual ~TCustomImageList() = default;
  TCustomImageList(const TCustomImageList&) = default;
  TCustomImageList(TCustomImageList&&) = default;
  TCustomImageList& operator=(const TCustomImageList&) = default;
  TCustomImageList& operator=(TCustomImageList&&) = default;

  // The size of every picture. Changing it empties the list.
  int GetWidth() const { return width_; }
  void SetWidth(int value);
  int GetHeight() const { return height_; }
  void SetHeight(int value);
  int Count() const { return static_cast<int>(images_.size()); }
  // Room is made for this many pictures at a time (at most 1024).
  int GetAllocBy() const { return allocBy_; }
  void SetAllocBy(int value) { allocBy_ = value > 0 ? value : 1; }
  int Capacity() const { return static_cast<int>(images_.capacity()); }
  // Without masks every pixel of a picture is drawn.
  bool GetMasked() const { return masked_; }
  void SetMasked(bool value);
  // Transparent pixels are drawn in this colour; clNone leaves them out.
  TColor GetBkColor() const { return bkColor_; }
  void SetBkColor(TColor value);

  // Adds a picture, or several side by side when the image is a multiple of
  // Width wide; a non-black mask pixel is transparent. Returns the first new
  // index. Throws EInvalidOperation for an image of another size.
  int Add(const TCustomBitmap& image, const TCustomBitmap* mask);
  void Delete(int index);
  void Clear();
  // Copies a picture out (transparent pixels black); false for a bad index.
  bool GetBitmap(int index, TCustomBitmap& image) const;
  bool IsTransparent(int index, int x, int y) const;

  // The scale pictures are drawn at, as pixels per inch (96: as stored).
  // Width and Height stay the stored size; the drawn size follows the scale.
  int GetScale() const { return scale_.PixelsPerInch(); }
  void SetScale(int pixelsPerInch);
  int ScaledWidth() const { return scale_.Apply(width_); }
  int ScaledHeight() const { return scale_.Apply(height_); }

  // Draws picture `index` at the list's scale with its top-left at (x, y); an index outside
  // 0..Count-1 draws nothing. A disabled picture is drawn embossed: its
  // shape in clBtnHighlight one pixel right and down, then in clBtnShadow.
  void Draw(TCanvas& canvas, int x, int y, int index, bool enabled = true) const;

  // The stored form (file comment).
  std::vector<std::uint8_t> GetBitmapData() const;
  void SetBitmapData(const std::vector<std::uint8_t>& data);

 protected:
  // Runs once for every change of the pictures or how they are drawn.
  virtual void Changed() {}

 private:
  struct Image {
    TPixelBuffer Pixels;
    std::vector<std::uint8_t> Transparent;  // one per pixel; empty when opaque
    // Found at the first draw at another scale; an image's pixels never
    // change once added, and the slot follows the drawn size.
    mutable TPictureVariantSlot Variant;
  };
  void Append(Image image);

  int width_ = 16;
  int height_ = 16;
  int allocBy_ = 4;
  bool masked_ = true;
  TColor bkColor_ = clNone;
  platform::Scale scale_;
  std::vector<Image> images_;
};
