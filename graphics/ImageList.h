#pragma once
// TImageList: pictures of one size, each with an optional transparency mask,
// drawn onto canvases by index.
//
// Stored form (the "Bitmap" property of a layout): a sequence of BMP files,
// two per picture, the picture (any depth TBitmap reads) followed by its mask
// (1 bit per pixel, the picture's size, bit 1 = transparent). Each file's
// length is the one its header gives. So
//   cat close0.bmp close0_mask.bmp close1.bmp close1_mask.bmp
// is the stored form of a two-picture list. Reading it replaces the list's
// pictures; every fault is an EInvalidGraphic naming the picture and byte.

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "framework/Component.h"
#include "graphics/Bitmap.h"
#include "graphics/Canvas.h"

class EInvalidOperation : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TImageList : public TComponent {
 public:
  explicit TImageList(TComponent* owner);
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  // The size of every picture. Changing it empties the list.
  int GetWidth() const { return width_; }
  void SetWidth(int value);
  int GetHeight() const { return height_; }
  void SetHeight(int value);
  int Count() const { return static_cast<int>(images_.size()); }
  // Room is made for this many pictures at a time.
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
  int Add(const TBitmap& image, const TBitmap* mask);
  void Delete(int index);
  void Clear();
  // Copies a picture out (transparent pixels black); false for a bad index.
  bool GetBitmap(int index, TBitmap& image) const;
  bool IsTransparent(int index, int x, int y) const;

  // Draws picture `index` with its top-left at (x, y); an index outside
  // 0..Count-1 draws nothing. A disabled picture is drawn embossed: its
  // shape in clBtnHighlight one pixel right and down, then in clBtnShadow.
  void Draw(TCanvas& canvas, int x, int y, int index, bool enabled = true) const;

  // The stored form (file comment).
  std::vector<std::uint8_t> GetBitmapData() const;
  void SetBitmapData(const std::vector<std::uint8_t>& data);

  // Where the designer showed the list; no effect at run time.
  int GetLeft() const { return designLeft_; }
  void SetLeft(int value) { designLeft_ = value; }
  int GetTop() const { return designTop_; }
  void SetTop(int value) { designTop_ = value; }

  TNotifyEvent GetOnChange() const { return onChange_; }
  void SetOnChange(TNotifyEvent handler) { onChange_ = std::move(handler); }

 private:
  struct Image {
    TPixelBuffer Pixels;
    std::vector<std::uint8_t> Transparent;  // one per pixel; empty when opaque
  };
  void Append(Image image);
  void Changed();

  int width_ = 16;
  int height_ = 16;
  int allocBy_ = 4;
  bool masked_ = true;
  TColor bkColor_ = clNone;
  std::vector<Image> images_;
  int designLeft_ = 0;
  int designTop_ = 0;
  TNotifyEvent onChange_;
};
