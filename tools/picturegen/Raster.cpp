/*
 * Draws anti-aliased shapes by sampling. A shape is a point test plus a bounding box, and the
 * combining functions wrap the tests of their parts in a new test with a box to match.
 * Canvas::Fill visits just the pixels the box touches, measures how much of each lies inside and
 * composites the paint there, so a box that is too small would cut the shape off. The canvas
 * accumulates premultiplied colours, and Canvas::At converts them back to straight ones.
 */
#include "Raster.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace picturegen {

namespace {

// Samples per pixel along each axis.
constexpr int kGrid = 16;

double Clamp01(double v) {
  return std::clamp(v, 0.0, 1.0);
}

Box Grow(Box b, double d) {
  return {b.x0 - d, b.y0 - d, b.x1 + d, b.y1 + d};
}

Box Join(Box a, Box b) {
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// Boxes that do not overlap give a reversed box, in which Fill finds nothing to cover.
Box Meet(Box a, Box b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// Distance from p to the segment a-b.
double SegmentDistance(Point p, Point a, Point b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  // Position of the nearest point along the segment, 0 at a and 1 at b. A segment of no length
  // uses a itself, so a round-ended line of that kind becomes a dot.
  double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Clockwise angle from "up" in degrees, 0..360.
double Bearing(Point centre, Point p) {
  // Passing x before the negated y turns the usual angle into a bearing: a point to the right
  // gives 90, one to the left gives -90 and so 270.
  double deg = std::atan2(p.x - centre.x, centre.y - p.y) * 180.0 / std::numbers::pi;
  if (deg < 0) deg += 360.0;
  return deg;
}

// The inverse of Bearing: 90 degrees lies at centre.x + radius.
Point OnCircle(Point centre, double radius, double deg) {
  const double rad = deg * std::numbers::pi / 180.0;
  return {centre.x + radius * std::sin(rad), centre.y - radius * std::cos(rad)};
}

}  // namespace

Color Hex(std::uint32_t rgb, double alpha) {
  return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha};
}

Color Mix(Color from, Color to, double t) {
  return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
          from.a + (to.a - from.a) * t};
}

Color Darker(Color c, double factor) {
  return {c.r * factor, c.g * factor, c.b * factor, c.a};
}

Color Lighter(Color c, double towardsWhite) {
  // White takes the alpha of c, so mixing changes the colour but not the opacity.
  return Mix(c, Color{1, 1, 1, c.a}, towardsWhite);
}

Shape Rect(double x0, double y0, double x1, double y1) {
  // The far edges are excluded, so two rectangles sharing an edge never both claim a sample on it.
  return {[=](Point p) { return p.x >= x0 && p.x < x1 && p.y >= y0 && p.y < y1; },
          {x0, y0, x1, y1}};
}

Shape RoundRect(double x0, double y0, double x1, double y1, double radius) {
  return {[=](Point p) {
            if (p.x < x0 || p.x >= x1 || p.y < y0 || p.y >= y1) return false;
            // Finds the nearest point of the inner rectangle that joins the corner centres. In a
            // 10 x 10 square with radius 3, (1, 1) is 2.83 from (3, 3) and inside, while (0.5,
            // 0.5) is 3.54 away and outside. The radius must not exceed half the shorter side, or
            // the clamp limits would cross.
            const double cx = std::clamp(p.x, x0 + radius, x1 - radius);
            const double cy = std::clamp(p.y, y0 + radius, y1 - radius);
            return std::hypot(p.x - cx, p.y - cy) <= radius;
          },
          {x0, y0, x1, y1}};
}

Shape Circle(Point centre, double radius) {
  return {[=](Point p) { return std::hypot(p.x - centre.x, p.y - centre.y) <= radius; },
          {centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius}};
}

Shape Line(Point a, Point b, double width, bool roundEnds) {
  const double half = width / 2;
  // Half the width on every side is enough for round ends and for the corners of flat ends at any
  // slope.
  Box box = Grow(Join({a.x, a.y, a.x, a.y}, {b.x, b.y, b.x, b.y}), half);
  if (roundEnds) {
    return {[=](Point p) { return SegmentDistance(p, a, b) <= half; }, box};
  }
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len = std::hypot(dx, dy);
  return {[=](Point p) {
            // Splits the offset from a into a part along the line and a part across it. This needs
            // a and b to differ, as len is the divisor.
            const double along = ((p.x - a.x) * dx + (p.y - a.y) * dy) / len;
            const double across = ((p.x - a.x) * -dy + (p.y - a.y) * dx) / len;
            return along >= 0 && along <= len && std::abs(across) <= half;
          },
          box};
}

Shape Arc(Point centre, double radius, double width, double from, double to, bool roundEnds) {
  const double half = width / 2;
  // Brings any angle into 0 up to, but not including, 360. The second step is for negative input:
  // -30 becomes 330.
  auto normal = [](double d) { return std::fmod(std::fmod(d, 360.0) + 360.0, 360.0); };
  const double start = normal(from);
  double sweep = normal(to - from);
  // From 0 to 360 would otherwise collapse to a sweep of 0; it means the full ring.
  if (sweep == 0 && to != from) sweep = 360;
  const Point endA = OnCircle(centre, radius, from);
  const Point endB = OnCircle(centre, radius, to);
  Box box =
      Grow({centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius}, half);
  return {[=](Point p) {
            const double d = std::hypot(p.x - centre.x, p.y - centre.y);
            // Measuring from the start lets an arc pass through the top. From 330 to 30 the sweep
            // is 60: bearing 10 is 40 past the start and inside, bearing 300 is 330 past it and
            // outside.
            if (std::abs(d - radius) <= half && normal(Bearing(centre, p) - start) <= sweep) {
              return true;
            }
            if (!roundEnds) return false;
            return std::hypot(p.x - endA.x, p.y - endA.y) <= half ||
                   std::hypot(p.x - endB.x, p.y - endB.y) <= half;
          },
          box};
}

Shape Polygon(std::vector<Point> points) {
  // Needs at least one point. The box must be complete before the points are moved into the test.
  Box box{points[0].x, points[0].y, points[0].x, points[0].y};
  for (const Point& q : points) box = Join(box, {q.x, q.y, q.x, q.y});
  return {[pts = std::move(points)](Point p) {
            int winding = 0;
            for (std::size_t i = 0; i < pts.size(); ++i) {
              const Point a = pts[i];
              const Point b = pts[(i + 1) % pts.size()];
              const double side = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
              // An edge counts if it includes its upper end but not its lower one, so a corner
              // shared by two edges is not counted twice and level edges are ignored. The sign of
              // `side` restricts the count to crossings on one side of p.
              if (a.y <= p.y) {
                if (b.y > p.y && side > 0) ++winding;
              } else if (b.y <= p.y && side < 0) {
                --winding;
              }
            }
            return winding != 0;
          },
          box};
}

Shape Polyline(const std::vector<Point>& points, double width) {
  std::vector<Shape> parts;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    parts.push_back(Line(points[i], points[i + 1], width));
  }
  // Needs two points or more, because the union reads its first part. The joins are round because
  // Line has round ends by default.
  return Union(std::move(parts));
}

