/*
 * Takes a text file apart, changes one line and puts it together with a matching closing hash.
 * Edited finds the line with Lines and Split, joins its fields again and passes all lines to
 * Resealed, which replaces the end line using Fnv1a.
 */
#include "tests/text/SealedFiles.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace texttest {

std::uint64_t Fnv1a(const std::string& text) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (char c : text) {
    // Without the cast, a byte above 0x7F could be sign-extended and disturb the upper bits of the
    // hash.
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3u;
  }
  return hash;
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1) {
    parts.push_back(text.substr(start, end - start));
  }
  // Empty parts are kept, so "a,,b" gives three. Empty text gives one empty part, which is why
  // Edited may read fields[0] unchecked.
  parts.push_back(text.substr(start));
  return parts;
}

std::string Join(const std::vector<std::string>& parts, char separator) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i)
    text += (i > 0 ? std::string(1, separator) : "") + parts[i];
  return text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines = Split(text, '\n');
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

std::string Resealed(std::vector<std::string> lines) {
  // The hash covers the lines before the end line, including their last newline.
  if (!lines.empty() && lines.back().starts_with("end\t")) lines.pop_back();
  std::string body = lines.empty() ? std::string() : Join(lines, '\n') + "\n";
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Fnv1a(body)));
  return body + "end\t" + hash + "\n";
}

std::string Edited(const std::string& text, const std::string& kind, std::size_t fieldCount,
                   const std::function<void(std::vector<std::string>&)>& edit) {
  std::vector<std::string> lines = Lines(text);
  for (std::string& line : lines) {
    std::vector<std::string> fields = Split(line, '\t');
    if (fields[0] != kind || (fieldCount != 0 && fields.size() != fieldCount)) continue;
    edit(fields);
    line = Join(fields, '\t');
    return Resealed(lines);
  }
  // Records a failure without stopping the test, which goes on with the unchanged text.
  ADD_FAILURE() << "no " << kind << " line in\n" << text;
  return text;
}

std::string Garbage(std::size_t size) {
  std::string bytes;
  // The fixed start gives the same bytes in each run, so a failure can be repeated.
  std::uint32_t state = 12345;
  for (std::size_t i = 0; i < size; ++i) {
    state = state * 1103515245u + 12345u;
    bytes += static_cast<char>(state >> 24);
  }
  return bytes;
}

}  // namespace texttest
