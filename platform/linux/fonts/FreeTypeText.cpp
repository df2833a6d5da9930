#include "platform/linux/fonts/FreeTypeText.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <system_error>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/AsciiText.h"
#include "platform/FixedMetricText.h"
#include "platform/Rounding.h"
#include "platform/StartupMarks.h"
#include "platform/linux/BackgroundJobs.h"
#include "platform/linux/fonts/FontMatchCache.h"
#include "platform/linux/fonts/FontconfigLibrary.h"
#include "platform/linux/fonts/FreeTypeLibrary.h"
#include "platform/linux/fonts/GlyphCache.h"

namespace platform {

namespace {

// One face at one font height.
struct SizedFace {
  int Height = 0;
  GlyphSize* Kept = nullptr;  // its metrics and glyphs, in the glyph cache
  FT_Size Size = nullptr;     // made when a glyph has to be rendered
  bool SizeTried = false;
  // Characters that could not be rendered (FreeType gone since the glyph
  // cache was written); never kept.
  std::unordered_map<char32_t, Glyph> Blanks;
};

// A face as fontconfig matched it (now or on an earlier start) for a name
// and style.
struct Face {
  GlyphFace Key;
  std::string Family;
  FT_Face Handle = nullptr;  // opened when something has to be rendered
  bool HandleTried = false;
  std::map<int, SizedFace> Sizes;  // by the font's Height
};

constexpr int kDefaultEm = 11;

// The face's own hinting instructions, as Windows uses them: the
// auto-hinter would first study the whole face, a cost on every start.
constexpr FT_Int32 kLoadFlags = FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_AUTOHINT;
// Raised whenever a glyph or a size's metrics come out differently for
// another reason than the load flags, so that kept glyphs are not mixed
// with new ones.
constexpr int kRenderingVersion = 1;

std::string Renderer() {
  char flags[16];
  std::snprintf(flags, sizeof flags, "%x", static_cast<unsigned>(kLoadFlags));
  return "freetype " + std::to_string(kRenderingVersion) + " load-flags " + flags;
}

int Round(double value) {
  return static_cast<int>(RoundToLong(value));
}

}  // namespace

// Faces named in the cache that are opened ahead, at most.
constexpr std::size_t kFacesOpenedAhead = 8;

struct FreeTypeText::Impl {
  const FreeTypeLibrary* Ft = nullptr;
  FT_Library Library = nullptr;
  bool FreeTypeTried = false;
  FontMatchCache Cache;
  bool CacheLoaded = false;
  GlyphCache Glyphs;
  bool GlyphsLoaded = false;
  bool SavedAfterDraw = false;
  std::string FontconfigName;
  std::unique_ptr<FontconfigLibrary> Fontconfig;
  bool FontconfigTried = false;
  std::map<std::tuple<std::string, bool, bool>, std::unique_ptr<Face>> Faces;
  FixedMetricText Fallback;
  // The start (ReadCaches(), StartLibraries() when they miss) runs in the
  // background while the rest of the program starts; it is waited for
  // before the engine is first used, so that nothing here is ever shared.
  JoinableJob Start;

  explicit Impl(const Options& options)
      : Cache(options.CacheFile),
        Glyphs(GlyphCache::BesideMatches(options.CacheFile), Renderer()),
        FontconfigName(options.FontconfigLibrary) {}

  // The caches' answers; on a hit (faces and glyphs kept) all of a start.
  void ReadCaches() {
    CacheLoaded = Cache.Load(FontconfigLibrary::Settings());
    GlyphsLoaded = CacheLoaded && Glyphs.Load(Cache) && !Glyphs.Empty();
  }

  // What the caches did not answer is needed for the first text anyway.
  void StartLibraries() {
    // Starting fontconfig here keeps Ready() telling whether text can work.
    if (!CacheLoaded) StartFontconfig();
    if (!GlyphsLoaded) {
      StartFreeType();
      OpenCachedFacesAhead();
    }
    StartupMark("fonts_started");
  }

  // FreeType, loaded on first need; false when it cannot be.
  bool StartFreeType() {
    if (!FreeTypeTried) {
      FreeTypeTried = true;
      Ft = FreeTypeLibrary::Load();
      if (Ft == nullptr || Ft->FT_Init_FreeType(&Library) != 0) Library = nullptr;
    }
    return Library != nullptr;
  }