Shape Union(Shape a, Shape b) {
  const Box box = Join(a.bounds, b.bounds);
  return {[a = std::move(a), b = std::move(b)](Point p) { return a.inside(p) || b.inside(p); },
          box};
}

Shape Union(std::vector<Shape> parts) {
  Box box = parts.front().bounds;
  for (const Shape& s : parts) box = Join(box, s.bounds);
  return {[parts = std::move(parts)](Point p) {
            return std::any_of(parts.begin(), parts.end(),
                               [p](const Shape& s) { return s.inside(p); });
          },
          box};
}

Shape Subtract(Shape a, Shape b) {
  // The box of a still encloses what is left, even if b removes a whole side.
  const Box box = a.bounds;
  return {[a = std::move(a), b = std::move(b)](Point p) { return a.inside(p) && !b.inside(p); },
          box};
}

Shape Intersect(Shape a, Shape b) {
  const Box box = Meet(a.bounds, b.bounds);
  return {[a = std::move(a), b = std::move(b)](Point p) { return a.inside(p) && b.inside(p); },
          box};
}

Shape Translate(Shape s, double dx, double dy) {
  const Box box{s.bounds.x0 + dx, s.bounds.y0 + dy, s.bounds.x1 + dx, s.bounds.y1 + dy};
  // Moves the point back instead of the shape: with dx = 5, x = 7 is tested as 2.
  return {[s = std::move(s), dx, dy](Point p) { return s.inside({p.x - dx, p.y - dy}); }, box};
}

