#pragma once
// BMP files for the structured mutators: small pictures that load, and
// headers whose sizes, depths, palette counts and offsets lie at the edges
// of their fields.

#include <cstddef>
#include <cstdint>
#include <vector>

// One BMP file, made from `seed`.
std::vector<std::uint8_t> EdgeBitmapBytes(unsigned seed);
// An image list's stored form: one to three pictures, each with its mask.
std::vector<std::uint8_t> EdgeImageListBytes(unsigned seed);
// Overwrites one header field of the BMP file starting at `start` (the file
// size, pixel offset, header size, width, height, planes, depth,
// compression or palette count) with an edge value; false when the data is
// too short to have it.
bool PatchBitmapField(std::vector<std::uint8_t>& data, std::size_t start, unsigned seed);
