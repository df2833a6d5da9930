// The drawings: the operation tiles, the program's own tile and the close
// button, and how their anti-aliased edges are settled into the stored formats.
#pragma once

#include <string>

#include "Picture.h"
#include "Raster.h"

namespace picturegen {

enum class Symbol { Lock, Logoff, Restart, Standby, Hibernate, PowerOff, Program };

// Where a tile lies in its picture.
enum class TileFit {
  Button,  // a 32-pixel button picture: tile with a soft shadow beneath
  Icon,    // an icon: tile filling the picture less a small margin
};

// A tile with its symbol on a transparent canvas of size x size pixels at
// 100 %; at another scale the same drawing on a canvas that much larger.
Canvas DrawTile(Symbol symbol, int size, TileFit fit, double scale = 1.0);

enum class CloseState { Normal = 0, Hot = 1, Pressed = 2 };

// The 16 x 16 round close button on a transparent canvas (at 100 %).
Canvas DrawClose(CloseState state, double scale = 1.0);

// A picture's size at a scale: size × scale, rounded half up, as the
// program sizes pictures.
int ScaledSize(int size, double scale);

// Composites the canvas over `background`, except where it is (almost)
// transparent: those pixels become exactly `key`. So no pixel is blended with
// the key colour.
Picture FlattenKeyed(const Canvas& canvas, Color background, Pixel key);

// Pixels whose alpha reaches `threshold` are composited over `background` and
// opaque; the others become transparent black (alpha 0).
Picture FlattenMasked(const Canvas& canvas, Color background, double threshold);

// The canvas with its own alpha, for PNG.
Picture ToRgba(const Canvas& canvas);

// The program's icon as SVG text, drawn from the same geometry and colours.
std::string ProgramSvg();

}  // namespace picturegen
