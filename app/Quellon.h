#pragma once
// The program block: unit start-up, the application's title, the main
// window, the event loop and unit shut-down.

#include <functional>
#include <string>
#include <vector>

#include "framework/PlatformServices.h"

// Runs the program on the given platform with `args` (argument 0 is the
// program itself). Returns the process exit code: 0, or 1 when the system
// refused to make the main window (said in one line on stderr) or when
// `mayRun`, asked once the main window is made, says no (its caller says
// why).
int RunQuellon(const PlatformServices& services, std::vector<std::string> args,
               const std::function<bool()>& mayRun = {});
