/*
 * Reduces a picture to palette indices and turns such a picture back into colours. The first pass
 * counts the distinct opaque colours that are not reserved; if they fit into the free entries they
 * are taken unchanged, otherwise median cut picks starting centres and k-means refines them. A
 * second pass gives each pixel its index and mask flag. Reserved colours stay out of the
 * averaging, so they survive exactly.
 */
#include "Quantize.h"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <stdexcept>

namespace picturegen {

namespace {

// One distinct colour, with the number of pixels that have it as its weight.
struct Entry {
  std::array<double, 3> rgb;
  double weight;
};

// Leaves alpha out, so pixels that differ only in a non-zero alpha count as one colour.
std::uint32_t Key(const Pixel& p) {
  return (std::uint32_t{p.r} << 16) | (std::uint32_t{p.g} << 8) | p.b;
}

// Squared, which is enough for comparing. A difference of 10 counts 300 in red, 400 in green and
// 200 in blue.
double Distance2(const std::array<double, 3>& a, const Pixel& p) {
  const double dr = a[0] - p.r, dg = a[1] - p.g, db = a[2] - p.b;
  // Weighted towards green, as the eye is.
  return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

// Splits the colours into `count` boxes by median cut and returns their means.
std::vector<std::array<double, 3>> MedianCut(std::vector<Entry> colours, std::size_t count) {
  std::vector<std::vector<Entry>> boxes{std::move(colours)};
  // Returns the widest channel range of a box and stores that channel in axis. On a tie the
  // earlier channel stays.
  auto longest = [](const std::vector<Entry>& box, int& axis) {
    double best = -1;
    for (int c = 0; c < 3; ++c) {
      double lo = 255, hi = 0;
      for (const Entry& e : box) {
        lo = std::min(lo, e.rgb[static_cast<std::size_t>(c)]);
        hi = std::max(hi, e.rgb[static_cast<std::size_t>(c)]);
      }
      if (hi - lo > best) {
        best = hi - lo;
        axis = c;
      }
    }
    return best;
  };
  while (boxes.size() < count) {
    std::size_t pick = boxes.size();
    double pickScore = 0;
    int pickAxis = 0;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      if (boxes[i].size() < 2) continue;
      int axis = 0;
      double weight = 0;
      for (const Entry& e : boxes[i]) weight += e.weight;
      // Favours boxes that are both wide and heavily used: a range of 20 over 300 pixels (6000) is
      // split before a range of 50 over 100 pixels (5000).
      const double score = longest(boxes[i], axis) * std::max(1.0, weight);
      if (score > pickScore) {
        pickScore = score;
        pick = i;
        pickAxis = axis;
      }
    }
    // No box can be split any further, so fewer than `count` means may be returned.
    if (pick == boxes.size()) break;
    std::vector<Entry>& box = boxes[pick];
    const auto axis = static_cast<std::size_t>(pickAxis);
    std::sort(box.begin(), box.end(),
              [axis](const Entry& a, const Entry& b) { return a.rgb[axis] < b.rgb[axis]; });
    double total = 0;
    for (const Entry& e : box) total += e.weight;
    double run = 0;
    std::size_t cut = 1;
    // Cuts near half the pixel weight while leaving at least one colour on either side. Weights 1,
    // 1, 8 are cut after the second colour, since the loop stops at the last possible place.
    for (; cut < box.size() - 1; ++cut) {
      run += box[cut - 1].weight;
      if (run >= total / 2) break;
    }
    std::vector<Entry> upper(box.begin() + static_cast<std::ptrdiff_t>(cut), box.end());
    box.resize(cut);
    // This may reallocate boxes and leave the reference `box` dangling, so it has to be the last
    // step of the round.
    boxes.push_back(std::move(upper));
  }
  std::vector<std::array<double, 3>> means;
  for (const auto& box : boxes) {
    std::array<double, 3> sum{};
    double weight = 0;
    for (const Entry& e : box) {
      for (std::size_t c = 0; c < 3; ++c) sum[c] += e.rgb[c] * e.weight;
      weight += e.weight;
    }
    for (double& s : sum) s /= weight;
    means.push_back(sum);
  }
  return means;
}

}  // namespace

IndexedPicture Quantize(const Picture& picture, const std::vector<Pixel>& reserved) {
  // Leaves at least one free entry, so a pixel that is not reserved can always be given a colour.
  if (reserved.size() >= 256) throw std::invalid_argument("too many reserved colours");
  IndexedPicture out;
  out.width = picture.width;
  out.height = picture.height;
  out.palette = reserved;

  std::map<std::uint32_t, double> counts;
  for (const Pixel& p : picture.pixels) {
    if (p.a == 0) continue;
    // The pixel is compared as if opaque, so a reserved colour must itself have alpha 255 to be
    // found.
    if (std::find(reserved.begin(), reserved.end(), Pixel{p.r, p.g, p.b, 255}) != reserved.end())
      continue;
    counts[Key(p)] += 1;
  }
  std::vector<Entry> colours;
  for (const auto& [key, count] : counts) {
    colours.push_back(
        {{double((key >> 16) & 0xFF), double((key >> 8) & 0xFF), double(key & 0xFF)}, count});
  }

  const std::size_t slots = 256 - reserved.size();
  std::vector<std::array<double, 3>> centres;
  if (colours.size() <= slots) {
    for (const Entry& e : colours) centres.push_back(e.rgb);
  } else {
    centres = MedianCut(colours, slots);
    // Each round assigns every colour to its nearest centre and then moves the centres to the
    // weighted means. The centres stay fractional until the palette is written.
    for (int round = 0; round < 12; ++round) {
      std::vector<std::array<double, 3>> sum(centres.size(), {0, 0, 0});
      std::vector<double> weight(centres.size(), 0);
      for (const Entry& e : colours) {
        const Pixel p{static_cast<std::uint8_t>(e.rgb[0]), static_cast<std::uint8_t>(e.rgb[1]),
                      static_cast<std::uint8_t>(e.rgb[2]), 255};
        std::size_t best = 0;
        double bestD = std::numeric_limits<double>::max();
        for (std::size_t i = 0; i < centres.size(); ++i) {
          const double d = Distance2(centres[i], p);
          if (d < bestD) {
            bestD = d;
            best = i;
          }
        }
        for (std::size_t c = 0; c < 3; ++c) sum[best][c] += e.rgb[c] * e.weight;
        weight[best] += e.weight;
      }
      for (std::size_t i = 0; i < centres.size(); ++i) {
        // A centre that attracted no colour keeps its place; dividing by its weight of 0 would
        // spoil it.
        if (weight[i] > 0) {
          for (std::size_t c = 0; c < 3; ++c) centres[i][c] = sum[i][c] / weight[i];
        }
      }
    }
  }
  for (const auto& c : centres) {
    out.palette.push_back({static_cast<std::uint8_t>(c[0] + 0.5),
                           static_cast<std::uint8_t>(c[1] + 0.5),
                           static_cast<std::uint8_t>(c[2] + 0.5), 255});
  }
  // Fills the unused entries with black. `used` marks where they begin, so that the search below
  // does not pick them for dark pixels.
  out.palette.resize(256, Pixel{0, 0, 0, 255});
  const std::size_t used = reserved.size() + centres.size();

  for (const Pixel& p : picture.pixels) {
    if (p.a == 0) {
      out.indices.push_back(0);
      out.transparent.push_back(true);
      continue;
    }
    out.transparent.push_back(false);
    const auto r = std::find(reserved.begin(), reserved.end(), Pixel{p.r, p.g, p.b, 255});
    if (r != reserved.end()) {
      out.indices.push_back(static_cast<std::uint8_t>(r - reserved.begin()));
      continue;
    }
    // Starts behind the reserved entries: a colour merely close to a reserved one must not turn
    // into it.
    std::size_t best = reserved.size();
    double bestD = std::numeric_limits<double>::max();
    for (std::size_t i = reserved.size(); i < used; ++i) {
      const Pixel& q = out.palette[i];
      const double d = Distance2({double(q.r), double(q.g), double(q.b)}, p);
      if (d < bestD) {
        bestD = d;
        best = i;
      }
    }
    out.indices.push_back(static_cast<std::uint8_t>(best));
  }
  return out;
}

Picture Expand(const IndexedPicture& indexed) {
  Picture out(indexed.width, indexed.height);
  for (std::size_t i = 0; i < indexed.indices.size(); ++i) {
    out.pixels[i] = indexed.palette[indexed.indices[i]];
    // Transparency comes from the mask alone. A masked pixel has index 0, like pixels of the first
    // palette colour, so the index could not tell them apart.
    out.pixels[i].a = indexed.transparent[i] ? 0 : 255;
  }
  return out;
}

}  // namespace picturegen
