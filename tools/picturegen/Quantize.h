// Reduces a picture to a palette of 256 colours.
#pragma once

#include "Picture.h"

namespace picturegen {

// Builds a 256-entry palette for the picture. The `reserved` colours take the
// first entries; a pixel of exactly a reserved colour uses that entry, and no
// other pixel does. Transparent pixels (alpha 0) use entry 0. The remaining
// entries are found by median cut refined with a few rounds of k-means.
IndexedPicture Quantize(const Picture& picture, const std::vector<Pixel>& reserved);

// The colours of an indexed picture again, with alpha 0 where it is transparent.
Picture Expand(const IndexedPicture& indexed);

}  // namespace picturegen
