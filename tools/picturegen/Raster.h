// A small anti-aliasing rasteriser: shapes are inside tests with a bounding
// box, and filling a shape measures each pixel's coverage on a grid of
// sub-pixel samples.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace picturegen {

// A colour with straight (not premultiplied) alpha, every component 0..1.
struct Color {
  double r = 0, g = 0, b = 0, a = 0;
};

// 0xRRGGBB as an opaque colour, optionally with another alpha.
Color Hex(std::uint32_t rgb, double alpha = 1.0);
Color Mix(Color from, Color to, double t);
Color Darker(Color c, double factor);
Color Lighter(Color c, double towardsWhite);

struct Point {
  double x = 0, y = 0;
};

struct Box {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// A region of the plane. Coordinates are pixels, y grows downwards, and pixel
// (i, j) covers the square [i, i+1) x [j, j+1).
struct Shape {
  std::function<bool(Point)> inside;
  Box bounds;
};

Shape Rect(double x0, double y0, double x1, double y1);
Shape RoundRect(double x0, double y0, double x1, double y1, double radius);
Shape Circle(Point centre, double radius);
// A straight stroke of the given width from a to b, with round or flat ends.
Shape Line(Point a, Point b, double width, bool roundEnds = true);
// A stroked arc around centre. Angles are in degrees, 0 pointing up and
// growing clockwise; the arc runs clockwise from `from` to `to`.
Shape Arc(Point centre, double radius, double width, double from, double to, bool roundEnds = true);
// A polygon filled by the non-zero winding rule.
Shape Polygon(std::vector<Point> points);
// A polyline stroked with round joins and ends.
Shape Polyline(const std::vector<Point>& points, double width);

Shape Union(Shape a, Shape b);
Shape Union(std::vector<Shape> parts);
Shape Subtract(Shape a, Shape b);
Shape Intersect(Shape a, Shape b);
Shape Translate(Shape s, double dx, double dy);

// Where a fill takes its colour from at a point.
using Paint = std::function<Color(Point)>;
Paint Solid(Color c);
// A linear gradient from `from` at p0 to `to` at p1, clamped outside.
Paint LinearGradient(Point p0, Color from, Point p1, Color to);
// A radial gradient from `inner` at the centre to `outer` at the radius.
Paint RadialGradient(Point centre, double radius, Color inner, Color outer);

// A picture of premultiplied colours.
class Canvas {
 public:
  // `scale` maps design coordinates to pixels: shapes and paints are given
  // as at 100 % and sampled at the canvas's own resolution, so a larger
  // scale draws finer detail rather than larger pixels.
  Canvas(int width, int height, double scale = 1.0);

  int Width() const { return width_; }
  int Height() const { return height_; }

  // Composites the paint, limited to the shape, over the picture; the pixel
  // coverage scales the paint's alpha, and so does `opacity`.
  void Fill(const Shape& shape, const Paint& paint, double opacity = 1.0);

  // Straight colour of a pixel (rgb undefined where alpha is 0).
  Color At(int x, int y) const;
  double Alpha(int x, int y) const { return pixels_[Index(x, y)].a; }

 private:
  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
           static_cast<std::size_t>(x);
  }

  int width_, height_;
  double scale_;
  std::vector<Color> pixels_;  // premultiplied
};

// Fraction of the pixel's samples inside the shape, the pixel being
// 1 / scale design units wide.
double Coverage(const Shape& shape, int x, int y, double scale = 1.0);

}  // namespace picturegen
