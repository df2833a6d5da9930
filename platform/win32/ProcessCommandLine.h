#pragma once
// The process's command line as one string, as the system keeps it; the
// framework splits it by the Windows rule.

#include <string>

namespace platform {

std::string ProcessCommandLine();

}  // namespace platform