  // The faces this program asked for last time are likely to be asked for
  // again: they are opened, sized at the default height and studied by the
  // hinter (on a face's first glyph) now, rather than on the first paint.
  void OpenCachedFacesAhead() {
    if (Library == nullptr || !CacheLoaded) return;
    // Copied first: a face that does not open has fontconfig asked again,
    // which replaces the cache's matches.
    std::vector<FontRequest> requests;
    for (const auto& entry : Cache.Matches()) {
      if (requests.size() == kFacesOpenedAhead) break;
      requests.push_back(entry.first);
    }
    for (const FontRequest& request : requests) {
      Face* face = FaceFor(FontSpec{request.Family, -kDefaultEm, request.Bold, request.Italic});
      SizedFace* sized = face != nullptr ? SizeFor(*face, -kDefaultEm) : nullptr;
      if (sized != nullptr) GlyphFor(*face, *sized, U'o');
    }
  }

  void WaitStarted() { Start.Join(); }

  ~Impl() {
    WaitStarted();
    // A cache that cannot be written only means the next start renders
    // those glyphs again.
    if (Glyphs.Added()) Glyphs.Save(Cache);
    for (auto& entry : Faces) {
      if (entry.second != nullptr && entry.second->Handle != nullptr) {
        Ft->FT_Done_Face(entry.second->Handle);  // releases its sizes too
      }
    }
    if (Library != nullptr) Ft->FT_Done_FreeType(Library);
  }

  // A desktop program is ended by a signal as often as it is closed (at the
  // end of a session, say) and then never gets to the destructor: what was
  // added before its first draw (its first frame's text) is written at once.
  void AfterDraw() {
    if (SavedAfterDraw || !Glyphs.Added()) return;
    SavedAfterDraw = true;
    Glyphs.Save(Cache);
  }

  // fontconfig, loaded on first need; null when it cannot be.
  FontconfigLibrary* StartFontconfig() {
    if (FontconfigTried) return Fontconfig.get();
    FontconfigTried = true;
    Fontconfig = FontconfigLibrary::Load(FontconfigName);
    if (Fontconfig == nullptr || !CacheLoaded) return Fontconfig.get();
    // The file's answers are asked again, so that the file written next holds
    // the answers of one configuration only.
    std::map<FontRequest, FontMatch> loaded = Cache.Matches();
    Cache.Clear();
    for (const auto& entry : loaded) {
      const FontRequest& request = entry.first;
      if (auto match = Fontconfig->Match(request.Family, request.Bold, request.Italic)) {
        Cache.Set(request, *match);
      }
    }
    return Fontconfig.get();
  }

  std::optional<FontMatch> MatchFor(const FontSpec& font) {
    FontRequest request{AsciiLowered(font.Name), font.Bold, font.Italic};
    if (const FontMatch* cached = Cache.Find(request)) return *cached;
    return AskFontconfig(font, request);
  }

  // The face for a font, opened on first use; null when none can be opened.
  Face* FaceFor(const FontSpec& font) {
    if (FreeTypeTried && Library == nullptr && Glyphs.Empty()) return nullptr;
    auto key = std::make_tuple(AsciiLowered(font.Name), font.Bold, font.Italic);
    auto found = Faces.find(key);
    if (found != Faces.end()) return found->second.get();
    std::unique_ptr<Face> face = Open(font);
    Face* result = face.get();
    Faces.emplace(key, std::move(face));
    return result;
  }

  std::unique_ptr<Face> Open(const FontSpec& font) {
    const FontRequest request{AsciiLowered(font.Name), font.Bold, font.Italic};
    const bool kept = Cache.Find(request) != nullptr;
    std::optional<FontMatch> match = MatchFor(font);
    if (!match) return nullptr;
    std::unique_ptr<Face> face = MakeFace(font, *match);
    if (Usable(*face)) return face;
    // A kept match whose face does not open is not fontconfig's answer
    // (the file lies, or changed in a way its stamp missed): fontconfig is
    // asked again and its answer kept instead, or every start would fall
    // back to the fixed metrics.
    if (!kept) return nullptr;
    std::optional<FontMatch> fresh = AskFontconfig(font, request);
    if (!fresh || *fresh == *match) return nullptr;
    face = MakeFace(font, *fresh);
    return Usable(*face) ? std::move(face) : nullptr;
  }

