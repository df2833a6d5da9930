/*
 * Resolves colours: a value with the clSystemColor bits set is looked up by its low byte in one
 * shared, replaceable source, or is black without one.
 */
#include "graphics/Color.h"

#include <utility>

namespace {

TSystemColorSource& SystemColors() {
  static TSystemColorSource source;
  return source;
}

}  // namespace

TColor ColorToRGB(TColor color) {
  if ((color & clSystemColor) != clSystemColor) return color & 0x00FFFFFF;
  const TSystemColorSource& source = SystemColors();
  return source ? source(static_cast<int>(color & 0xFF)) : clBlack;
}

void SetSystemColorSource(TSystemColorSource source) {
  SystemColors() = std::move(source);
}
