/*
 * Builds pictures by filling layered shapes onto a Canvas: a coloured tile with a symbol on it, or
 * a round close button. For a tile, the size and fit choose a fixed geometry, whose Frame then
 * places the symbol, so each symbol is described once in design units and only its stroke and
 * details vary. Layout stays in unscaled pixels, and the scale goes to the Canvas. The flattening
 * functions turn a finished Canvas into 8-bit pixels, and ProgramSvg writes the program's tile as
 * vector text from the same geometry.
 */
#include "Artwork.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <sstream>
#include <utility>

namespace picturegen {

namespace {

// Top and bottom colours of a tile's gradient.
struct TileColours {
  Color top, bottom;
};

TileColours ColoursOf(Symbol symbol) {
  switch (symbol) {
    case Symbol::Lock:
      return {Hex(0xF9B43C), Hex(0xDA7A0C)};
    case Symbol::Logoff:
      return {Hex(0x4CC784), Hex(0x198A4F)};
    case Symbol::Restart:
      return {Hex(0x52A2F6), Hex(0x1D5FC4)};
    case Symbol::Standby:
      return {Hex(0x9585F2), Hex(0x5136C0)};
    case Symbol::Hibernate:
      return {Hex(0x44CBE0), Hex(0x137FA6)};
    case Symbol::PowerOff:
      return {Hex(0xF4675F), Hex(0xC32328)};
    case Symbol::Program:
      return {Hex(0x505867), Hex(0x1E222A)};
  }
  // Reached only by a value outside the enumeration, which gets default colours.
  return {};
}

// Maps the symbol's design square [-1, 1] x [-1, 1] onto pixels.
struct Frame {
  Point centre;
  double half;    // pixels per design unit
  double stroke;  // stroke width in pixels
  bool detail;    // room for small details

