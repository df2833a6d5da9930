/*
 * Holds the tables that tie names in a stored layout to colours, character sets, font styles and
 * the properties of the graphics twins. Each table is a static inside its function, built on the
 * first call and then shared by reference. The class descriptions keep pointers to the name
 * tables, which works because those live as long as the program. When a graphics class reports a
 * change, the Changed overrides pass it on to the handler, if there is one.
 */
#include "framework/GraphicsClasses.h"

#include "platform/TextEngine.h"

const IdentMap& ColorIdents() {
  static const IdentMap idents{{
      {"clBlack", clBlack},
      {"clMaroon", clMaroon},
      {"clGreen", clGreen},
      {"clOlive", clOlive},
      {"clNavy", clNavy},
      {"clPurple", clPurple},
      {"clTeal", clTeal},
      {"clGray", clGray},
      {"clSilver", clSilver},
      {"clRed", clRed},
      {"clLime", clLime},
      {"clYellow", clYellow},
      {"clBlue", clBlue},
      {"clFuchsia", clFuchsia},
      {"clAqua", clAqua},
      {"clWhite", clWhite},
      {"clNone", clNone},
      {"clDefault", clDefault},
      {"clScrollBar", clScrollBar},
      {"clBackground", clBackground},
      {"clActiveCaption", clActiveCaption},
      {"clInactiveCaption", clInactiveCaption},
      {"clMenu", clMenu},
      {"clWindow", clWindow},
      {"clWindowFrame", clWindowFrame},
      {"clMenuText", clMenuText},
      {"clWindowText", clWindowText},
      {"clCaptionText", clCaptionText},
      {"clActiveBorder", clActiveBorder},
      {"clInactiveBorder", clInactiveBorder},
      {"clAppWorkSpace", clAppWorkSpace},
      {"clHighlight", clHighlight},
      {"clHighlightText", clHighlightText},
      {"clBtnFace", clBtnFace},
      {"clBtnShadow", clBtnShadow},
      {"clGrayText", clGrayText},
      {"clBtnText", clBtnText},
      {"clInactiveCaptionText", clInactiveCaptionText},
      {"clBtnHighlight", clBtnHighlight},
      {"cl3DDkShadow", cl3DDkShadow},
      {"cl3DLight", cl3DLight},
      {"clInfoText", clInfoText},
      {"clInfoBk", clInfoBk},
      {"clHotLight", clHotLight},
  }};
  return idents;
}

// The pointer is never read: its type alone picks the overload, so a null pointer of that type
// will do.
const EnumInfo& GetEnumInfo(TFontStyle*) {
  static const EnumInfo info{"TFontStyle", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}};
  return info;
}

// Windows character set codes, so the numbers must stay as they are: RUSSIAN_CHARSET gives 204,
// and DEFAULT_CHARSET is 1, since 0 is ANSI_CHARSET.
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

// Calling CharsetIdents and ColorIdents in here builds both maps before the description that
// points to them, whatever the order in which source files are initialised. Range refers to Height
// by its string, so renaming the property means changing both. The limits are symmetric because a
// height may be negative as well as positive.
const TClassInfo& TFont::StaticClass() {
  static const TClassInfo info =
      ClassBuilder<TFont>("TFont", nullptr)
          .Property<&TFont::GetCharset, &TFont::SetCharset>("Charset", kDefaultCharset,
                                                            &CharsetIdents())
          .Property<&TFont::GetColor, &TFont::SetColor>("Color", clWindowText, &ColorIdents())
          .Property<&TFont::GetHeight, &TFont::SetHeight>("Height", -11)
          .Range("Height", -platform::kMaxFontHeight, platform::kMaxFontHeight)
          .Property<&TFont::GetName, &TFont::SetName>("Name", std::string("Tahoma"))
          .Property<&TFont::GetStyle, &TFont::SetStyle>("Style", TFontStyles{})
          .Build();
  return info;
}

// The handler runs before Changed returns and gets the font itself as sender, so one handler can
// serve several fonts.
void TFont::Changed() {
  if (OnChange) OnChange(this);
}

const TClassInfo& TBitmap::StaticClass() {
  static const TClassInfo info = ClassBuilder<TBitmap>("TBitmap", nullptr)
                                     .Property<&TBitmap::GetData, &TBitmap::SetData>("Data")
                                     .Build();
  return info;
}

void TBitmap::Changed() {
  if (OnChange) OnChange(this);
}

// Builds on TComponent's description, where the font and bitmap have no parent description, and is
// the only one of the three marked Creatable. OnChange is registered here as a property, so a
// layout can bind it; the font's and bitmap's handlers are plain fields set from code.
const TClassInfo& TImageList::StaticClass() {
  static const TClassInfo info =
      ClassBuilder<TImageList>("TImageList", &TComponent::StaticClass())
          .Property<&TImageList::GetAllocBy, &TImageList::SetAllocBy>("AllocBy", 4)
          .Property<&TImageList::GetBkColor, &TImageList::SetBkColor>("BkColor", clNone,
                                                                      &ColorIdents())
          .Property<&TImageList::GetHeight, &TImageList::SetHeight>("Height", 16)
          .Property<&TImageList::GetMasked, &TImageList::SetMasked>("Masked", true)
          .Property<&TImageList::GetWidth, &TImageList::SetWidth>("Width", 16)
          .Property<&TImageList::GetOnChange, &TImageList::SetOnChange>("OnChange")
          .Property<&TImageList::GetLeft, &TImageList::SetLeft>("Left", 0)
          .Property<&TImageList::GetTop, &TImageList::SetTop>("Top", 0)
          .Property<&TImageList::GetBitmapData, &TImageList::SetBitmapData>("Bitmap")
          .Creatable()
          .Build();
  return info;
}

// Without a handler the change passes silently.
void TImageList::Changed() {
  if (onChange_) onChange_(this);
}
