// The desktop's XSETTINGS property as the X11 backend reads it: the
// integers it looks up, the double-click time and distance it takes, and the
// desktop's scale (with the same bytes read as resource text too), which all
// stay within their bounds whatever the data says.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "platform/DesktopScale.h"
#include "platform/linux/x11/X11Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> bytes(data, size);
  // The values found are not used; these calls only have to come back without a fault, for an
  // empty name too.
  for (std::string_view name : {"Net/DoubleClickTime", "Net/ThemeName", ""}) {
    platform::FindXSettingsInteger(bytes, name);
  }
  platform::DoubleClickSettings settings = platform::DoubleClickFromXSettings(bytes, {});
  FuzzCheck(settings.TimeMs >= 1 && settings.TimeMs <= 5000, "a double-click time out of bounds");
  FuzzCheck(settings.Distance >= 0 && settings.Distance <= 100,
            "a double-click distance out of bounds");
  // The text is a view of the same bytes with its length, so it need not end in a zero.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Each source is tried with the other left empty, so that neither can hide a bad result from the
  // other.
  for (int dpi :
       {platform::DesktopPixelsPerInch(bytes, {}), platform::DesktopPixelsPerInch({}, text)}) {
    FuzzCheck(
        dpi >= platform::Scale::kMinPixelsPerInch && dpi <= platform::Scale::kMaxPixelsPerInch,
        "a desktop scale out of bounds");
  }
  return 0;
}

#if defined(QUELLON_LIBFUZZER)
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "fuzz/EdgeValues.h"

// libFuzzer itself defines this; it applies its usual mutations in place and returns the new size.
extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace {

// A property of a few settings in either byte order, with counts, lengths
// and values at the edges of their fields now and then.
std::vector<std::uint8_t> EdgeSettings(unsigned seed) {
  std::minstd_rand random(seed);
  const bool big = random() % 2 == 0;
  std::vector<std::uint8_t> out;
  // Appends the low `bytes` bytes of a value in the chosen order: 7 in four bytes is 00 00 00 07
  // when big, 07 00 00 00 when not. An edge value written in two bytes loses its upper half.
  auto card = [&](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      int shift = big ? 8 * (bytes - 1 - i) : 8 * i;
      out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
  };
  auto edge = [&] {
    return static_cast<std::uint32_t>(kEdgeIntegers[random() % kEdgeIntegers.size()]);
  };
  // Pads by the total length, which equals padding the string alone, because each string starts at
  // a multiple of four. "Net/DoubleClickTime" has 19 bytes and gets one zero.
  auto pad = [&] {
    while (out.size() % 4 != 0) out.push_back(0);
  };
  const std::string_view kNames[] = {"Net/DoubleClickTime", "Net/DoubleClickDistance",
                                     "Gtk/FontName", ""};
  out.push_back(big ? 1 : 0);
  out.insert(out.end(), 3, 0);
  card(7, 4);
  const int count = static_cast<int>(random() % 5);
  // One time in eight the count announced differs from the settings that follow, of which there
  // are zero to four.
  card(random() % 8 == 0 ? edge() : static_cast<std::uint32_t>(count), 4);
  for (int i = 0; i < count; ++i) {
    const std::uint8_t type =
        random() % 8 == 0 ? static_cast<std::uint8_t>(random()) : random() % 3;
    const std::string_view name = kNames[random() % std::size(kNames)];
    out.push_back(type);
    out.push_back(0);
    // The name is written whole whatever length is announced, so an edge length puts a reader out
    // of step with the rest.
    card(random() % 8 == 0 ? edge() : static_cast<std::uint32_t>(name.size()), 2);
    out.insert(out.end(), name.begin(), name.end());
    pad();
    card(1, 4);
    if (type == 0) {
      card(edge(), 4);
    } else if (type == 1) {
      // Zero to eight characters, with a wrong length in about a quarter of the cases.
      const std::string value(random() % 9, 'x');
      card(random() % 4 == 0 ? edge() : static_cast<std::uint32_t>(value.size()), 4);
      out.insert(out.end(), value.begin(), value.end());
      pad();
    } else {
      // Eight bytes, the size of a colour value; types above 2 get the same.
      card(edge(), 4);
      card(edge(), 4);
    }
  }
  // Cuts the property at any point, even to nothing. The remainder is below the size, so at least
  // one byte goes.
  if (random() % 4 == 0 && !out.empty()) out.resize(random() % out.size());
  return out;
}

}  // namespace

// Even seeds leave the work to libFuzzer's own mutations, odd ones replace the whole input with a
// fresh property. Halving the seed drops the bit already used for that choice, so 5 and 7 give
// EdgeSettings 2 and 3.
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t maxSize, unsigned int seed) {
  if (seed % 2 == 0) return LLVMFuzzerMutate(data, size, maxSize);
  std::vector<std::uint8_t> bytes = EdgeSettings(seed / 2);
  // The buffer holds only maxSize bytes, so a property that is too long is given up rather than
  // cut.
  if (bytes.size() > maxSize) return LLVMFuzzerMutate(data, size, maxSize);
  std::memcpy(data, bytes.data(), bytes.size());
  return bytes.size();
}
#endif
