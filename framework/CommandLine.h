#pragma once
// Splits a whole command line into arguments by the classic Windows
// run-time rule: characters of code 1 to 32 separate arguments, a
// double-quoted stretch keeps its blanks and loses its quotes, and an empty
// pair of quotes where an argument would begin is skipped. The first
// argument is the program itself.

#include <string>
#include <string_view>
#include <vector>

std::vector<std::string> SplitCommandLine(std::string_view commandLine);
