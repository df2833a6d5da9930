#pragma once
// The graphics classes as stored layouts and controls see them.
//
// The graphics library knows nothing of published properties, so each of
// its classes with a stored form gets a twin here that is both: TFont is a
// TPersistent and a TCustomFont, TBitmap a TPersistent and a TCustomBitmap,
// TImageList a TComponent and a TCustomImageList. The twin registers the
// published properties (Font.Height, Font.Style = [fsBold], Glyph.Data,
// the image list's Bitmap data) with the graphics class's own accessors,
// and turns its Changed hook into the OnChange event owners listen to.
// Controls hold the twins; a canvas holds a plain TCustomFont, and a twin
// passes wherever a graphics class is asked for. The names a layout may
// give colours, character sets and font styles are registered here too.
//
// Twins rather than a separate table of graphics classes: the layout reader
// sets properties on TPersistent objects only, and this keeps it, and every
// layout, as they were.

#include <utility>

#include "framework/Component.h"
#include "framework/NotifyEvent.h"
#include "framework/TypeInfo.h"
#include "graphics/Bitmap.h"
#include "graphics/Color.h"
#include "graphics/Font.h"
#include "graphics/ImageList.h"

// The colour names a stored layout may use (clBtnFace, clRed, ...).
const IdentMap& ColorIdents();
// The character set names (DEFAULT_CHARSET, ...).
const IdentMap& CharsetIdents();
const EnumInfo& GetEnumInfo(TFontStyle*);

class TFont : public TPersistent, public TCustomFont {
 public:
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  TNotifyEvent OnChange;

 protected:
  void Changed() override;
};

class TBitmap : public TPersistent, public TCustomBitmap {
 public:
  TBitmap() = default;
  TBitmap(int width, int height) : TCustomBitmap(width, height) {}
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  TNotifyEvent OnChange;

 protected:
  void Changed() override;
};

class TImageList : public TComponent, public TCustomImageList {
 public:
  explicit TImageList(TComponent* owner) : TComponent(owner) {}
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  // Where the designer showed the list; no effect at run time.
  int GetLeft() const { return designLeft_; }
  void SetLeft(int value) { designLeft_ = value; }
  int GetTop() const { return designTop_; }
  void SetTop(int value) { designTop_ = value; }

  TNotifyEvent GetOnChange() const { return onChange_; }
  void SetOnChange(TNotifyEvent handler) { onChange_ = std::move(handler); }

 protected:
  void Changed() override;

 private:
  int designLeft_ = 0;
  int designTop_ = 0;
  TNotifyEvent onChange_;
};
