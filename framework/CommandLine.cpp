#include "framework/CommandLine.h"

namespace {

bool IsSeparator(char c) {
  auto code = static_cast<unsigned char>(c);
  return code >= 1 && code <= 32;
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view commandLine) {
  std::vector<std::string> args;
  std::size_t pos = 0;
  // A NUL ends the command line, as it ends the system's string.
  std::size_t end = commandLine.find('\0');
  if (end == std::string_view::npos) end = commandLine.size();
  for (;;) {
    // Skip separators and empty quote pairs at the start of an argument.
    for (;;) {
      while (pos < end && IsSeparator(commandLine[pos])) ++pos;
      if (pos + 1 < end && commandLine[pos] == '"' && commandLine[pos + 1] == '"') {
        pos += 2;
        continue;
      }
      break;
    }
    if (pos >= end) break;
    std::string arg;
    while (pos < end && !IsSeparator(commandLine[pos])) {
      if (commandLine[pos] == '"') {
        ++pos;
        while (pos < end && commandLine[pos] != '"') arg += commandLine[pos++];
        if (pos < end) ++pos;
      } else {
        arg += commandLine[pos++];
      }
    }
    args.push_back(std::move(arg));
  }
  return args;
}
