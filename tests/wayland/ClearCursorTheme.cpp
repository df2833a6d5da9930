#include "tests/wayland/ClearCursorTheme.h"

#include <cstdint>
#include <fstream>
#include <vector>

#include "platform/linux/input/CursorThemeNames.h"

namespace wayland_e2e {

namespace {

void PutWord(std::vector<char>& bytes, std::uint32_t word) {
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>(word >> shift));
}

// An Xcursor file: its header, a table of one entry, and one image chunk
// of 1 × 1 transparent pixel with its hot spot there, nominally 24 pixels.
std::vector<char> ClearCursorFile() {
  constexpr std::uint32_t kImageType = 0xFFFD0002;
  constexpr std::uint32_t kNominalSize = 24;
  constexpr std::uint32_t kFileHeaderSize = 16;
  constexpr std::uint32_t kTableEntrySize = 12;
  constexpr std::uint32_t kImageHeaderSize = 36;
  std::vector<char> bytes = {'X', 'c', 'u', 'r'};
  PutWord(bytes, kFileHeaderSize);
  PutWord(bytes, 0x00010000);  // file version
  PutWord(bytes, 1);           // table entries
  PutWord(bytes, kImageType);
  PutWord(bytes, kNominalSize);
  PutWord(bytes, kFileHeaderSize + kTableEntrySize);  // where the chunk starts
  PutWord(bytes, kImageHeaderSize);
  PutWord(bytes, kImageType);
  PutWord(bytes, kNominalSize);
  PutWord(bytes, 1);  // image version
  PutWord(bytes, 1);  // width
  PutWord(bytes, 1);  // height
  PutWord(bytes, 0);  // hot spot x
  PutWord(bytes, 0);  // hot spot y
  PutWord(bytes, 0);  // delay
  PutWord(bytes, 0);  // the pixel, ARGB: clear
  return bytes;
}

}  // namespace

bool WriteClearCursorTheme(const std::filesystem::path& iconsDirectory, std::string* error) {
  const std::filesystem::path cursors = iconsDirectory / kClearCursorTheme / "cursors";
  std::error_code failure;
  std::filesystem::create_directories(cursors, failure);
  if (failure) {
    *error = "cannot make " + cursors.string() + ": " + failure.message();
    return false;
  }
  const std::vector<char> file = ClearCursorFile();
  for (int shape = 0; shape <= static_cast<int>(platform::CursorShape::UpArrow); ++shape) {
    for (const char* name : platform::CursorThemeNames(static_cast<platform::CursorShape>(shape))) {
      std::ofstream out(cursors / name, std::ios::binary);
      out.write(file.data(), static_cast<std::streamsize>(file.size()));
      if (!out) {
        *error = "cannot write " + (cursors / name).string();
        return false;
      }
    }
  }
  return true;
}

}  // namespace wayland_e2e
