/*
 * Turns the text of a relay trace into the list of calls the program itself made. Each line is
 * parsed into thread, call and return address; the first version query then fixes which thread and
 * address block count, and the other calls are filtered against both, in trace order.
 */
#include "tests/windows/e2e/RelayTrace.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace e2e {

namespace {

// "0024:Call user32.ExitWindowsEx(00000002,00000000) ret=140092ebd"
struct TracedCall {
  std::string Thread;
  std::string Call;  // without the library
  unsigned long long ReturnAddress = 0;
};

// Fills `call` only once every check has passed, so a false return leaves it untouched.
bool ParseCall(const std::string& line, TracedCall& call) {
  const std::size_t colon = line.find(":Call ");
  if (colon == std::string::npos) return false;
  const std::size_t start = colon + 6;
  const std::size_t open = line.find('(', start);
  // Searched from the end, since a string argument may itself contain this text.
  const std::size_t close = line.rfind(") ret=");
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  // The last dot before the parenthesis, so a dot within the library's name does not cut the
  // function's name short.
  const std::size_t dot = line.rfind('.', open);
  if (dot == std::string::npos || dot < start) return false;
  call.Thread = line.substr(0, colon);
  call.Call = line.substr(dot + 1, close + 1 - (dot + 1));
  call.ReturnAddress = std::strtoull(line.c_str() + close + 6, nullptr, 16);
  return true;
}

}  // namespace

namespace {

std::vector<TracedCall> ParseAll(const std::string& traceText) {
  std::vector<TracedCall> calls;
  std::istringstream lines(traceText);
  std::string line;
  while (std::getline(lines, line)) {
    TracedCall call;
    if (ParseCall(line, call)) calls.push_back(std::move(call));
  }
  return calls;
}

std::vector<std::string> ProgramCalls(const std::string& traceText, bool fromStart) {
  const std::vector<TracedCall> all = ParseAll(traceText);
  // The program's image: it is far smaller than 16 MiB, and the system's
  // libraries lie elsewhere, so a call returning into the same 16 MiB as
  // the version query came from the program itself.
  std::size_t marker = 0;
  while (marker < all.size() && all[marker].Call.rfind("GetVersionExA(", 0) != 0) ++marker;
  // Without a version query no thread can be chosen, so the result is empty even if other calls
  // were traced.
  if (marker == all.size()) return {};
  const std::string& guiThread = all[marker].Thread;
  // Drops the low six hexadecimal digits: 140092ebd becomes 140.
  const unsigned long long image = all[marker].ReturnAddress >> 24;
  std::vector<std::string> calls;
  for (std::size_t i = fromStart ? 0 : marker + 1; i < all.size(); ++i) {
    // Reached only from the start; later version queries are kept.
    if (i == marker) continue;
    if (all[i].Thread == guiThread && all[i].ReturnAddress >> 24 == image) {
      calls.push_back(all[i].Call);
    }
  }
  return calls;
}

}  // namespace

std::vector<std::string> RelayedCalls(const std::string& traceText) {
  return ProgramCalls(traceText, false);
}

std::vector<std::string> RelayedCallsFromStart(const std::string& traceText) {
  return ProgramCalls(traceText, true);
}

std::string TraceText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<std::string> RelayedCallsInFile(const std::string& path) {
  return RelayedCalls(TraceText(path));
}

}  // namespace e2e
