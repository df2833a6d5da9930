#pragma once
// File paths as plain strings, for the caches' few needs. std::filesystem's
// path would bring the C++ library's iostreams and locales into the program
// with it, a large share of the program's size and of its start.

#include <string>
#include <string_view>

namespace platform {

// `name` inside `directory` (one '/' between them).
inline std::string JoinPath(std::string_view directory, std::string_view name) {
  std::string joined(directory);
  if (!joined.empty() && joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

// What holds the path's last part, as std::filesystem reads it: "/a/b" and
// "/a/b/" in "/a", "/a" in "/", a bare name in nothing.
inline std::string_view ParentPath(std::string_view path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {};
  std::size_t end = slash;
  while (end > 0 && path[end - 1] == '/') --end;
  return end == 0 ? path.substr(0, 1) : path.substr(0, end);
}

// The path's last part; empty when it ends in '/'.
inline std::string_view FileName(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace platform
