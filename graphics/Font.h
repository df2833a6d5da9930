#pragma once
// A font description: face name, height in pixels, style, colour and
// character set. A canvas draws with one; the framework's TFont publishes
// the same for stored layouts and tells owners of each change.

#include <cstdint>
#include <string>

#include "graphics/Color.h"
#include "graphics/Set.h"

enum TFontStyle : std::uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;

using TFontCharset = std::uint8_t;
inline constexpr TFontCharset kAnsiCharset = 0;
inline constexpr TFontCharset kDefaultCharset = 1;

class TCustomFont {
 public:
  TCustomFont() = default;
  virtual ~TCustomFont() = default;
  TCustomFont(const TCustomFont&) = default;
  TCustomFont(TCustomFont&&) = default;
  TCustomFont& operator=(const TCustomFont&) = default;
  TCustomFont& operator=(TCustomFont&&) = default;

  // Copies every attribute of `source` and signals one change.
  void Assign(const TCustomFont& source);
  bool SameAs(const TCustomFont& other) const;

  const std::string& GetName() const { return name_; }
  void SetName(const std::string& name);
  // Below zero: the character (em) height in pixels; above: the cell height.
  int GetHeight() const { return height_; }
  void SetHeight(int height);
  // Points at the given density, derived from the height.
  int GetSize(int pixelsPerInch = 96) const;
  void SetSize(int points, int pixelsPerInch = 96);
  TFontStyles GetStyle() const { return style_; }
  void SetStyle(TFontStyles style);
  TColor GetColor() const { return color_; }
  void SetColor(TColor color);
  TFontCharset GetCharset() const { return charset_; }
  void SetCharset(TFontCharset charset);

 protected:
  // Runs once for every change (one for Assign).
  virtual void Changed() {}

 private:
  std::string name_ = "Tahoma";
  int height_ = -11;
  TFontStyles style_;
  TColor color_ = clWindowText;
  TFontCharset charset_ = kDefaultCharset;
};
