#pragma once
// Run-time library services: the system's version numbers read once at
// start-up, the program's arguments, and ANSI upper-casing.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class ISystemApi;
}

// The platform identifier (2 for the NT family) and version of the running
// system; all three stay 0 when the version query fails.
extern std::uint32_t Win32Platform;
extern std::uint32_t Win32MajorVersion;
extern std::uint32_t Win32MinorVersion;

// Reads the version numbers through the system interface.
void InitVersionInfo(platform::ISystemApi& system);

// The program's arguments: argument 0 is the program, then 1..ParamCount().
void SetCommandLineArgs(std::vector<std::string> args);
int ParamCount();
std::string ParamStr(int index);

// Upper-cases the letters a to z; every other byte stays as it is.
std::string AnsiUpperCase(std::string_view text);
