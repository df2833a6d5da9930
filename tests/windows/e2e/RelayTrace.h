#pragma once
// The calls a Windows program made, read from Wine's relay trace
// (WINEDEBUG=+relay on its standard error): only the calls of the
// program's own GUI thread (the one that asked for the system's version at
// start-up) that return into the program's own code, so that what other
// processes (wineboot, when a session ends) or the system's own libraries
// call is left out.

#include <string>
#include <vector>

namespace e2e {

// "ExitWindowsEx(00000002,00000000)": the function without its library,
// with the arguments as the trace prints them.
std::vector<std::string> RelayedCalls(const std::string& traceText);

// The same calls from the program's start on: also those its thread made
// before it asked for the system's version (what it looked up while its
// window backend started).
std::vector<std::string> RelayedCallsFromStart(const std::string& traceText);

// Reads the trace file; empty when it cannot be read.
std::string TraceText(const std::string& path);
std::vector<std::string> RelayedCallsInFile(const std::string& path);

}  // namespace e2e
