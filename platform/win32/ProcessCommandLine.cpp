/*
 * Copies the process's ANSI command line; a null one becomes an empty string.
 */
#include "platform/win32/ProcessCommandLine.h"

#include <windows.h>

namespace platform {

std::string ProcessCommandLine() {
  const char* line = GetCommandLineA();
  return line != nullptr ? std::string(line) : std::string();
}

}  // namespace platform