  // v grows downwards, like pixel rows. In the 48-pixel icon (centre 24, 24, half 14), P(0, -0.92)
  // is (24, 11.12).
  Point P(double u, double v) const { return {centre.x + u * half, centre.y + v * half}; }
  double S(double d) const { return d * half; }
};

// Geometry of a tile in a picture of the given size.
struct TileGeometry {
  Box box;
  double radius;
  Frame frame;
  bool shadow;
};

// The boxes are fixed and don't grow with `size`: an icon of 17 to 32 gets the 32-pixel layout and
// anything larger the 48-pixel one. The Button fit ignores `size` altogether.
TileGeometry GeometryOf(int size, TileFit fit) {
  TileGeometry g{};
  if (fit == TileFit::Button) {
    // The box stops at row 30 to leave two rows for the shadow: DrawTile's wider one is grown by
    // 0.5 and lowered by 1.5, so it ends at exactly 32.
    g.box = {1, 0, 31, 30};
    g.radius = 6;
    g.shadow = true;
  } else if (size <= 16) {
    g.box = {0, 0, 16, 16};
    g.radius = 3.5;
  } else if (size <= 32) {
    g.box = {1, 1, 31, 31};
    g.radius = 6;
  } else {
    g.box = {2, 2, 46, 46};
    g.radius = 9;
  }
  const double width = g.box.x1 - g.box.x0;
  const Point centre{(g.box.x0 + g.box.x1) / 2, (g.box.y0 + g.box.y1) / 2};
  // Chosen by the tile's width and not the picture's size, so the button and the 32-pixel icon,
  // both 30 wide, share one frame.
  if (width <= 16) {
    g.frame = {centre, 5.6, 1.7, false};
  } else if (width <= 30) {
    g.frame = {centre, 9.6, 2.6, true};
  } else {
    g.frame = {centre, 14.0, 3.6, true};
  }
  return g;
}

// The radius shrinks with the box, which keeps the corners concentric and the band between two
// insets even. On the 48-pixel icon an inset of 1 gives a box from 3 to 45 with radius 8. A
// negative inset grows the tile.
Shape TileShape(const TileGeometry& g, double inset = 0) {
  return RoundRect(g.box.x0 + inset, g.box.y0 + inset, g.box.x1 - inset, g.box.y1 - inset,
                   g.radius - inset);
}

// --- the symbols -----------------------------------------------------------

Shape PowerShape(const Frame& f) {
  const double w = f.stroke;
  // Angles run clockwise from the top, so 38 to 322 leaves a gap of 76 degrees there for the bar.
  // ProgramSvg repeats these angles and the bar's ends, and must change along with them.
  Shape ring = Arc(f.P(0, 0.1), f.S(0.8), w, 38, 322);
  Shape bar = Line(f.P(0, -0.92), f.P(0, 0.0), w);
  return Union(std::move(ring), std::move(bar));
}

Shape LockShape(const Frame& f) {
  const double w = f.stroke;
  const double shackleR = f.detail ? 0.42 : 0.44;
  Shape body = RoundRect(f.P(-0.7, -0.06).x, f.P(-0.7, -0.06).y, f.P(0.7, 0.9).x, f.P(0.7, 0.9).y,
                         f.S(0.16));
  // The shackle is a half circle over the top with two straight legs. The legs run down to v = 0,
  // past the body's upper edge at -0.06, so that no gap shows between them.
  const Point top = f.P(0, -0.42);
  Shape shackle =
      Union({Arc(top, f.S(shackleR), w, 270, 90, false),
             Line({top.x - f.S(shackleR), top.y}, {top.x - f.S(shackleR), f.P(0, 0).y}, w, false),
             Line({top.x + f.S(shackleR), top.y}, {top.x + f.S(shackleR), f.P(0, 0).y}, w, false)});
  // In the small frame a round hole and tapered slot would blur, so a plain slot stands in: 0.18
  // units at 5.6 pixels each is about one pixel wide.
  Shape keyhole =
      f.detail ? Union(Circle(f.P(0, 0.3), f.S(0.15)),
                       Polygon({f.P(-0.07, 0.3), f.P(0.07, 0.3), f.P(0.1, 0.62), f.P(-0.1, 0.62)}))
               : Rect(f.P(-0.09, 0.22).x, f.P(0, 0.22).y, f.P(0.09, 0).x, f.P(0, 0.6).y);
  // The keyhole is cut out last, so the tile shows through it.
  return Subtract(Union(std::move(body), std::move(shackle)), std::move(keyhole));
}

Shape LogoffShape(const Frame& f) {
  const double w = f.stroke;
  // A door frame open on the right, and an arrow leaving through it.
  Shape door = Union({Polyline({f.P(0.12, -0.42), f.P(0.12, -0.82), f.P(-0.78, -0.82),
                                f.P(-0.78, 0.82), f.P(0.12, 0.82), f.P(0.12, 0.42)},
                               w)});
  // The shaft stops at 0.8, just short of the head's tip at 0.86, so its end stays hidden under
  // the head.
  Shape shaft = Line(f.P(-0.36, 0), f.P(0.8, 0), w);
  Shape head = Polyline({f.P(0.44, -0.4), f.P(0.86, 0), f.P(0.44, 0.4)}, w);
  return Union({std::move(door), std::move(shaft), std::move(head)});
}

Shape RestartShape(const Frame& f) {
  const double w = f.stroke;
  const Point c = f.P(0, 0.06);
  const double r = f.S(0.74);
  // The arc starts after a gap on the right and runs clockwise almost to the top, where the head
  // covers its end. The small frame starts later, at 75 degrees, because its head is larger for
  // its radius: about 0.72 of it against 0.54 in the largest frame.
  Shape arc = Arc(c, r, w, f.detail ? 62 : 75, 360 - 2, true);
  // Arrow head at the top, pointing clockwise (to the right).
  const double b = w * (f.detail ? 1.25 : 1.45);
  const double h = w * (f.detail ? 1.55 : 1.75);
  const Point at{c.x, c.y - r};
  Shape head =
      Polygon({{at.x - w * 0.35, at.y - b}, {at.x + h, at.y}, {at.x - w * 0.35, at.y + b}});
  return Union(std::move(arc), std::move(head));
}

Shape StandbyShape(const Frame& f) {
  // A crescent: one disc with a smaller one, set up and to the right, bitten out of it.
  Shape moon = Subtract(Circle(f.P(-0.08, 0.06), f.S(0.82)), Circle(f.P(0.4, -0.3), f.S(0.68)));
  if (!f.detail) return moon;
  // A small four-pointed star in the moon's hollow.
  const Point s = f.P(0.52, -0.52);
  // Long points and a narrow waist alternate around the star. In the small frame the waist offset
  // would be under 0.4 pixels, which is why the star is left out there.
  const double a = f.S(0.24), b = f.S(0.065);
  Shape star = Polygon({{s.x, s.y - a},
                        {s.x + b, s.y - b},
                        {s.x + a, s.y},
                        {s.x + b, s.y + b},
                        {s.x, s.y + a},
                        {s.x - b, s.y + b},
                        {s.x - a, s.y},
                        {s.x - b, s.y - b}});
  return Union(std::move(moon), std::move(star));
}

Shape HibernateShape(const Frame& f) {
  const double w = f.stroke * (f.detail ? 0.78 : 0.85);
  const Point c = f.P(0, 0);
  std::vector<Shape> parts;
  const double arm = f.S(0.92);
  const double fork = f.S(0.5);
  const double twig = f.S(0.3);
  for (int k = 0; k < 6; ++k) {
    // Arm 0 points straight up and the others follow clockwise in steps of 60 degrees, hence sine
    // for x and minus cosine for y.
    const double a = (k * 60.0) * std::numbers::pi / 180.0;
    const Point dir{std::sin(a), -std::cos(a)};
    parts.push_back(Line(c, {c.x + dir.x * arm, c.y + dir.y * arm}, w));
    if (!f.detail) continue;  // too small for the twigs
    const Point q{c.x + dir.x * fork, c.y + dir.y * fork};
    for (double turn : {-48.0, 48.0}) {
      // Each twig leaves the arm at `fork`, turned 48 degrees to one side of the arm's own
      // direction, so both point outwards.
      const double t = a + turn * std::numbers::pi / 180.0;
      parts.push_back(Line(q, {q.x + std::sin(t) * twig, q.y - std::cos(t) * twig}, w));
    }
  }
  return Union(std::move(parts));
}

Shape SymbolShape(Symbol symbol, const Frame& f) {
  switch (symbol) {
    case Symbol::Lock:
      return LockShape(f);
    case Symbol::Logoff:
      return LogoffShape(f);
    case Symbol::Restart:
      return RestartShape(f);
    case Symbol::Standby:
      return StandbyShape(f);
    case Symbol::Hibernate:
      return HibernateShape(f);
    case Symbol::PowerOff:
    case Symbol::Program:
      return PowerShape(f);
  }
  // Only for a value outside the enumeration; the cases above return for each named symbol.
  return PowerShape(f);
}

}  // namespace

// Rounds to the nearest pixel with halves going up: 15 at scale 1.5 is 22.5 and becomes 23.
int ScaledSize(int size, double scale) {
  return static_cast<int>(std::floor(size * scale + 0.5));
}

// The order of the fills matters, since later layers cover earlier ones: shadow, body, sheen, rim,
// top light, the symbol's shadow, then the symbol.
Canvas DrawTile(Symbol symbol, int size, TileFit fit, double scale) {
  Canvas canvas(ScaledSize(size, scale), ScaledSize(size, scale), scale);
  const TileGeometry g = GeometryOf(size, fit);
  const TileColours colours = ColoursOf(symbol);
  const Shape tile = TileShape(g);
  const Shape inner = TileShape(g, 1);

  if (g.shadow) {
    const Color shade = Hex(0x000000);
    // Two offset copies make the shadow soft: a wide faint one below a tighter, darker one. The
    // body then covers all but their lower edges.
    canvas.Fill(Translate(TileShape(g, -0.5), 0, 1.5), Solid(shade), 0.10);
    canvas.Fill(Translate(tile, 0, 1), Solid(shade), 0.16);
  }

  // Body: a vertical gradient, a soft sheen over the upper half, a darker rim
  // and a light line along the top inside the rim.
  canvas.Fill(tile, LinearGradient({0, g.box.y0}, colours.top, {0, g.box.y1}, colours.bottom));
  const double mid = (g.box.y0 + g.box.y1) / 2;
  // The sheen fades to nothing exactly at the middle, where its shape is cut off, so no edge shows
  // across the tile.
  canvas.Fill(Intersect(inner, Rect(g.box.x0, g.box.y0, g.box.x1, mid)),
              LinearGradient({0, g.box.y0}, Hex(0xFFFFFF, 0.22), {0, mid}, Hex(0xFFFFFF, 0.0)));
  canvas.Fill(Subtract(tile, inner), Solid(Darker(colours.bottom, 0.72)), 0.75);
  // Taking away the same shape moved down one pixel leaves only a thin line along the top and its
  // corners.
  canvas.Fill(Subtract(inner, Translate(inner, 0, 1)), Solid(Hex(0xFFFFFF)), 0.32);

  // The symbol, light, with a soft shadow beneath it.
  const Shape mark = SymbolShape(symbol, g.frame);
  // Only the smallest frame, with a half of 5.6, takes the shorter drop. Clipping to `inner` keeps
  // the shadow off the rim.
  const double drop = g.frame.half > 6 ? 1.0 : 0.7;
  canvas.Fill(Intersect(inner, Translate(mark, 0, drop)), Solid(Darker(colours.bottom, 0.45)),
              0.45);
  if (symbol == Symbol::Program) {
    const Color glowTop = Hex(0xFFC766), glowBottom = Hex(0xFF8A1F);
    // The gradient begins and ends 3 pixels inside the tile, from 5 to 43 on the 48-pixel icon.
    // ProgramSvg repeats these colours and offsets.
    canvas.Fill(mark, LinearGradient({0, g.box.y0 + 3}, glowTop, {0, g.box.y1 - 3}, glowBottom));
  } else {
    canvas.Fill(mark, LinearGradient({0, g.box.y0}, Hex(0xFFFFFF), {0, g.box.y1}, Hex(0xEAF0F7)));
  }
  return canvas;
}

// Laid out on a fixed 16-pixel square. The disc's radius of 7.5 leaves half a pixel free on each
// side for its smoothed edge.
Canvas DrawClose(CloseState state, double scale) {
  Canvas canvas(ScaledSize(16, scale), ScaledSize(16, scale), scale);
  const Point c{8, 8};
  const double r = 7.5;
  Color top = Hex(0xFFA244), bottom = Hex(0xDA580A);
  if (state == CloseState::Hot) {
    top = Hex(0xFFC983);
    bottom = Hex(0xFF8C36);
  } else if (state == CloseState::Pressed) {
    // The gradient is turned over here, darker above than below, so the button looks sunken.
    top = Hex(0xB84C0A);
    bottom = Hex(0xE5782A);
  }
  const Shape disc = Circle(c, r);
  const Shape inner = Circle(c, r - 1);
  canvas.Fill(disc, LinearGradient({0, c.y - r}, top, {0, c.y + r}, bottom));
  if (state == CloseState::Pressed) {
    // Pushed in: a shadow falling from the upper rim.
    canvas.Fill(Subtract(inner, Translate(Circle(c, r - 1), 0, 1.5)), Solid(Hex(0x000000)), 0.35);
  } else {
    // The gloss is a smaller circle set high in the disc, and it fades out at the disc's centre
    // line, before the circle's own lower edge at y = 10.
    canvas.Fill(Intersect(inner, Circle({c.x, c.y - 3.2}, 5.2)),
                LinearGradient({0, c.y - r}, Hex(0xFFFFFF, 0.45), {0, c.y}, Hex(0xFFFFFF, 0.0)));
  }
  canvas.Fill(Subtract(disc, inner), Solid(Darker(bottom, 0.6)), 0.85);

  // The pressed cross moves half a pixel down and to the right, from 5..11 to 5.5..11.5.
  const double shift = state == CloseState::Pressed ? 0.5 : 0.0;
  const double a = 5.0 + shift, b = 11.0 + shift;
  const Shape cross = Union(Line({a, a}, {b, b}, 1.8), Line({b, a}, {a, b}, 1.8));
  canvas.Fill(Intersect(inner, Translate(cross, 0, 0.8)), Solid(Darker(bottom, 0.45)), 0.6);
  canvas.Fill(cross, Solid(Hex(0xFFFFFF)));
  return canvas;
}

// Makes an opaque picture in which `key` marks the empty pixels. Soft edges and shadows are
// blended with `background`, so they look right only over a similar colour. A blended pixel that
// happens to equal `key` can't be told from an empty one.
Picture FlattenKeyed(const Canvas& canvas, Color background, Pixel key) {
  Picture out(canvas.Width(), canvas.Height());
  for (int y = 0; y < canvas.Height(); ++y) {
    for (int x = 0; x < canvas.Width(); ++x) {
      const Color c = canvas.At(x, y);
      // Below this the alpha would round to 0 in eight bits, so the pixel counts as empty.
      if (c.a < 0.5 / 255) {
        out.At(x, y) = key;
        continue;
      }
      const Color m = Mix(background, c, c.a);
      out.At(x, y) = {static_cast<std::uint8_t>(std::lround(m.r * 255)),
                      static_cast<std::uint8_t>(std::lround(m.g * 255)),
                      static_cast<std::uint8_t>(std::lround(m.b * 255)), 255};
    }
  }
  return out;
}

// Leaves each pixel either fully clear or fully opaque, for formats with a one-bit mask. With a
// threshold of 0.5, a pixel of alpha 0.4 becomes all zeros, while one of 0.6 is blended with
// `background` and stored with alpha 255.
Picture FlattenMasked(const Canvas& canvas, Color background, double threshold) {
  Picture out(canvas.Width(), canvas.Height());
  for (int y = 0; y < canvas.Height(); ++y) {
    for (int x = 0; x < canvas.Width(); ++x) {
      const Color c = canvas.At(x, y);
      if (c.a < threshold) {
        out.At(x, y) = {0, 0, 0, 0};
        continue;
      }
      const Color m = Mix(background, c, c.a);
      out.At(x, y) = {static_cast<std::uint8_t>(std::lround(m.r * 255)),
                      static_cast<std::uint8_t>(std::lround(m.g * 255)),
                      static_cast<std::uint8_t>(std::lround(m.b * 255)), 255};
    }
  }
  return out;
}

// Keeps partial alpha and needs no background. Channels must lie within 0 to 1, because the cast
// to eight bits would wrap anything beyond.
Picture ToRgba(const Canvas& canvas) {
  Picture out(canvas.Width(), canvas.Height());
  for (int y = 0; y < canvas.Height(); ++y) {
    for (int x = 0; x < canvas.Width(); ++x) {
      const Color c = canvas.At(x, y);
      out.At(x, y) = {static_cast<std::uint8_t>(std::lround(c.r * 255)),
                      static_cast<std::uint8_t>(std::lround(c.g * 255)),
                      static_cast<std::uint8_t>(std::lround(c.b * 255)),
                      static_cast<std::uint8_t>(std::lround(c.a * 255))};
    }
  }
  return out;
}

// Box, frame and tile colours come from the functions DrawTile uses, so changes there carry over.
// The sheen, the symbol's gradient, the opacities and the ring and bar positions are written out
// again here, and must be kept in step with DrawTile and PowerShape by hand.
std::string ProgramSvg() {
  // The 48-pixel icon's geometry on a 48-unit canvas.
  const TileGeometry g = GeometryOf(48, TileFit::Icon);
  const TileColours colours = ColoursOf(Symbol::Program);
  const Frame& f = g.frame;
  auto hex = [](Color c) {
    // Exactly room for "#RRGGBB" and the terminator. Alpha is dropped, so opacity is written as a
    // separate attribute.
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", static_cast<int>(std::lround(c.r * 255)),
                  static_cast<int>(std::lround(c.g * 255)),
                  static_cast<int>(std::lround(c.b * 255)));
    return std::string(text);
  };
  const Point ringCentre = f.P(0, 0.1);
  const double ringR = f.S(0.8);
  auto onRing = [&](double deg) {
    const double rad = deg * std::numbers::pi / 180.0;
    return Point{ringCentre.x + ringR * std::sin(rad), ringCentre.y - ringR * std::cos(rad)};
  };
  // The ring's centre is (24, 25.4) and its radius 11.2, which puts the ends near (30.9, 16.57)
  // and (17.1, 16.57).
  const Point from = onRing(38), to = onRing(322);
  const Point barTop = f.P(0, -0.92), barBottom = f.P(0, 0.0);
  const double w = g.box.x1 - g.box.x0, h = g.box.y1 - g.box.y0;

