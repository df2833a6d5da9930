// quellon-picturegen: draws the program's pictures and icons and writes them,
// with a contact sheet, into the given resources folder.
//
//   quellon-picturegen <resources folder> [window mock-up.png]
//
// The optional second file receives the main window's mock-up at real size.

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Artwork.h"
#include "FileWriters.h"
#include "Quantize.h"
#include "Variants.h"

namespace fs = std::filesystem;
using namespace picturegen;

namespace {

constexpr Pixel kMagenta{255, 0, 255, 255};
// The button panel's face colour; the tile edges settle towards it.
const Color kButtonFace = Hex(0xF0F0F0);
// The caption bar around the close button is a dark grey gradient.
const Color kCaptionGrey = Hex(0x222222);
// Icons are shown on many backgrounds; their edges settle towards a mid grey.
const Color kIconEdge = Hex(0x8C8C8C);

struct Operation {
  Symbol symbol;
  const char* button;  // file name in buttons/
  int iconId;          // number of its icon
  bool palettized;     // 8 bits per pixel
};

constexpr Operation kOperations[] = {
    {Symbol::Lock, "lock", 1005, false},          {Symbol::Logoff, "logoff", 1002, false},
    {Symbol::Restart, "restart", 1003, false},    {Symbol::Standby, "standby", 1004, false},
    {Symbol::Hibernate, "hibernate", 1006, true}, {Symbol::PowerOff, "poweroff", 1001, false},
};

IndexedPicture IconImage(Symbol symbol, int size) {
  return Quantize(FlattenMasked(DrawTile(symbol, size, TileFit::Icon), kIconEdge, 0.5),
                  {{0, 0, 0, 255}});
}

// --- the contact sheet ------------------------------------------------------

struct Sheet {
  Picture picture;

  Sheet(int w, int h, Pixel fill) : picture(w, h) {
    std::fill(picture.pixels.begin(), picture.pixels.end(), fill);
  }

  void FillRect(int x0, int y0, int x1, int y1, Pixel p) {
    for (int y = std::max(0, y0); y < std::min(picture.height, y1); ++y) {
      for (int x = std::max(0, x0); x < std::min(picture.width, x1); ++x) picture.At(x, y) = p;
    }
  }

  // Vertical gradient from `top` to `bottom` over rows y0..y1-1.
  void Gradient(int x0, int y0, int x1, int y1, Pixel top, Pixel bottom) {
    for (int y = y0; y < y1; ++y) {
      const double t = y1 - y0 > 1 ? double(y - y0) / (y1 - y0 - 1) : 0;
      auto lerp = [t](int a, int b) { return static_cast<std::uint8_t>(a + (b - a) * t + 0.5); };
      FillRect(x0, y, x1, y + 1,
               {lerp(top.r, bottom.r), lerp(top.g, bottom.g), lerp(top.b, bottom.b), 255});
    }
  }

