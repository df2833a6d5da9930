/*
 * Keeps the system's version numbers in globals and the program's arguments in one function-local
 * list. Both are empty until InitVersionInfo and SetCommandLineArgs fill them, so those calls must
 * come before the values are read.
 */
#include "framework/SysUtils.h"

#include "platform/SystemApi.h"

std::uint32_t Win32Platform = 0;
std::uint32_t Win32MajorVersion = 0;
std::uint32_t Win32MinorVersion = 0;

namespace {
std::vector<std::string>& Args() {
  static std::vector<std::string> args;
  return args;
}
}  // namespace

void InitVersionInfo(platform::ISystemApi& system) {
  platform::OsVersionInfo info;
  if (system.GetVersionExA(&info) != 0) {
    Win32Platform = info.dwPlatformId;
    Win32MajorVersion = info.dwMajorVersion;
    Win32MinorVersion = info.dwMinorVersion;
  } else {
    Win32Platform = Win32MajorVersion = Win32MinorVersion = 0;
  }
}

void SetCommandLineArgs(std::vector<std::string> args) {
  Args() = std::move(args);
}

int ParamCount() {
  // The program's own entry is not counted: three strings give 2. Without the empty test, an unset
  // list would give -1.
  return Args().empty() ? 0 : static_cast<int>(Args().size()) - 1;
}

std::string ParamStr(int index) {
  if (index < 0 || index >= static_cast<int>(Args().size())) return {};
  return Args()[static_cast<std::size_t>(index)];
}

std::string AnsiUpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}