  static std::unique_ptr<Face> MakeFace(const FontSpec& font, const FontMatch& match) {
    auto face = std::make_unique<Face>();
    face->Key.File = match.File;
    face->Key.Index = match.Index;
    face->Key.SynthBold = font.Bold && !FontconfigLibrary::IsBold(match.Weight);
    face->Key.SynthItalic = font.Italic && !FontconfigLibrary::IsSlanted(match.Slant);
    face->Family = match.Family;
    return face;
  }

  // A face with kept glyphs opened well when they were rendered; any other
  // has to open now to be used at all.
  bool Usable(Face& face) { return Glyphs.Has(face.Key) || OpenHandle(face); }

  // fontconfig's answer now, kept in the cache (in place of what it held).
  std::optional<FontMatch> AskFontconfig(const FontSpec& font, const FontRequest& request) {
    FontconfigLibrary* fontconfig = StartFontconfig();
    if (fontconfig == nullptr) return std::nullopt;
    std::optional<FontMatch> match = fontconfig->Match(font.Name, font.Bold, font.Italic);
    if (!match) return std::nullopt;
    Cache.Set(request, *match);
    // A cache that cannot be written only means the next start asks again.
    Cache.Save(FontconfigLibrary::Settings(), fontconfig->WatchedPaths());
    return match;
  }

  bool OpenHandle(Face& face) {
    if (face.Handle != nullptr) return true;
    if (face.HandleTried || !StartFreeType()) return false;
    face.HandleTried = true;
    FT_Face handle = nullptr;
    if (Ft->FT_New_Face(Library, face.Key.File.c_str(), face.Key.Index, &handle) != 0) return false;
    if (!FT_IS_SCALABLE(handle)) {
      Ft->FT_Done_Face(handle);
      return false;
    }
    Ft->FT_Select_Charmap(handle, FT_ENCODING_UNICODE);
    face.Handle = handle;
    return true;
  }

  // The face at the font's size: its kept metrics and glyphs, or new ones;
  // null when there is none.
  SizedFace* SizeFor(Face& face, int height) {
    auto found = face.Sizes.find(height);
    if (found != face.Sizes.end()) return &found->second;
    SizedFace sized;
    sized.Height = height;
    sized.Kept = Glyphs.Find(face.Key, height);
    if (sized.Kept == nullptr) {
      std::optional<FontMetrics> metrics = MakeSize(face, sized);
      if (!metrics) return nullptr;
      sized.Kept = &Glyphs.AddSize(face.Key, height, *metrics);
    }
    return &face.Sizes.emplace(height, std::move(sized)).first->second;
  }

  // Sizes the face for rendering at the font's height; its metrics, or
  // nothing when it cannot be sized.
  std::optional<FontMetrics> MakeSize(Face& face, SizedFace& sized) {
    sized.SizeTried = true;
    if (!OpenHandle(face)) return std::nullopt;
    FT_Face handle = face.Handle;
    double upem = handle->units_per_EM;
    TT_OS2* os2 = static_cast<TT_OS2*>(Ft->FT_Get_Sfnt_Table(handle, FT_SFNT_OS2));
    double winAscent = os2 != nullptr ? os2->usWinAscent : handle->ascender;
    double winDescent = os2 != nullptr ? os2->usWinDescent : -handle->descender;
    if (upem <= 0 || winAscent + winDescent <= 0) return std::nullopt;

    // Below zero the height is the em; above, the whole cell.
    const int height = BoundedFontHeight(sized.Height);
    double em = height < 0    ? -height
                : height == 0 ? kDefaultEm
                              : height * upem / (winAscent + winDescent);
    FT_Size size = nullptr;
    if (Ft->FT_New_Size(handle, &size) != 0) return std::nullopt;
    Ft->FT_Activate_Size(size);
    if (Ft->FT_Set_Char_Size(handle, 0, std::max<FT_F26Dot6>(1, RoundToLong(em * 64)), 72, 72) !=
        0) {
      Ft->FT_Done_Size(size);
      return std::nullopt;
    }
    sized.Size = size;
    double scale = em / upem;
    FontMetrics m;
    m.Ascent = Round(winAscent * scale);
    m.Descent = Round(winDescent * scale);
    m.AveCharWidth = os2 != nullptr && os2->xAvgCharWidth > 0 ? Round(os2->xAvgCharWidth * scale)
                                                              : Round(em / 2);
    m.UnderlineThickness = std::max(1, Round(handle->underline_thickness * scale));
    m.UnderlinePosition = std::max(0, Round(-handle->underline_position * scale));
    // The underline stays inside the cell.
    m.UnderlinePosition =
        std::min(m.UnderlinePosition, std::max(0, m.Descent - m.UnderlineThickness));
    m.StrikeOutPosition = os2 != nullptr && os2->yStrikeoutPosition > 0
                              ? Round(os2->yStrikeoutPosition * scale)
                              : m.Ascent / 3;
    return m;
  }