  // Draws the picture enlarged by `scale`; magenta (when keyed) and alpha 0
  // show the sheet, other alpha values blend.
  void Put(const Picture& p, int x0, int y0, int scale, bool keyed) {
    for (int y = 0; y < p.height * scale; ++y) {
      for (int x = 0; x < p.width * scale; ++x) {
        const int sx = x0 + x, sy = y0 + y;
        if (sx < 0 || sy < 0 || sx >= picture.width || sy >= picture.height) continue;
        const Pixel& s = p.At(x / scale, y / scale);
        if (keyed && s == kMagenta) continue;
        Pixel& d = picture.At(sx, sy);
        auto blend = [&](std::uint8_t from, std::uint8_t to) {
          return static_cast<std::uint8_t>((to * s.a + from * (255 - s.a) + 127) / 255);
        };
        d = {blend(d.r, s.r), blend(d.g, s.g), blend(d.b, s.b), 255};
      }
    }
  }
};

// The main window as it will look: caption bar with the close button, and the
// button panel with the six pictures at their places.
Picture WindowMock(const std::vector<Picture>& buttons, const Picture& close) {
  Sheet w(228, 69, {240, 240, 240, 255});
  w.Gradient(0, 0, 228, 12, {0x44, 0x44, 0x44, 255}, {0x22, 0x22, 0x22, 255});
  w.Gradient(0, 12, 228, 23, {0x22, 0x22, 0x22, 255}, {0x00, 0x00, 0x00, 255});
  w.FillRect(1, 1, 227, 2, {0x99, 0x99, 0x99, 255});
  w.FillRect(0, 0, 228, 1, {0, 0, 0, 255});
  w.FillRect(0, 22, 228, 23, {0, 0, 0, 255});
  w.FillRect(0, 0, 1, 23, {0, 0, 0, 255});
  w.FillRect(227, 0, 228, 23, {0, 0, 0, 255});
  w.Put(close, 207, 5, 1, false);
  // Panel frame, then the buttons from left to right; Hibernate (index 4)
  // lies over Power Off, so it is drawn last.
  w.FillRect(0, 23, 228, 69, {0x64, 0x64, 0x64, 255});
  w.FillRect(1, 24, 227, 68, {240, 240, 240, 255});
  const int lefts[] = {4, 40, 76, 112, 148, 183};
  for (int i : {0, 1, 2, 3, 5, 4})
    w.Put(buttons[static_cast<std::size_t>(i)], 1 + lefts[i] + 2, 24 + 4 + 2, 1, true);
  return w.picture;
}

Picture ContactSheet(const std::vector<Picture>& buttons, const std::vector<Picture>& closes,
                     const std::vector<std::vector<Picture>>& icons,
                     const std::vector<Picture>& desktop) {
  constexpr int kScale = 6, kGap = 24;
  constexpr int kIconScale = 3;
  int iconsWidth = kGap;
  for (const auto& sizes : icons) {
    for (const Picture& icon : sizes) iconsWidth += icon.width * kIconScale + 6;
    iconsWidth += 10;
  }
  const int width = std::max(kGap + 6 * (32 * kScale + kGap), iconsWidth + kGap);
  Sheet sheet(width, 1400, {0xD8, 0xD8, 0xD8, 255});
  const Pixel face{240, 240, 240, 255};

  // Row 1: the six buttons, enlarged, on the panel's face colour.
  int y = kGap;
  sheet.FillRect(0, y - 12, width, y + 32 * kScale + 12, face);
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    sheet.Put(buttons[i], kGap + static_cast<int>(i) * (32 * kScale + kGap), y, kScale, true);
  }
  y += 32 * kScale + kGap;

  // Row 2: the close button's pictures on the caption bar, enlarged and at 1x.
  const int barHeight = 16 * kScale + 2 * 12;
  sheet.Gradient(0, y, width, y + barHeight / 2, {0x44, 0x44, 0x44, 255}, {0x22, 0x22, 0x22, 255});
  sheet.Gradient(0, y + barHeight / 2, width, y + barHeight, {0x22, 0x22, 0x22, 255},
                 {0x00, 0x00, 0x00, 255});
  for (std::size_t i = 0; i < closes.size(); ++i) {
    sheet.Put(closes[i], kGap + static_cast<int>(i) * (16 * kScale + kGap), y + 12, kScale, false);
    sheet.Put(closes[i], kGap + 3 * (16 * kScale + kGap) + static_cast<int>(i) * 28, y + 12 + 40, 1,
              false);
  }
  y += barHeight + kGap;

  // Row 3: the icons, each size at 3x, on white and on a dark background.
  const int rowHeight = 48 * kIconScale + 2 * 12;
  for (int band = 0; band < 2; ++band) {
    const Pixel bg = band == 0 ? Pixel{255, 255, 255, 255} : Pixel{0x2B, 0x3A, 0x55, 255};
    sheet.FillRect(0, y, width, y + rowHeight, bg);
    int x = kGap;
    for (const auto& sizes : icons) {
      for (const Picture& icon : sizes) {
        sheet.Put(icon, x, y + 12 + (48 - icon.height) * kIconScale, kIconScale, false);
        x += icon.width * kIconScale + 6;
      }
      x += 10;
    }
    y += rowHeight;
  }
  y += kGap;

  // Row 4: the desktop icons (PNG) at 1x and 4x on light and dark, and the
  // main window mock-up at 1x and 3x.
  int x = kGap;
  for (const Pixel bg : {Pixel{255, 255, 255, 255}, Pixel{0x30, 0x30, 0x30, 255}}) {
    sheet.FillRect(x - 8, y - 8, x + 4 * (16 + 32 + 48) + 40, y + 48 * 4 + 8 + 56, bg);
    int px = x;
    for (const Picture& p : desktop) {
      sheet.Put(p, px, y + (48 - p.height) * 4, 4, false);
      sheet.Put(p, px, y + 48 * 4 + 8, 1, false);
      px += p.width * 4 + 8;
    }
    x += 4 * (16 + 32 + 48) + 64;
  }
  const Picture mock = WindowMock(buttons, closes[0]);
  sheet.Put(mock, x, y, 1, false);
  y += 48 * 4 + 8 + 56 + kGap;
  sheet.Put(mock, kGap, y, 3, false);
  y += 69 * 3 + kGap;

