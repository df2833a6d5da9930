#include "graphics/Font.h"

#include <cmath>

const EnumInfo& GetEnumInfo(TFontStyle*) {
  static const EnumInfo info{"TFontStyle", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}};
  return info;
}

const IdentMap& CharsetIdents() {
  static const IdentMap idents{{
      {"ANSI_CHARSET", 0},      {"DEFAULT_CHARSET", 1},    {"SYMBOL_CHARSET", 2},
      {"MAC_CHARSET", 77},      {"SHIFTJIS_CHARSET", 128}, {"HANGEUL_CHARSET", 129},
      {"JOHAB_CHARSET", 130},   {"GB2312_CHARSET", 134},   {"CHINESEBIG5_CHARSET", 136},
      {"GREEK_CHARSET", 161},   {"TURKISH_CHARSET", 162},  {"VIETNAMESE_CHARSET", 163},
      {"HEBREW_CHARSET", 177},  {"ARABIC_CHARSET", 178},   {"BALTIC_CHARSET", 186},
      {"RUSSIAN_CHARSET", 204}, {"THAI_CHARSET", 222},     {"EASTEUROPE_CHARSET", 238},
      {"OEM_CHARSET", 255},
  }};
  return idents;
}

const TClassInfo& TFont::StaticClass() {
  static const TClassInfo info =
      ClassBuilder<TFont>("TFont", nullptr)
          .Property<&TFont::GetCharset, &TFont::SetCharset>("Charset", kDefaultCharset,
                                                            &CharsetIdents())
          .Property<&TFont::GetColor, &TFont::SetColor>("Color", clWindowText, &ColorIdents())
          .Property<&TFont::GetHeight, &TFont::SetHeight>("Height", -11)
          .Property<&TFont::GetName, &TFont::SetName>("Name", std::string("Tahoma"))
          .Property<&TFont::GetStyle, &TFont::SetStyle>("Style", TFontStyles{})
          .Build();
  return info;
}

TFont::TFont() = default;

void TFont::Assign(const TFont& source) {
  name_ = source.name_;
  height_ = source.height_;
  style_ = source.style_;
  color_ = source.color_;
  charset_ = source.charset_;
  Changed();
}

bool TFont::SameAs(const TFont& other) const {
  return name_ == other.name_ && height_ == other.height_ && style_ == other.style_ &&
         color_ == other.color_ && charset_ == other.charset_;
}

void TFont::SetName(const std::string& name) {
  if (name.empty() || name == name_) return;
  name_ = name;
  Changed();
}

void TFont::SetHeight(int height) {
  if (height == height_) return;
  height_ = height;
  Changed();
}

int TFont::GetSize(int pixelsPerInch) const {
  return static_cast<int>(std::lround(-height_ * 72.0 / pixelsPerInch));
}

void TFont::SetSize(int points, int pixelsPerInch) {
  SetHeight(-static_cast<int>(std::lround(points * pixelsPerInch / 72.0)));
}

void TFont::SetStyle(TFontStyles style) {
  if (style == style_) return;
  style_ = style;
  Changed();
}

void TFont::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  Changed();
}

void TFont::SetCharset(TFontCharset charset) {
  if (charset == charset_) return;
  charset_ = charset;
  Changed();
}

void TFont::Changed() {
  if (OnChange) OnChange(this);
}
