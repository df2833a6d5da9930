// Stored layouts as the program and the previewer read them: parsed,
// checked and built with every registered class; a form with an area is
// then painted whole. A layout may be refused (ELayoutError); anything else
// that escapes, and any crash, is a fault. Each input has a platform of its
// own, so that no window of one outlives it.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "framework/LayoutReader.h"
#include "fuzz/FuzzPlatform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ReadLayoutAndPaint(CreateComponentFromLayout,
                     std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
