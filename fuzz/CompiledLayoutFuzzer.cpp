// Compiled layouts (framework/LayoutBinary.h) as the program reads its
// own: decoded, checked and built with every registered class, a form with
// an area then painted whole. A decoded tree must write back to bytes that
// decode to it again. Refusals are ELayoutError; anything else that
// escapes, and any crash, is a fault.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "framework/LayoutBinary.h"
#include "framework/LayoutReader.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzPlatform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    LayoutObject tree = ReadBinaryLayout(bytes);
    FuzzCheck(ReadBinaryLayout(WriteBinaryLayout(tree)) == tree,
              "a decoded layout writes back to the same tree");
  } catch (const ELayoutError&) {
    return 0;
  }
  ReadLayoutAndPaint(CreateComponentFromCompiledLayout, bytes);
  return 0;
}