Paint Solid(Color c) {
  return [c](Point) { return c; };
}

Paint LinearGradient(Point p0, Color from, Point p1, Color to) {
  const double dx = p1.x - p0.x, dy = p1.y - p0.y;
  const double len2 = dx * dx + dy * dy;
  return [=](Point p) {
    // Projects p onto the line from p0 to p1, so colours are constant across that direction. The
    // two points must differ, since len2 is the divisor.
    const double t = Clamp01(((p.x - p0.x) * dx + (p.y - p0.y) * dy) / len2);
    return Mix(from, to, t);
  };
}

Paint RadialGradient(Point centre, double radius, Color inner, Color outer) {
  return [=](Point p) {
    return Mix(inner, outer, Clamp01(std::hypot(p.x - centre.x, p.y - centre.y) / radius));
  };
}

// Width and height are in pixels and are not multiplied by the scale. The canvas starts fully
// transparent.
Canvas::Canvas(int width, int height, double scale)
    : width_(width),
      height_(height),
      scale_(scale),
      pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {}

double Coverage(const Shape& shape, int x, int y, double scale) {
  int hits = 0;
  for (int j = 0; j < kGrid; ++j) {
    for (int i = 0; i < kGrid; ++i) {
      // Samples sit at the centres of the 16 x 16 cells and are divided by the scale to reach
      // design units. 64 hits out of 256 give a coverage of 0.25.
      if (shape.inside({(x + (i + 0.5) / kGrid) / scale, (y + (j + 0.5) / kGrid) / scale})) ++hits;
    }
  }
  return static_cast<double>(hits) / (kGrid * kGrid);
}

void Canvas::Fill(const Shape& shape, const Paint& paint, double opacity) {
  // Rounds outwards so that partly covered edge pixels are visited, then clips to the canvas.
  // Bounds of 2.3 to 5.1 at scale 1 visit pixels 2 to 5.
  const int x0 = std::max(0, static_cast<int>(std::floor(shape.bounds.x0 * scale_)));
  const int y0 = std::max(0, static_cast<int>(std::floor(shape.bounds.y0 * scale_)));
  const int x1 = std::min(width_, static_cast<int>(std::ceil(shape.bounds.x1 * scale_)));
  const int y1 = std::min(height_, static_cast<int>(std::ceil(shape.bounds.y1 * scale_)));
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const double cover = Coverage(shape, x, y, scale_);
      if (cover == 0) continue;
      // The paint is asked once, at the pixel's centre; only the shape is sampled more finely.
      const Color c = paint({(x + 0.5) / scale_, (y + 0.5) / scale_});
      const double a = c.a * cover * opacity;
      Color& d = pixels_[Index(x, y)];
      // c is straight and gets multiplied by a, whereas d is premultiplied already. Half-covered
      // opaque red on an empty pixel stores r = 0.5 and a = 0.5; a second such fill raises both to
      // 0.75.
      d.r = c.r * a + d.r * (1 - a);
      d.g = c.g * a + d.g * (1 - a);
      d.b = c.b * a + d.b * (1 - a);
      d.a = a + d.a * (1 - a);
    }
  }
}

Color Canvas::At(int x, int y) const {
  const Color& p = pixels_[Index(x, y)];
  // An untouched pixel has no colour to recover, and dividing by its alpha would not give a
  // number.
  if (p.a <= 0) return {0, 0, 0, 0};
  return {p.r / p.a, p.g / p.a, p.b / p.a, p.a};
}

}  // namespace picturegen