  const Glyph& GlyphFor(Face& face, SizedFace& sized, char32_t code) {
    auto kept = sized.Kept->Glyphs.find(code);
    if (kept != sized.Kept->Glyphs.end()) return kept->second;
    auto blank = sized.Blanks.find(code);
    if (blank != sized.Blanks.end()) return blank->second;
    if (std::optional<Glyph> glyph = Render(face, sized, code)) {
      return Glyphs.AddGlyph(*sized.Kept, code, std::move(*glyph));
    }
    // The text keeps its length, if not its looks.
    Glyph none;
    none.Advance = sized.Kept->Metrics.AveCharWidth;
    return sized.Blanks.emplace(code, std::move(none)).first->second;
  }

  // The glyph as FreeType renders it; nothing when FreeType or the face
  // cannot be had.
  std::optional<Glyph> Render(Face& face, SizedFace& sized, char32_t code) {
    if (sized.Size == nullptr && (sized.SizeTried || !MakeSize(face, sized))) return std::nullopt;
    Ft->FT_Activate_Size(sized.Size);
    FT_UInt index = Ft->FT_Get_Char_Index(face.Handle, code);
    Glyph glyph;
    FT_GlyphSlot slot = face.Handle->glyph;
    if (Ft->FT_Load_Glyph(face.Handle, index, kLoadFlags) == 0) {
      if (face.Key.SynthItalic) Ft->FT_GlyphSlot_Oblique(slot);
      if (face.Key.SynthBold) Ft->FT_GlyphSlot_Embolden(slot);
      glyph.Advance = static_cast<int>((slot->advance.x + 32) >> 6);
      if (Ft->FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0) Copy(slot, glyph);
    }
    return glyph;
  }

  static void Copy(FT_GlyphSlot slot, Glyph& glyph) {
    const FT_Bitmap& bitmap = slot->bitmap;
    glyph.Left = slot->bitmap_left;
    glyph.Top = slot->bitmap_top;
    glyph.Width = static_cast<int>(bitmap.width);
    glyph.Rows = static_cast<int>(bitmap.rows);
    glyph.Coverage.assign(static_cast<std::size_t>(glyph.Width) * glyph.Rows, 0);
    for (int row = 0; row < glyph.Rows; ++row) {
      const unsigned char* line = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
      for (int col = 0; col < glyph.Width; ++col) {
        std::uint8_t value = 0;
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
          value = static_cast<std::uint8_t>(line[col] * 255 / std::max(1, bitmap.num_grays - 1));
        } else if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
          value = (line[col / 8] & (0x80 >> (col % 8))) != 0 ? 255 : 0;
        }
        glyph.Coverage[static_cast<std::size_t>(row) * glyph.Width + col] = value;
      }
    }
  }

  void Draw(const FontSpec& font, std::string_view text, int x, int y, std::uint32_t color,
            const PixelTarget& target, const Rect& clip) {
    Face* face = FaceFor(font);
    SizedFace* sized = face != nullptr ? SizeFor(*face, font.Height) : nullptr;
    if (sized == nullptr) {
      Fallback.DrawRun(font, text, x, y, color, target, clip);
      return;
    }
    if (target.Pixels == nullptr) return;
    Rect area{std::max(clip.Left, 0), std::max(clip.Top, 0), std::min(clip.Right, target.Width),
              std::min(clip.Bottom, target.Height)};
    if (area.Left >= area.Right || area.Top >= area.Bottom) return;
    std::uint32_t red = (color >> 16) & 0xFF;
    std::uint32_t green = (color >> 8) & 0xFF;
    std::uint32_t blue = color & 0xFF;
    int baseline = y + sized->Kept->Metrics.Ascent;
    int pen = x;
    for (char32_t code : DecodeText(text)) {
      const Glyph& glyph = GlyphFor(*face, *sized, code);
      int left = pen + glyph.Left;
      int top = baseline - glyph.Top;
      for (int row = std::max(0, area.Top - top); row < glyph.Rows && top + row < area.Bottom;
           ++row) {
        std::uint32_t* line =
            target.Pixels + static_cast<std::ptrdiff_t>(top + row) * target.Stride;
        const std::uint8_t* coverage =
            glyph.Coverage.data() + static_cast<std::size_t>(row) * glyph.Width;
        for (int col = std::max(0, area.Left - left); col < glyph.Width && left + col < area.Right;
             ++col) {
          std::uint32_t a = coverage[col];
          if (a == 0) continue;
          std::uint32_t& pixel = line[left + col];
          auto mix = [a](std::uint32_t from, std::uint32_t to) {
            return (to * a + from * (255 - a) + 127) / 255;
          };
          pixel = mix((pixel >> 16) & 0xFF, red) << 16 | mix((pixel >> 8) & 0xFF, green) << 8 |
                  mix(pixel & 0xFF, blue);
        }
      }
      pen += glyph.Advance;
    }
  }
};

