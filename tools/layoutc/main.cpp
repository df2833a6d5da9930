// quellon-layoutc LAYOUT_FILE OUTPUT_FILE: writes the binary form of a
// stored layout, after reading it back to check it says the same.

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "framework/LayoutBinary.h"
#include "framework/LayoutParser.h"

// Parses, encodes and verifies wholly in memory before the output is opened, so a layout that
// fails any of these steps leaves an existing output file untouched. Returns 2 for wrong usage, 1
// for a reported failure.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: quellon-layoutc LAYOUT_FILE OUTPUT_FILE\n";
    return 2;
  }
  std::ifstream input(argv[1], std::ios::binary);
  if (!input) {
    std::cerr << "quellon-layoutc: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::string text{std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
  std::string compiled;
  try {
    LayoutObject tree = ParseLayout(text);
    compiled = WriteBinaryLayout(tree);
    if (!(ReadBinaryLayout(compiled) == tree)) {
      std::cerr << "quellon-layoutc: " << argv[1] << ": the binary form reads back differently\n";
      return 1;
    }
  } catch (const ELayoutError& error) {
    std::cerr << "quellon-layoutc: " << argv[1] << ": " << error.what() << "\n";
    return 1;
  }
  // Binary mode keeps Windows from expanding each 0x0A byte to 0x0D 0x0A, which would corrupt the
  // data.
  std::ofstream output(argv[2], std::ios::binary | std::ios::trunc);
  output.write(compiled.data(), static_cast<std::streamsize>(compiled.size()));
  // Closing flushes the buffered bytes, so the one test below catches a failed open, write or
  // flush.
  output.close();
  if (!output) {
    std::cerr << "quellon-layoutc: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