  sheet.picture.height = y;
  sheet.picture.pixels.resize(static_cast<std::size_t>(width * y));
  return sheet.picture;
}

// The scales besides 100 % that every picture the window shows is drawn at.
constexpr double kScales[] = {1.25, 1.5, 2.0, 3.0};

// Every button and close picture drawn again at each scale, keyed by the
// 100 % picture as the program loads it.
std::vector<Variant> ScaledVariants(const std::vector<Picture>& buttons,
                                    const std::vector<Picture>& closes) {
  std::vector<Variant> variants;
  for (std::size_t i = 0; i < std::size(kOperations); ++i) {
    const std::uint64_t key = PictureKey(KeyedToTransparent(buttons[i], kMagenta));
    for (double scale : kScales) {
      const Picture picture = FlattenKeyed(
          DrawTile(kOperations[i].symbol, 32, TileFit::Button, scale), kButtonFace, kMagenta);
      variants.push_back({key, KeyedToTransparent(picture, kMagenta)});
    }
  }
  for (std::size_t state = 0; state < closes.size(); ++state) {
    const std::uint64_t key = PictureKey(closes[state]);
    for (double scale : kScales) {
      variants.push_back({key, FlattenMasked(DrawClose(static_cast<CloseState>(state), scale),
                                             kCaptionGrey, 0.2)});
    }
  }
  return variants;
}

void Generate(const fs::path& out, const fs::path& mockPath) {
  std::vector<Picture> buttons;
  for (const Operation& op : kOperations) {
    Picture picture = FlattenKeyed(DrawTile(op.symbol, 32, TileFit::Button), kButtonFace, kMagenta);
    const fs::path path = out / "buttons" / (std::string(op.button) + ".bmp");
    if (op.palettized) {
      const IndexedPicture indexed = Quantize(picture, {kMagenta});
      WriteBmp8(path, indexed);
      picture = Expand(indexed);
    } else {
      WriteBmp32(path, picture);
    }
    buttons.push_back(picture);
  }

  std::vector<Picture> closes;
  for (int state = 0; state < 3; ++state) {
    const Picture picture =
        FlattenMasked(DrawClose(static_cast<CloseState>(state)), kCaptionGrey, 0.2);
    const std::string name = "close" + std::to_string(state);
    WriteBmp32(out / "close" / (name + ".bmp"), picture);
    WriteMaskBmp(out / "close" / (name + "_mask.bmp"), picture);
    closes.push_back(picture);
  }

  WriteVariants(out / "scaled" / "pictures.qpv", ScaledVariants(buttons, closes));

  std::vector<std::vector<Picture>> iconSheets;
  std::vector<IndexedPicture> main;
  std::vector<Picture> mainShown;
  for (int size : {48, 32, 16}) {
    main.push_back(IconImage(Symbol::Program, size));
    mainShown.push_back(Expand(main.back()));
  }
  WriteIco(out / "icons" / "MAINICON.ico", main);
  iconSheets.push_back(mainShown);
  for (int id = 1001; id <= 1006; ++id) {
    const auto op = std::find_if(std::begin(kOperations), std::end(kOperations),
                                 [id](const Operation& o) { return o.iconId == id; });
    std::vector<IndexedPicture> images{IconImage(op->symbol, 32), IconImage(op->symbol, 16)};
    WriteIco(out / "icons" / (std::to_string(id) + ".ico"), images);
    iconSheets.push_back({Expand(images[0]), Expand(images[1])});
  }

  std::vector<Picture> desktop;
  for (int size : {16, 32, 48}) {
    const std::string dir = std::to_string(size) + "x" + std::to_string(size);
    desktop.push_back(ToRgba(DrawTile(Symbol::Program, size, TileFit::Icon)));
    WritePng(out / "hicolor" / dir / "apps" / "quellon.png", desktop.back());
  }
  {
    fs::create_directories(out / "hicolor" / "scalable" / "apps");
    std::ofstream svg(out / "hicolor" / "scalable" / "apps" / "quellon.svg", std::ios::trunc);
    svg << ProgramSvg();
  }

  WritePng(out / "preview.png", ContactSheet(buttons, closes, iconSheets, desktop));
  if (!mockPath.empty()) WritePng(mockPath, WindowMock(buttons, closes[0]));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s <resources folder> [window mock-up.png]\n", argv[0]);
    return 2;
  }
  try {
    Generate(argv[1], argc == 3 ? fs::path(argv[2]) : fs::path());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quellon-picturegen: %s\n", e.what());
    return 1;
  }
  return 0;
}