FreeTypeText::Options FreeTypeText::DefaultOptions() {
  Options options;
  options.CacheFile = FontMatchCache::DefaultFile();
  options.FontconfigLibrary = FontconfigLibrary::kSystemLibrary;
  return options;
}

FreeTypeText::FreeTypeText() : FreeTypeText(DefaultOptions()) {}

FreeTypeText::FreeTypeText(const Options& options) : impl_(std::make_unique<Impl>(options)) {
  Impl* impl = impl_.get();
  // The caches are read (each of their stamped paths stat-ed) while the
  // program connects to its display, which leaves this thread waiting on
  // the server's answers anyway.
  auto start = [impl] {
    impl->ReadCaches();
    StartupMark("font_caches_read");
    if (!impl->GlyphsLoaded) impl->StartLibraries();
  };
  try {
    impl->Start = JoinableJob([start] {
      // Nothing may escape a thread; a start cut short leaves fonts to the
      // fixed metrics, as a missing library does.
      try {
        start();
      } catch (const std::exception&) {
      }
    });
  } catch (const std::system_error&) {
    start();  // no thread to spare: start here
  }
}

FreeTypeText::~FreeTypeText() = default;

bool FreeTypeText::Ready() const {
  impl_->WaitStarted();
  return (impl_->Library != nullptr || impl_->GlyphsLoaded) &&
         (impl_->CacheLoaded || impl_->Fontconfig != nullptr);
}

bool FreeTypeText::UsedFontconfig() const {
  impl_->WaitStarted();
  return impl_->Fontconfig != nullptr;
}

bool FreeTypeText::UsedFreeType() const {
  impl_->WaitStarted();
  return impl_->FreeTypeTried;
}

std::string FreeTypeText::FamilyOf(const FontSpec& font) {
  impl_->WaitStarted();
  Face* face = impl_->FaceFor(font);
  return face != nullptr ? face->Family : std::string();
}

std::string FreeTypeText::FileOf(const FontSpec& font) {
  impl_->WaitStarted();
  Face* face = impl_->FaceFor(font);
  return face != nullptr ? face->Key.File : std::string();
}

FontMetrics FreeTypeText::GetMetrics(const FontSpec& font) {
  impl_->WaitStarted();
  Face* face = impl_->FaceFor(font);
  SizedFace* sized = face != nullptr ? impl_->SizeFor(*face, font.Height) : nullptr;
  if (sized == nullptr) return impl_->Fallback.GetMetrics(font);
  return sized->Kept->Metrics;
}

int FreeTypeText::TextWidth(const FontSpec& font, std::string_view text) {
  impl_->WaitStarted();
  Face* face = impl_->FaceFor(font);
  SizedFace* sized = face != nullptr ? impl_->SizeFor(*face, font.Height) : nullptr;
  if (sized == nullptr) return impl_->Fallback.TextWidth(font, text);
  int width = 0;
  for (char32_t code : DecodeText(text)) width += impl_->GlyphFor(*face, *sized, code).Advance;
  return width;
}

void FreeTypeText::DrawRun(const FontSpec& font, std::string_view text, int x, int y,
                           std::uint32_t color, const PixelTarget& target, const Rect& clip) {
  impl_->WaitStarted();
  impl_->Draw(font, text, x, y, color, target, clip);
  impl_->AfterDraw();
}

}  // namespace platform