  std::ostringstream svg;
  // Four significant digits, not decimals: 30.8954 is written as 30.9.
  svg.precision(4);
  // SVG centres a stroke on the outline, so the tile's rectangle is drawn half a unit in: at 2.5
  // with width 43, its stroke fills 2 to 3, the same rim DrawTile paints. In the ring's path the
  // flags "1 1" pick the long way round, clockwise, because the arc spans 284 degrees; otherwise
  // it would close the gap at the top instead.
  svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"48\" height=\"48\" "
         "viewBox=\"0 0 48 48\">\n"
      << "  <title>Quellon</title>\n"
      << "  <defs>\n"
      << "    <linearGradient id=\"tile\" x1=\"0\" y1=\"" << g.box.y0 << "\" x2=\"0\" y2=\""
      << g.box.y1 << "\" gradientUnits=\"userSpaceOnUse\">\n"
      << "      <stop offset=\"0\" stop-color=\"" << hex(colours.top) << "\"/>\n"
      << "      <stop offset=\"1\" stop-color=\"" << hex(colours.bottom) << "\"/>\n"
      << "    </linearGradient>\n"
      << "    <linearGradient id=\"sheen\" x1=\"0\" y1=\"" << g.box.y0 << "\" x2=\"0\" y2=\""
      << (g.box.y0 + g.box.y1) / 2 << "\" gradientUnits=\"userSpaceOnUse\">\n"
      << "      <stop offset=\"0\" stop-color=\"#FFFFFF\" stop-opacity=\"0.22\"/>\n"
      << "      <stop offset=\"1\" stop-color=\"#FFFFFF\" stop-opacity=\"0\"/>\n"
      << "    </linearGradient>\n"
      << "    <linearGradient id=\"mark\" x1=\"0\" y1=\"" << g.box.y0 + 3 << "\" x2=\"0\" y2=\""
      << g.box.y1 - 3 << "\" gradientUnits=\"userSpaceOnUse\">\n"
      << "      <stop offset=\"0\" stop-color=\"#FFC766\"/>\n"
      << "      <stop offset=\"1\" stop-color=\"#FF8A1F\"/>\n"
      << "    </linearGradient>\n"
      << "  </defs>\n"
      << "  <rect x=\"" << g.box.x0 + 0.5 << "\" y=\"" << g.box.y0 + 0.5 << "\" width=\"" << w - 1
      << "\" height=\"" << h - 1 << "\" rx=\"" << g.radius - 0.5
      << "\" fill=\"url(#tile)\" stroke=\"" << hex(Darker(colours.bottom, 0.72))
      << "\" stroke-opacity=\"0.75\"/>\n"
      << "  <rect x=\"" << g.box.x0 + 1 << "\" y=\"" << g.box.y0 + 1 << "\" width=\"" << w - 2
      << "\" height=\"" << h / 2 - 1 << "\" rx=\"" << g.radius - 1 << "\" fill=\"url(#sheen)\"/>\n"
      << "  <g fill=\"none\" stroke-width=\"" << f.stroke << "\" stroke-linecap=\"round\">\n"
      << "    <g stroke=\"" << hex(Darker(colours.bottom, 0.45))
      << "\" stroke-opacity=\"0.45\" transform=\"translate(0 1)\">\n"
      << "      <path d=\"M" << from.x << ' ' << from.y << " A" << ringR << ' ' << ringR
      << " 0 1 1 " << to.x << ' ' << to.y << "\"/>\n"
      << "      <path d=\"M" << barTop.x << ' ' << barTop.y << " L" << barBottom.x << ' '
      << barBottom.y << "\"/>\n"
      << "    </g>\n"
      << "    <g stroke=\"url(#mark)\">\n"
      << "      <path d=\"M" << from.x << ' ' << from.y << " A" << ringR << ' ' << ringR
      << " 0 1 1 " << to.x << ' ' << to.y << "\"/>\n"
      << "      <path d=\"M" << barTop.x << ' ' << barTop.y << " L" << barBottom.x << ' '
      << barBottom.y << "\"/>\n"
      << "    </g>\n"
      << "  </g>\n"
      << "</svg>\n";
  return svg.str();
}

}  // namespace picturegen
