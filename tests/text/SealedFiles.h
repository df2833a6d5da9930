#pragma once
// Edits of the caches' text files (lines of tab-separated fields closed by
// a line with their hash) that keep the closing hash right, so that a test
// reaches the checks behind it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace texttest {

std::uint64_t Fnv1a(const std::string& text);
std::vector<std::string> Split(const std::string& text, char separator);
std::string Join(const std::vector<std::string>& parts, char separator);

// The lines of a file without the empty one after its last newline.
std::vector<std::string> Lines(const std::string& text);

// The file with its closing line made to fit what comes before it.
std::string Resealed(std::vector<std::string> lines);

// The file with the first line of a kind (and field count, unless 0) edited,
// resealed.
std::string Edited(const std::string& text, const std::string& kind, std::size_t fieldCount,
                   const std::function<void(std::vector<std::string>&)>& edit);

// Bytes that are no file format at all.
std::string Garbage(std::size_t size);

}  // namespace texttest
