/*
 * Stores a font's attributes and reports edits: each setter drops a value equal to the current
 * one, otherwise stores it and then calls the virtual Changed, so an override already sees the new
 * state.
 */
#include "graphics/Font.h"

#include "platform/Rounding.h"

// Signals even when the source holds equal values, unlike the setters.
void TCustomFont::Assign(const TCustomFont& source) {
  name_ = source.name_;
  height_ = source.height_;
  style_ = source.style_;
  color_ = source.color_;
  charset_ = source.charset_;
  Changed();
}

bool TCustomFont::SameAs(const TCustomFont& other) const {
  return name_ == other.name_ && height_ == other.height_ && style_ == other.style_ &&
         color_ == other.color_ && charset_ == other.charset_;
}

void TCustomFont::SetName(const std::string& name) {
  if (name.empty() || name == name_) return;
  name_ = name;
  Changed();
}

void TCustomFont::SetHeight(int height) {
  if (height == height_) return;
  height_ = height;
  Changed();
}

// Height -11 at 96 pixels per inch gives 8.25, so 8 points; a positive height gives a negative
// size.
int TCustomFont::GetSize(int pixelsPerInch) const {
  return static_cast<int>(
      platform::RoundToLong(-static_cast<double>(height_) * 72.0 / pixelsPerInch));
}

// 8 points at 96 gives 10.67, stored as height -11.
void TCustomFont::SetSize(int points, int pixelsPerInch) {
  SetHeight(-static_cast<int>(platform::RoundToLong(points * pixelsPerInch / 72.0)));
}

void TCustomFont::SetStyle(TFontStyles style) {
  if (style == style_) return;
  style_ = style;
  Changed();
}

void TCustomFont::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  Changed();
}

void TCustomFont::SetCharset(TFontCharset charset) {
  if (charset == charset_) return;
  charset_ = charset;
  Changed();
}
